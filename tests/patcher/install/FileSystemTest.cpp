/*
 * Runs FileSystem and InstallLock against real files in a temporary folder, with a root to install
 * into and a sibling folder outside it. Results are checked mainly with std::filesystem and not
 * through the class under test. The install tests rest on one idea: new content goes to a
 * temporary file beside the target and takes its place by a rename, so a failure leaves the old
 * file whole.
 */
#include "patcher/install/FileSystem.h"
#include "patcher/install/InstallLock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;
using Mirava::Patcher::FileSystem;
using Mirava::Patcher::InstallLock;

namespace {

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep apart tests that run at the same time. A folder left by an
        // earlier process with the same id is removed before use.
        base = fs::temp_directory_path() / ("kvfs-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base);
        root = base / "install";
        outside = base / "outside";
        fs::create_directories(root);
        fs::create_directories(outside);
    }
    void TearDown() override { fs::remove_all(base); }

    static void Write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path base, root, outside;
};

TEST_F(FileSystemTest, InstallReplacesTheFileKeepingItsModeAndLeavesNoTemporaryFile) {
    Write(root / "Software Updates/Download/bin/tool", "new tool");
    Write(root / "bin/tool", "old");
    // Mode 0750. A newly created file has no execute bits by default, so the check below fails
    // unless the mode is carried over from the old file.
    fs::permissions(root / "bin/tool", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    FileSystem files(root);
    std::error_code error;
    files.InstallCopy("Software Updates/Download/bin/tool", "bin/tool", error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(Read(root / "bin/tool"), "new tool");
    EXPECT_EQ(fs::status(root / "bin/tool").permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    // The iterator lists hidden files too, so a leftover .tool.part would make this 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "bin"), fs::directory_iterator()), 1);
}

TEST_F(FileSystemTest, AFailedInstallKeepsTheOldFile) {
    Write(root / "data.bin", "old");
    FileSystem files(root);
    std::error_code error;
    files.InstallCopy("Software Updates/Download/data.bin", "data.bin", error); // no download
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    EXPECT_EQ(Read(root / "data.bin"), "old");
    // That one entry is data.bin: no temporary file stays behind, and no Software Updates folder
    // is made on the way.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
}

TEST_F(FileSystemTest, SymbolicLinksInsideTheInstallationAreNeverFollowed) {
    Write(outside / "victim", "keep");
    // linkdir puts a link in the middle of a path and linkfile puts one at its end. Both have to
    // be refused, since following either would reach the outside folder.
    fs::create_directory_symlink(outside, root / "linkdir");
    fs::create_symlink(outside / "victim", root / "linkfile");
    Write(root / "Software Updates/Download/x", "evil");
    FileSystem files(root);
    std::error_code error;

    files.InstallCopy("Software Updates/Download/x", "linkdir/victim", error);
    EXPECT_TRUE(error);
    files.CreateDirectories("linkdir/sub", error);
    EXPECT_TRUE(error);
    EXPECT_FALSE(files.OpenForWriting("linkdir/victim", error));
    EXPECT_FALSE(files.OpenForWriting("linkfile", error));
    EXPECT_FALSE(files.OpenForReading("linkfile", error));
    EXPECT_FALSE(files.RemoveFile("linkdir/victim", error));
    // No link is involved here: the path climbs out of the root by its form alone and gets an
    // error of its own, invalid_argument.
    EXPECT_FALSE(files.OpenForWriting("../outside/victim", error));
    EXPECT_EQ(error, std::errc::invalid_argument);

    // Installing over a link replaces the link itself, not what it points at.
    files.InstallCopy("Software Updates/Download/x", "linkfile", error);
    // error still held invalid_argument from the call above, so InstallCopy has to clear it on
    // success.
    EXPECT_FALSE(error) << error.message();
    EXPECT_FALSE(fs::is_symlink(root / "linkfile"));
    EXPECT_EQ(Read(outside / "victim"), "keep");
    EXPECT_FALSE(fs::exists(outside / "sub"));
}

TEST_F(FileSystemTest, RemovingAMissingFileIsNoErrorButReportsNothingRemoved) {
    FileSystem files(root);
    std::error_code error;
    EXPECT_FALSE(files.RemoveFile("Software Updates/Download/a/b", error));
    EXPECT_FALSE(error);
    Write(root / "a", "x");
    EXPECT_TRUE(files.RemoveFile("a", error));
    EXPECT_FALSE(fs::exists(root / "a"));
}

TEST_F(FileSystemTest, ATemporaryFileLeftByAnEarlierRunIsReused) {
    Write(root / "Software Updates/Download/tool", "new tool");
    // The temporary name is fixed, a dot before the target's name and .part after it, so a run can
    // meet one that already exists. It has to be overwritten from the start, or old bytes would
    // end up in the tool.
    Write(root / ".tool.part", "half a t"); // the earlier run died before its rename
    FileSystem files(root);
    std::error_code error;
    files.InstallCopy("Software Updates/Download/tool", "tool", error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(Read(root / "tool"), "new tool");
    EXPECT_FALSE(fs::exists(root / ".tool.part"));
}

TEST_F(FileSystemTest, OnlyOneLockPerInstallation) {
    FileSystem files(root);
    InstallLock first, second;
    std::error_code error;
    ASSERT_TRUE(first.Acquire(files, error)) << error.message();
    EXPECT_FALSE(second.Acquire(files, error));
    // The second attempt returns at once instead of waiting, and the two locks exclude one another
    // although they belong to one process.
    EXPECT_EQ(error.value(), EWOULDBLOCK);
    first.Release();
    EXPECT_TRUE(second.Acquire(files, error));
}

} // namespace
