// The record-file exports of libKVLib.so, against real files and the bzip2 program.
#include "kvlib/include/KVLib.h"

#include "testkit/files/FileBytes.h"
#include "testkit/files/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using testkit::ReadAll;
using testkit::RunBzip2;
using testkit::TempFolder;
using testkit::WriteAll;

namespace {

using Lines = std::vector<std::vector<std::u16string>>;

class RecordExports : public ::testing::Test {
protected:
    void SetUp() override { ClearAll(); }
    void TearDown() override { ClearAll(); }

    static void ClearAll() {
        SerReadClear();
        SerWriteClear();
        SerLineClear();
    }

    static void SetArg(int32_t index, const std::u16string& value) {
        OleStr s = OleStrAlloc(value.data(), static_cast<uint32_t>(value.size()));
        SerLineArgSet(index, &s);
        OleStrFree(s);
    }

    static std::vector<std::u16string> CurrentLine() {
        std::vector<std::u16string> args;
        OleStr s = nullptr;
        for (int32_t i = 0; i < SerLineArgCount(); ++i) {
            SerLineArgGet(i, &s);
            args.emplace_back(s ? s : u"", OleStrLen(s));
        }
        OleStrFree(s);
        return args;
    }

    static void AddLines(const Lines& lines) {
        for (const auto& line : lines) {
            SerLineClear();
            for (size_t i = 0; i < line.size(); ++i)
                SetArg(static_cast<int32_t>(i), line[i]);
            SerWriteAddLine();
        }
    }

    static Lines ReadList() {
        Lines lines;
        for (int32_t i = 0; i < SerReadLineCount(); ++i) {
            SerReadLineGet(i);
            lines.push_back(CurrentLine());
        }
        return lines;
    }

    TempFolder dir_;
};

const Lines kDocument = {
    {u"KVLight", u"1", u"\u00e9t\u00e9"},
    {},
    {u"A", u""},
    {std::u16string(u"nul\0inside", 10), u"\u20ac wide", std::u16string(300, u'x')},
};

} // namespace

TEST_F(RecordExports, SavedDocumentLoadsBackLineForLine) {
    std::string path = dir_.File("doc.kvl");
    AddLines(kDocument);
    ASSERT_EQ(SerWriteSave(path.c_str()), 0);
    EXPECT_EQ(SerReadLoad(path.c_str()), 0);
    EXPECT_EQ(ReadList(), kDocument);
    // Reading out of order and again gives the same lines.
    SerReadLineGet(2);
    EXPECT_EQ(CurrentLine(), kDocument[2]);
    SerReadLineGet(0);
    EXPECT_EQ(CurrentLine(), kDocument[0]);
    SerReadLineGet(0);
    EXPECT_EQ(CurrentLine(), kDocument[0]);

    // The write list stays after saving; saving it twice gives identical files.
    std::string again = dir_.File("again.kvl");
    ASSERT_EQ(SerWriteSave(again.c_str()), 0);
    EXPECT_EQ(ReadAll(again), ReadAll(path));

    // A document with no lines is a valid stream of an empty body.
    SerWriteClear();
    ASSERT_EQ(SerWriteSave(path.c_str()), 0);
    EXPECT_EQ(SerReadLoad(path.c_str()), 0);
    EXPECT_EQ(SerReadLineCount(), 0);
    EXPECT_EQ(SerWriteSave(nullptr), 1);
}

TEST_F(RecordExports, FilesInterchangeWithTheBzip2Program) {
    // Ours decompresses with the program: the two-argument line is the blob 05 01 00 41 00 00.
    std::string path = dir_.File("line.kvl");
    AddLines({{u"A", u""}});
    ASSERT_EQ(SerWriteSave(path.c_str()), 0);
    ASSERT_EQ(RunBzip2("-d -c", path, dir_.File("body")), 0);
    EXPECT_EQ(ReadAll(dir_.File("body")), (std::vector<unsigned char>{0x05, 0x01, 0x00, 0x41, 0x00, 0x00}));

    // The program's output loads: U+0100 and U+00FF lines.
    WriteAll(dir_.File("raw"), {0x04, 0x01, 0x01, 0x01, 0x00, 0x03, 0x01, 0x00, 0xFF});
    ASSERT_EQ(RunBzip2("-9 -c", dir_.File("raw"), dir_.File("raw.bz2")), 0);
    EXPECT_EQ(SerReadLoad(dir_.File("raw.bz2").c_str()), 0);
    EXPECT_EQ(ReadList(), (Lines{{u"\u0100"}, {u"\u00ff"}}));

    // A body whose last line overruns it loads what is there with code 3.
    WriteAll(dir_.File("bad"), {0x02, 0x01, 0x00, 0x09, 0x01, 0x00});
    ASSERT_EQ(RunBzip2("-c", dir_.File("bad"), dir_.File("bad.bz2")), 0);
    EXPECT_EQ(SerReadLoad(dir_.File("bad.bz2").c_str()), 3);
    EXPECT_EQ(ReadList(), (Lines{{std::u16string(1, u'\0')}, {}}));
}

