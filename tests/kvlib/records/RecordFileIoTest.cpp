/*
 * Exercises saving and loading on real files in a temporary folder, through the free functions and
 * through RecordFile. Results are numbers: 0 for success, 1 where the path cannot be opened or
 * written, and 2 where the content is damaged or larger than allowed. Beyond the codes, the tests
 * check what a refusal leaves behind: the caller's buffer, the lines already loaded, the old file
 * and the folder's contents.
 */
#include "kvlib/records/RecordFileIo.h"
#include "kvlib/records/RecordFile.h"

#include "testkit/files/FileBytes.h"
#include "testkit/files/TempFolder.h"
#include "testkit/process/BoundedChild.h"

#include "testkit/bytes/TestBytes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

using namespace kvlib;
using testkit::ReadAll;
using testkit::TempFolder;
using testkit::WriteAll;
using testkit::bytes::Vec;

namespace {

ByteBuffer Filled(uint32_t n) {
    ByteBuffer b;
    for (uint32_t i = 0; i < n; ++i)
        b.AppendByte(static_cast<uint8_t>(i % 7));
    return b;
}

} // namespace

TEST(RecordFileIo, DecompressedSizeIsCapped) {
    TempFolder dir;
    std::string path = dir.File("doc");
    ASSERT_EQ(SaveRecordFile(path, Filled(1000)), 0);
    struct Case {
        uint32_t cap;
        int code;
    };
    // Exactly at the cap loads; one byte over is refused as a damaged stream.
    for (Case c : {Case{1000, 0}, Case{999, 2}, Case{0x8000, 0}, Case{1, 2}}) {
        // The buffer starts with three bytes to show that a load replaces them, giving 1000 and
        // not 1003, and that a refused load leaves it empty.
        ByteBuffer body = Filled(3);
        EXPECT_EQ(LoadRecordFile(path, body, c.cap), c.code) << c.cap;
        EXPECT_EQ(body.Size(), c.code == 0 ? 1000u : 0u) << c.cap;
    }
    ByteBuffer body;
    ASSERT_EQ(LoadRecordFile(path, body, 1000), 0);
    EXPECT_EQ(Vec(body), Vec(Filled(1000)));
}

TEST(RecordFileIo, OpenFailuresAndStreamEnd) {
    TempFolder dir;
    ByteBuffer body;
    EXPECT_EQ(LoadRecordFile(dir.File("missing"), body, 1000), 1);
    // A folder counts as a path that cannot be opened, whereas the empty and text files below do
    // open and fail on their content.
    EXPECT_EQ(LoadRecordFile(dir.Path(), body, 1000), 1);
    WriteAll(dir.File("empty"), {});
    EXPECT_EQ(LoadRecordFile(dir.File("empty"), body, 1000), 2);
    WriteAll(dir.File("text"), {'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(LoadRecordFile(dir.File("text"), body, 1000), 2);

    // Bytes after the end of the stream are not read.
    std::string path = dir.File("doc");
    ASSERT_EQ(SaveRecordFile(path, Filled(10)), 0);
    auto bytes = ReadAll(path);
    bytes.insert(bytes.end(), {0xDE, 0xAD, 0xBE, 0xEF});
    WriteAll(path, bytes);
    EXPECT_EQ(LoadRecordFile(path, body, 1000), 0);
    EXPECT_EQ(body.Size(), 10u);
}

TEST(RecordFile, WhatIsNoRegularFileCannotBeOpenedAndKeepsTheReadList) {
    TempFolder dir;
    std::string doc = dir.File("doc");
    RecordFile writer;
    writer.LineArgSet(0, u"kept");
    writer.WriteAddLine();
    ASSERT_EQ(writer.WriteSave(doc), 0);
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    // Reading /dev/zero would have no end, so the file type has to be checked behind the link as
    // well.
    ASSERT_EQ(::symlink("/dev/zero", dir.File("zero").c_str()), 0);
    // In a child: before, opening the FIFO waited for a writer for ever.
    EXPECT_TRUE(testkit::FinishesInChild(20, 60, [&] {
        // The good file is loaded first, so a count still at 1 after the refusals shows that they
        // did not clear the list.
        RecordFile records;
        bool ok = records.ReadLoad(doc) == 0;
        for (const std::string& path : {dir.File("fifo"), dir.File("zero"), dir.Path()})
            ok = ok && records.ReadLoad(path) == 1 && records.ReadLineCount() == 1;
        return ok;
    }));
}

TEST(RecordFileIo, SavingKeepsLinksAndWriteProtection) {
    TempFolder dir;
    std::string target = dir.File("doc");
    ASSERT_EQ(SaveRecordFile(target, Filled(10)), 0);

    // Saving through a link, relative or absolute, writes the file it leads to.
    ASSERT_EQ(symlink("doc", dir.File("relative").c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), dir.File("absolute").c_str()), 0);
    // The size changes with every save, 20 and then 30 over the original 10, so an earlier save
    // cannot pass for the current one.
    uint32_t size = 20;
    for (const char* name : {"relative", "absolute"}) {
        ASSERT_EQ(SaveRecordFile(dir.File(name), Filled(size)), 0) << name;
        struct stat st {};
        ASSERT_EQ(lstat(dir.File(name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
        ByteBuffer body;
        ASSERT_EQ(LoadRecordFile(target, body, 1000), 0);
        EXPECT_EQ(body.Size(), size) << name;
        size += 10;
    }
    // The two links point at each other, so there is no file at the end to write.
    ASSERT_EQ(symlink("loopB", dir.File("loopA").c_str()), 0);
    ASSERT_EQ(symlink("loopA", dir.File("loopB").c_str()), 0);
    EXPECT_EQ(SaveRecordFile(dir.File("loopA"), Filled(5)), 1);

    // A write-protected file in a writable folder cannot be created anew.
    // Root may write anywhere, so the save runs as another user.
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    // With the folder open to everyone, a refusal comes from the file's own mode and not from the
    // folder's.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    const auto old = ReadAll(target);
    int code = -1;
    if (geteuid() != 0) {
        code = SaveRecordFile(target, Filled(5));
    } else {
        // The child gives up its group before its user, because after setuid it would no longer
        // have the right to change the group. It leaves through _exit, so the parent's TempFolder
        // is not removed by the child's destructors, and 99 keeps a failed change of user apart
        // from the expected code 1.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            _exit(setgid(65534) == 0 && setuid(65534) == 0 ? SaveRecordFile(target, Filled(5)) : 99);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        code = WEXITSTATUS(status);
    }
    EXPECT_EQ(code, 1);
    EXPECT_EQ(ReadAll(target), old);
}

TEST(RecordFile, WriterRefusesWhatTheReaderWouldReject) {
    TempFolder dir;
    // Ten lines of one 8-unit argument: each blob is 1 + 1 + 1 + 8 = 11 bytes.
    RecordFile records(110);
    for (int i = 0; i < 10; ++i) {
        records.LineClear();
        records.LineArgSet(0, u"12345678");
        records.WriteAddLine();
    }
    std::string path = dir.File("doc");
    ASSERT_EQ(records.WriteSave(path), 0);
    EXPECT_EQ(records.ReadLoad(path), 0);
    EXPECT_EQ(records.ReadLineCount(), 10u);
    EXPECT_EQ(RecordFile(109).ReadLoad(path), 2);

    // One more line passes the limit whatever it holds, as even an empty blob needs a length byte.
    records.WriteAddLine();
    EXPECT_EQ(records.WriteSave(dir.File("bigger")), 2);
    // The refused save leaves neither the new file nor a temporary one.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"doc"});
}
