/*
 * These tests replace real files through a writer that fills a temporary file beside the target
 * and puts it in the target's place at Commit; Replace does the whole sequence in one call. After
 * a run they check the target's content, the folder listing, which shows a leftover temporary
 * file, and on failure the step and errno that the writer recorded. The umask and the current
 * folder belong to the process and are put back before the checks, while the file size limit is
 * set in a child. The last test covers the owner of a raw descriptor.
 */
#include "platform/SafeFileWriter.h"
#include "platform/FileDescriptor.h"

#include "testkit/filelayer/FileTestSupport.h"
#include "testkit/files/FileBytes.h"
#include "testkit/files/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::FileDescriptor;
using platform::SafeFileOptions;
using platform::SafeFileStep;
using platform::SafeFileWriter;
using testkit::Listing;
using testkit::ReadText;
using testkit::TempFolder;
using testkit::WriteFile;

// Returns 0 when stat fails, so a missing target cannot pass for one with a real mode. Links are
// followed.
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(SafeFileWriter, ReplacedFileKeepsItsModeAndANewOneTakesTheAskedMode) {
    // An empty existing mode means there is no file beforehand; an empty asked mode leaves the
    // choice to the writer.
    struct Case {
        std::optional<mode_t> existing;
        std::optional<mode_t> asked;
        mode_t umask;
        mode_t expected;
    };
    for (Case c : {
             Case{0640, 0600, 022, 0640}, // the file's own mode wins over the asked one
             Case{0755, {}, 077, 0755},   // and over the umask
             Case{{}, 0600, 0277, 0600},  // an asked mode is exact
             Case{{}, {}, 027, 0640},     // otherwise 0666 less the umask
         }) {
        SCOPED_TRACE(testing::Message() << "existing " << std::oct << c.existing.value_or(0) << " asked "
                                        << c.asked.value_or(0) << " umask " << c.umask);
        TempFolder temp;
        const fs::path target = temp.FsPath() / "file";
        if (c.existing) {
            WriteFile(target, "old");
            // chmod ignores the umask, so the old file gets exactly the mode of the case.
            ASSERT_EQ(::chmod(target.c_str(), *c.existing), 0);
        }
        SafeFileOptions options;
        options.newFileMode = c.asked;
        // The mask shows which rule applied. Under 0277 a file created with 0600 would end up as
        // 0400, so an exact 0600 needs the mode to be set explicitly; under 027 the default 0666
        // becomes 0640.
        mode_t saved = ::umask(c.umask);
        auto error = SafeFileWriter::Replace(target, "new", options);
        ::umask(saved);
        EXPECT_FALSE(error) << error.Message(); // the folder's sync included
        EXPECT_EQ(ReadText(target), "new");
        EXPECT_EQ(ModeOf(target), c.expected);
        EXPECT_EQ(Listing(temp.FsPath()), std::vector<std::string>{"file"});
    }
}

TEST(SafeFileWriter, ANameWithoutAFolderIsReplacedInTheCurrentFolder) {
    TempFolder temp;
    const fs::path previous = fs::current_path();
    // A bare name has an empty parent path, so the writer must take the current folder for its
    // temporary file. The old folder is restored before temp is removed, as the process would
    // otherwise be left in a deleted one.
    fs::current_path(temp.FsPath());
    auto error = SafeFileWriter::Replace("file", "new");
    fs::current_path(previous);
    EXPECT_FALSE(error) << error.Message();
    EXPECT_EQ(ReadText(temp.FsPath() / "file"), "new");
}

TEST(SafeFileWriter, FailuresNameTheStepAndLeaveOnlyTheOldFile) {
    // The cases stop at different steps: opening the folder, resolving links and the rename. The
    // errno is compared as well, so a failure at the right step for another reason is noticed.
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& folder)> setUp; // returns the target
        bool followLinks;
        SafeFileStep step;
        int number;
    };
    const Case cases[] = {
        {"missing folder", [](const fs::path& f) { return f / "missing" / "file"; }, false,
         SafeFileStep::OpenFolder, ENOENT},
        {"folder in the target's place",
         [](const fs::path& f) {
             // A file cannot be renamed over a folder, so this case gets through writing and fails
             // with EISDIR only at the rename.
             WriteFile(f / "target" / "inside", "old");
             return f / "target";
         },
         false, SafeFileStep::Rename, EISDIR},
        {"circular links",
         [](const fs::path& f) {
             // The two links name each other, so following them never reaches a file and ends in
             // ELOOP.
             fs::create_symlink("b", f / "a");
             fs::create_symlink("a", f / "b");
             return f / "a";
         },
         true, SafeFileStep::ResolveLinks, ELOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        WriteFile(temp.FsPath() / "other", "old");
        const fs::path target = c.setUp(temp.FsPath());
        // Taken after setUp, so that what the case itself made counts as expected and only
        // additions by the writer show up.
        const auto names = Listing(temp.FsPath());
        SafeFileOptions options;
        options.followLinks = c.followLinks;
        SafeFileWriter writer(target, options);
        // The result is not checked, because the cases fail at different moments. Commit must
        // report the failure in each of them, with the step and number still recorded.
        writer.Write("new content");
        EXPECT_FALSE(writer.Commit());
        EXPECT_EQ(writer.Error().step, c.step) << writer.Error().Message();
        EXPECT_EQ(writer.Error().number, c.number) << writer.Error().Message();
        EXPECT_EQ(Listing(temp.FsPath()), names);
        EXPECT_EQ(ReadText(temp.FsPath() / "other"), "old");
    }
}