// The current line is decoded from the loaded body as its arguments are asked
// for; damaged lines read as a full decode reads them, and the line read stays
// the current one, editable, after the read list is replaced or cleared.
TEST_F(RecordExports, CurrentLineReadFromTheBodyOutlivesTheReadList) {
    WriteAll(dir_.File("raw"),
             {
                 0x07, 0x01, 0x01, 0x12, 0x34, 0x01, 0x00, 0x41,       // wide, then narrow
                 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x41, 0x42, // count beyond the line
                 0x05, 0x02, 0x01, 0x12, 0x34, 0x56,                   // half a wide unit
                 0x07, 0xFF, 0x00, 0x00, 0x00, 0x10, 0x00, 0x41,       // count at the length limit
             });
    const std::string path = dir_.File("raw.bz2");
    ASSERT_EQ(RunBzip2("-c", dir_.File("raw"), path), 0);
    const Lines lines = {{u"\u1234", u"A"}, {std::u16string(u"AB\0\0\0\0\0\0", 8)}, {u"\u1234\u5600"}, {u""}};
    ASSERT_EQ(SerReadLoad(path.c_str()), 0);
    EXPECT_EQ(ReadList(), lines);

    SerReadLineGet(0);
    SerReadClear();
    EXPECT_EQ(CurrentLine(), lines[0]);
    ASSERT_EQ(SerReadLoad(path.c_str()), 0);
    SerReadLineGet(1);
    ASSERT_EQ(SerReadLoad(path.c_str()), 0);
    EXPECT_EQ(CurrentLine(), lines[1]);

    SerReadLineGet(0);
    SetArg(2, u"B");
    EXPECT_EQ(CurrentLine(), (std::vector<std::u16string>{u"\u1234", u"A", u"B"}));
    SerReadLineGet(0);
    SerWriteAddLine();
    const std::string copy = dir_.File("copy.kvl");
    ASSERT_EQ(SerWriteSave(copy.c_str()), 0);
    ASSERT_EQ(SerReadLoad(copy.c_str()), 0);
    EXPECT_EQ(ReadList(), Lines{lines[0]});
}

TEST_F(RecordExports, DamagedFilesLeaveTheReadListAsItWas) {
    std::string path = dir_.File("doc.kvl");
    AddLines(kDocument);
    ASSERT_EQ(SerWriteSave(path.c_str()), 0);
    const auto whole = ReadAll(path);
    ASSERT_EQ(SerReadLoad(path.c_str()), 0);

    std::string cut = dir_.File("cut.kvl");
    for (size_t n = 0; n < whole.size(); ++n) {
        WriteAll(cut, {whole.begin(), whole.begin() + static_cast<long>(n)});
        ASSERT_EQ(SerReadLoad(cut.c_str()), 2) << "cut at " << n;
        ASSERT_EQ(SerReadLineCount(), static_cast<int32_t>(kDocument.size())) << "cut at " << n;
    }
    auto flipped = whole;
    flipped[flipped.size() / 2] ^= 0x40;
    WriteAll(cut, flipped);
    EXPECT_EQ(SerReadLoad(cut.c_str()), 2);
    EXPECT_EQ(SerReadLoad(dir_.File("missing").c_str()), 1);
    EXPECT_EQ(SerReadLoad(dir_.Path().c_str()), 1);
    EXPECT_EQ(SerReadLoad(nullptr), 1);
    EXPECT_EQ(ReadList(), kDocument);
}

TEST_F(RecordExports, FailedSavesKeepTheOldFile) {
    std::string path = dir_.File("doc.kvl");
    AddLines(kDocument);
    ASSERT_EQ(SerWriteSave(path.c_str()), 0);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const auto old = ReadAll(path);

    // A document too big for the file-size limit: the compressed data cannot be written.
    SerWriteClear();
    SerLineClear();
    std::u16string noise;
    uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245 + 12345;
        noise.push_back(static_cast<char16_t>(seed >> 16));
    }
    SetArg(0, noise);
    SerWriteAddLine();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(SerWriteSave(path.c_str()));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(dir_.Names(), std::vector<std::string>{"doc.kvl"}); // no temporary left behind

    // A folder that cannot hold files, and a target that is a folder.
    std::string underFile = path + "/inner.kvl";
    EXPECT_EQ(SerWriteSave(underFile.c_str()), 1);
    ASSERT_EQ(mkdir(dir_.File("folder").c_str(), 0755), 0);
    EXPECT_EQ(SerWriteSave(dir_.File("folder").c_str()), 1);
    EXPECT_EQ(ReadAll(path), old);

    // A successful save replaces the file and keeps its permissions.
    ASSERT_EQ(SerWriteSave(path.c_str()), 0);
    EXPECT_NE(ReadAll(path), old);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    std::vector<std::string> names = dir_.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"doc.kvl", "folder"}));
}

TEST_F(RecordExports, IndicesOutsideTheListsChangeNothing) {
    SetArg(3, u"x");
    EXPECT_EQ(CurrentLine(), (std::vector<std::u16string>{u"", u"", u"", u"x"}));
    for (int32_t index : {-1, -2147483647 - 1, 2147483647, 0x40000000})
        SetArg(index, u"y");
    EXPECT_EQ(SerLineArgCount(), 4);

    OleStr out = OleStrAlloc(u"keep", 4);
    for (int32_t index : {-1, 4, 2147483647})
        SerLineArgGet(index, &out);
    EXPECT_EQ(std::u16string(out, OleStrLen(out)), u"keep");
    SerLineArgGet(0, nullptr);
    SerLineArgSet(0, nullptr); // a null string is empty
    EXPECT_EQ(SerLineArgCount(), 4);
    OleStrFree(out);

    std::string path = dir_.File("doc.kvl");
    AddLines({{u"only"}});
    ASSERT_EQ(SerWriteSave(path.c_str()), 0);
    ASSERT_EQ(SerReadLoad(path.c_str()), 0);
    SerLineClear();
    SetArg(0, u"current");
    for (int32_t index : {-1, 1, 2147483647})
        SerReadLineGet(index);
    EXPECT_EQ(CurrentLine(), std::vector<std::u16string>{u"current"});
}
