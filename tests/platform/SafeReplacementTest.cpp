// Every writer that replaces a file, run for real on real files, with a step
// of the replacement made to fail: the old file must stay byte for byte, no
// temporary file may stay behind, and the writer must report the failure.

#include "testkit/filelayer/FileTestSupport.h"
#include "testkit/files/FileBytes.h"
#include "testkit/files/TempFolder.h"

#include "kvlib/records/RecordFileIo.h"
#include "patcher/install/FileSystem.h"
#include "patcher/install/InstallationRecord.h"
#include "platform/RegistryStore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testkit::Listing;
using testkit::ReadText;
using testkit::RunInChild;
using testkit::TempFolder;

// The user the unwritable-folder case runs as, since root writes anywhere.
constexpr uid_t kNobody = 65534;
// Far below every new content (random hex text compresses to about half).
constexpr rlim_t kFileSizeLimit = 4096;
constexpr size_t kNewSize = 0x10000;

std::string HexText(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string text(size, '0');
    for (char& c : text)
        c = "0123456789abcdef"[random() % 16];
    return text;
}

struct Writer {
    const char* name;
    fs::path target; // below the root
    // Runs in the test process (so it may write the writer's input files) and
    // returns the save itself, true when the writer reports success.
    std::function<std::function<bool()>(const fs::path& root, const std::string& content)> prepare;
};

const std::vector<Writer>& Writers() {
    static const std::vector<Writer> writers = {
        {"record file", "doc",
         [](const fs::path& root, const std::string& content) {
             return [path = (root / "doc").string(), content] {
                 kvlib::ByteBuffer body;
                 body.AppendBytes(reinterpret_cast<const uint8_t*>(content.data()),
                                  static_cast<uint32_t>(content.size()));
                 return kvlib::SaveRecordFile(path, body) == 0;
             };
         }},
        {"installation record", fs::path("Software Updates") / "Installation.xml",
         [](const fs::path& root, const std::string& content) {
             return [root, content] {
                 return Mirava::Patcher::WriteLocalInstallation(root, {content, "", ""});
             };
         }},
        {"installed file", "tool",
         [](const fs::path& root, const std::string& content) {
             testkit::WriteFile(root / "Software Updates" / "Download" / "tool", content);
             return [root] {
                 Mirava::Patcher::FileSystem files(root);
                 std::error_code error;
                 files.InstallCopy(fs::path("Software Updates") / "Download" / "tool", "tool", error);
                 return !error;
             };
         }},
        {"settings store", "registry",
         [](const fs::path& root, const std::string& content) {
             return [root, content] {
                 const char* key = "Software\\Corvane Engineering\\KVLink";
                 platform::RegistryStore store(root / "registry");
                 bool created = false;
                 return store.CreateKey(key, created) &&
                        store.SetValue(key, "Blob", {platform::RegBinary, {content.begin(), content.end()}});
             };
         }},
    };
    return writers;
}

enum class Fault { None, UnwritableFolder, FullDisk };

const char* FaultName(Fault fault) {
    switch (fault) {
    case Fault::None:
        return "no fault";
    case Fault::UnwritableFolder:
        return "unwritable folder";
    case Fault::FullDisk:
        return "full disk";
    }
    return "?";
}

void GiveTo(const fs::path& top, uid_t user) {
    ASSERT_EQ(::chown(top.c_str(), user, user), 0);
    for (const auto& entry : fs::recursive_directory_iterator(top))
        ASSERT_EQ(::lchown(entry.path().c_str(), user, user), 0) << entry.path();
}

// Runs the save in a child with the fault in place: 0 reported success,
// 1 reported failure, anything else a crash or a broken set-up.
int SaveWithFault(const std::function<bool()>& save, Fault fault) {
    return RunInChild([&] {
        if (fault == Fault::UnwritableFolder && ::geteuid() == 0 &&
            (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            return 99;
        if (fault == Fault::FullDisk) {
            // Ignored, SIGXFSZ no longer kills the writer: its write() fails with EFBIG.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{kFileSizeLimit, kFileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 99;
        }
        return save() ? 0 : 1;
    });
}

TEST(SafeReplacement, EveryWriterKeepsTheOldFileWhenAStepFails) {
    for (const Writer& writer : Writers()) {
        for (Fault fault : {Fault::None, Fault::UnwritableFolder, Fault::FullDisk}) {
            SCOPED_TRACE(std::string(writer.name) + ", " + FaultName(fault));
            TempFolder temp;
            const fs::path root = temp.FsPath() / "root";
            fs::create_directories(root);
            const fs::path target = root / writer.target;
            ASSERT_TRUE(writer.prepare(root, HexText(100, 1))());
            const std::string old = ReadText(target);
            ASSERT_FALSE(old.empty());

            auto save = writer.prepare(root, HexText(kNewSize, 2));
            if (fault == Fault::UnwritableFolder) {
                if (::geteuid() == 0)
                    GiveTo(temp.FsPath(), kNobody);
                ASSERT_EQ(::chmod(target.parent_path().c_str(), 0555), 0);
            }
            const auto names = Listing(root);
            const int status = SaveWithFault(save, fault);
            ::chmod(target.parent_path().c_str(), 0755);

            EXPECT_EQ(Listing(root), names) << "a temporary file was left behind";
            if (fault == Fault::None) {
                EXPECT_EQ(status, 0);
                EXPECT_NE(ReadText(target), old);
            } else {
                EXPECT_EQ(status, 1) << "the failure must reach the caller";
                EXPECT_EQ(ReadText(target), old);
            }
        }
    }
}

} // namespace