TEST(SafeFileWriter, AFullDiskFailsTheWriteAndRemovesTheTemporaryFile) {
    TempFolder temp;
    const fs::path target = temp.FsPath() / "file";
    WriteFile(target, "old");
    // The signal setting and the limit would otherwise stay with the test process and disturb
    // later tests.
    int status = testkit::RunInChild([&] {
        // By default SIGXFSZ kills the process; when it is ignored, write() returns EFBIG instead.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100, 100};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 99;
        SafeFileWriter writer(target);
        // The kernel may accept the first 100 bytes as a short write, so the writer must carry on
        // with the rest to meet the error.
        bool wrote = writer.Write(std::string(1000, 'x'));
        // Commit after a failed Write must fail too and keep the first error. Exit code 1 means
        // the writer behaved wrongly, 99 that the limit could not be set.
        bool failedRight = !wrote && !writer.Commit() && writer.Error().step == SafeFileStep::Write &&
                           writer.Error().number == EFBIG;
        return failedRight ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadText(target), "old");
    EXPECT_EQ(Listing(temp.FsPath()), std::vector<std::string>{"file"});
}

TEST(SafeFileWriter, AWriterDroppedBeforeCommitLeavesTheOldFile) {
    TempFolder temp;
    const fs::path target = temp.FsPath() / "file";
    WriteFile(target, "old");
    {
        // The inner scope ends the writer's life without a Commit, so its destructor has to remove
        // the temporary file.
        SafeFileWriter writer(target);
        ASSERT_TRUE(writer.Write("half of the new"));
        // The name is relative to the target's folder. Sharing that folder keeps the later rename
        // within one file system.
        EXPECT_TRUE(fs::exists(temp.FsPath() / writer.TemporaryName()));
    }
    EXPECT_EQ(ReadText(target), "old");
    EXPECT_EQ(Listing(temp.FsPath()), std::vector<std::string>{"file"});
}

// Saving through a link follows it only where the kernel's protected-links
// rule would: in a sticky, world-writable folder a link of another user (who
// does not own the folder) must not aim the save at a file of ours.
TEST(SafeFileWriter, FollowsALinkOnlyWhereTheKernelWould) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a link of another user needs root";
    // Any user id other than our own will do; no such account has to exist, since chown takes
    // plain numbers.
    constexpr uid_t kOther = 4242;
    const uid_t me = ::geteuid();
    // The link is refused only when all conditions meet: a sticky folder that others can write,
    // and a link owned neither by us nor by the folder's owner. Each later case breaks one of
    // them.
    struct Case {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link in a sticky shared folder", 01777, me, kOther, false},
        {"the folder owner's link", 01777, kOther, kOther, true},
        {"our own link", 01777, me, me, true},
        {"a shared folder that is not sticky", 0777, me, kOther, true},
        {"a sticky folder others cannot write", 01755, me, kOther, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const fs::path shared = temp.FsPath() / "shared";
        const fs::path victim = temp.FsPath() / "victim";
        const fs::path link = shared / "doc.kvlight";
        WriteFile(victim, "old");
        fs::create_directory(shared);
        // The mode is set after creation because the umask would cut it down. The group id of -1
        // in the calls below leaves the group unchanged.
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, static_cast<gid_t>(-1)), 0);
        fs::create_symlink("../victim", link);
        // lchown changes the owner of the link itself; chown would follow it and hand over the
        // victim.
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, static_cast<gid_t>(-1)), 0);

        SafeFileOptions options;
        options.followLinks = true;
        auto error = SafeFileWriter::Replace(link, "new", options);
        EXPECT_EQ(ReadText(victim), c.followed ? "new" : "old");
        // A followed save replaces the file behind the link, so the link must survive, and the
        // temporary file must not be left in the shared folder.
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(Listing(shared), std::vector<std::string>{"doc.kvlight"});
        if (c.followed) {
            EXPECT_FALSE(error) << error.Message();
        } else {
            EXPECT_EQ(error.step, SafeFileStep::ProtectedLink);
            EXPECT_EQ(error.number, EACCES);
        }
    }
}

// The rule holds for every link on the path, as in the kernel's own walk: a
// folder link that another user planted in a shared sticky folder must not
// send the save into the folder it names, with or without following the
// last component, and reached through a link of our own as well.
TEST(SafeFileWriter, FollowsAFolderLinkOnThePathOnlyWhereTheKernelWould) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a link of another user needs root";
    constexpr uid_t kOther = 4242;
    const uid_t me = ::geteuid();
    // The link under test is a folder in the middle of the saved path, so its owner and the owner
    // of the shared folder decide the outcome.
    struct Case {
        const char* name;
        uid_t folderOwner;
        uid_t linkOwner;
        const char* saved; // relative to the temporary folder
        bool followed;
    };
    const Case cases[] = {
        {"another user's folder link", me, kOther, "shared/dirlink/doc.kvlight", false},
        {"another user's folder link reached through our own", me, kOther, "alias/dirlink/doc.kvlight",
         false},
        {"another user's folder link before a parent step", me, kOther, "shared/dirlink/../doc.kvlight",
         false},
        {"the folder owner's folder link", kOther, kOther, "shared/dirlink/doc.kvlight", true},
        {"our own folder link", me, me, "alias/dirlink/doc.kvlight", true},
    };
    for (const Case& c : cases) {
        // followLinks concerns only the last component, so both settings must give the same result
        // here.
        for (bool followLinks : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (followLinks ? ", following links" : ""));
            TempFolder temp;
            const fs::path shared = temp.FsPath() / "shared";
            const fs::path real = temp.FsPath() / "real";
            fs::create_directory(shared);
            fs::create_directories(real / "inner");
            ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
            ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, static_cast<gid_t>(-1)), 0);
            fs::create_symlink("../real/inner", shared / "dirlink");
            ASSERT_EQ(::lchown((shared / "dirlink").c_str(), c.linkOwner, static_cast<gid_t>(-1)), 0);
            // This link is ours and may be followed, but the walk beyond it still meets dirlink,
            // which must be judged by its own owner.
            fs::create_symlink("shared", temp.FsPath() / "alias");

            SafeFileOptions options;
            options.followLinks = followLinks;
            auto error = SafeFileWriter::Replace(temp.FsPath() / c.saved, "new", options);
            const bool parentStep = std::string(c.saved).find("..") != std::string::npos;
            // The parent step applies after the link is followed: shared/dirlink/.. is the parent
            // of real/inner, which is real. Shortening the path as text would give shared instead.
            const fs::path written = parentStep ? real / "doc.kvlight" : real / "inner" / "doc.kvlight";
            EXPECT_EQ(fs::exists(written), c.followed);
            EXPECT_EQ(Listing(shared), (std::vector<std::string>{"dirlink"}));
            if (c.followed) {
                EXPECT_FALSE(error) << error.Message();
                EXPECT_EQ(ReadText(written), "new");
            } else {
                EXPECT_EQ(error.step, SafeFileStep::ProtectedLink);
                EXPECT_EQ(error.number, EACCES);
                // Nothing may appear where the link leads, not even a temporary file.
                EXPECT_EQ(Listing(real), (std::vector<std::string>{"inner"}));
                EXPECT_TRUE(Listing(real / "inner").empty());
            }
        }
    }
}

TEST(FileDescriptor, ClosesItsDescriptorOnceAndReportsACloseError) {
    // F_GETFD only reads the descriptor's flags, so it fails exactly when the number is not open
    // and changes nothing.
    auto isOpen = [](int fd) { return ::fcntl(fd, F_GETFD) != -1; };
    int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(raw, 0);
    {
        FileDescriptor first(raw);
        FileDescriptor second(std::move(first));
        EXPECT_FALSE(first.Valid());
        // Assigning over an owner closes what it still holds. If the move had left the number
        // behind in first, this line would close the descriptor that second now owns.
        first = FileDescriptor();
        EXPECT_TRUE(isOpen(raw)) << "a moved-from owner closed the descriptor";
        EXPECT_EQ(second.Close(), 0);
        EXPECT_FALSE(isOpen(raw));
    }

    raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    FileDescriptor released(raw);
    // Release hands the number back without closing it, so stale can take it over below without a
    // second owner.
    EXPECT_EQ(released.Release(), raw);
    EXPECT_TRUE(isOpen(raw));
    FileDescriptor stale(raw);
    ::close(raw); // closed behind the owner's back
    // Nothing may be opened between the two closes. The number could be reused at once, and Close
    // would then succeed on an unrelated file instead of returning EBADF.
    EXPECT_EQ(stale.Close(), EBADF);
}

} // namespace
