// Releases that a hostile or broken server could sign: bombs, huge sizes,
// over-long start-up arguments, and installations where a file cannot go.

#include "testkit/update/UpdateFixture.h"

namespace patcher_test {
namespace {

namespace fs = std::filesystem;
using testkit::Files;
using testkit::kNewRelease;
using testkit::kOldRelease;
using testkit::ManifestFor;
using testkit::Recorder;
using testkit::UpdateFixture;

using namespace Mirava::Patcher;

// A file system that reports a fixed amount of free space.
class SmallDisk : public FileSystem {
public:
    SmallDisk(fs::path root, uint64_t free) : FileSystem(std::move(root)), free_(free) {}
    uint64_t FreeSpace(const fs::path&, std::error_code& error) override {
        error.clear();
        return free_;
    }

private:
    uint64_t free_;
};

class HostileRelease : public UpdateFixture {
public:
    void SetUp() override {
        UpdateFixture::SetUp();
        Install(kOldRelease);
        SetInstalledVersion(ManifestFor(kOldRelease, "KVLink", {}));
    }

    // Publishes `downloads` under a manifest that declares `sizes` for some of its files.
    void PublishWithSizes(const Files& downloads, const std::map<std::string, uint64_t>& sizes) {
        std::string manifest = ManifestFor(kNewRelease, "KVLink", {});
        for (const auto& [path, size] : sizes) {
            const std::string name = "Name=\"" + fs::path(path).filename().string() + "\"";
            manifest.replace(manifest.find(name), name.size(),
                             name + " Size=\"" + std::to_string(size) + "\"");
        }
        tree.SetManifest(manifest);
        tree.SetChangeLog("Version 2\n");
        for (const auto& [path, content] : downloads)
            tree.AddDownload(path, content);
        tree.PublishTo(server, signingKey);
    }

    bool DownloadExists(const std::string& path) const {
        return fs::exists(fs::symlink_status(root / "Software Updates" / "Download" / path));
    }
};

// Before, the partial file of a failed download stayed behind, up to the
// decompression cap of 4 GiB for a bomb.
TEST_F(HostileRelease, ABombStopsAtItsDeclaredSizeAndLeavesNoPartialFile) {
    Files downloads = kNewRelease;
    downloads["KVLink.bin"] = std::string(8 << 20, '\0'); // 8 MiB of zeros packs into a few bytes
    PublishWithSizes(downloads, {{"KVLink.bin", kNewRelease.at("KVLink.bin").size()}});
    Recorder recorder;
    auto patcher = StartPatcher(recorder);
    ASSERT_TRUE(RunToEnd(*patcher));

    EXPECT_EQ(patcher->GetState(), StateFailed);
    ASSERT_FALSE(recorder.errors.empty());
    EXPECT_EQ(recorder.errors.front(), "Error (code 0).");
    EXPECT_FALSE(DownloadExists("KVLink.bin"));
    EXPECT_EQ(InstalledTree(), kOldRelease);
    EXPECT_FALSE(patcher->FilesReplaced());
}

TEST_F(HostileRelease, AFailedTransferRemovesItsPartialFile) {
    PublishWithSizes(kNewRelease, {});
    server.SetFault("/KVUpdate/KVLnk3/Download/KVLink.bin.bz2", testkit::FixtureHttpServer::Fault::Truncate);
    Recorder recorder;
    auto patcher = StartPatcher(recorder);
    ASSERT_TRUE(RunToEnd(*patcher));

    EXPECT_EQ(patcher->GetState(), StateFailed);
    EXPECT_FALSE(DownloadExists("KVLink.bin"));
    EXPECT_TRUE(DownloadExists("data/relay.dat")) << "a complete download is kept for the next run";
}

TEST_F(HostileRelease, DeclaredSizesBeyondTheFreeSpaceFailBeforeDownloading) {
    const uint64_t huge = uint64_t{3} << 30;
    PublishWithSizes(kNewRelease, {{"KVLink.bin", huge}, {"data/relay.dat", 5 << 20}});
    Recorder recorder;
    auto patcher = std::make_unique<Patcher>();
    patcher->SetFileSystem(std::make_shared<SmallDisk>(root, uint64_t{100} << 20));
    patcher->SetPublicKey(key.PublicKeyHex().c_str());
    patcher->Start("KVLink", tree.BaseUrl(server));
    recorder.Attach(*patcher);
    ASSERT_TRUE(RunToEnd(*patcher));

    EXPECT_EQ(recorder.errors, std::vector<std::string>{
                                   "Not enough free disk space to download the update: 3077 MB are needed "
                                   "and 100 MB are free. Clear up some space and try the update again."});
    for (const std::string& path : RequestedPaths())
        EXPECT_EQ(path.find("Download/"), std::string::npos) << path;
}

TEST_F(HostileRelease, OverlongStartupArgumentsAreRefused) {
    tree.SetStartupArguments(std::string(Patcher::kMaxStartupArguments + 1, 'x'));
    PublishRelease(kNewRelease);
    Recorder recorder;
    auto patcher = StartPatcher(recorder);
    ASSERT_TRUE(RunToEnd(*patcher));

    EXPECT_EQ(recorder.errors, std::vector<std::string>{"Bad patch data."});
    EXPECT_TRUE(patcher->GetStartupArguments().empty());
}

// Every target is checked before the first is replaced: a folder standing
// where the last file goes leaves every file as it was.
TEST_F(HostileRelease, ABlockedTargetReplacesNothing) {
    PublishRelease(kNewRelease);
    // Files in folders come first, so the new data/relay.dat would go in before this.
    fs::remove(root / "KVLink.bin");
    fs::create_directories(root / "KVLink.bin" / "inside");
    Files before = kOldRelease;
    before.erase("KVLink.bin");
    Recorder recorder;
    auto patcher = StartPatcher(recorder);
    ASSERT_TRUE(RunToEnd(*patcher));

    EXPECT_EQ(recorder.errors, std::vector<std::string>{"Boost error while installing: Is a directory"});
    EXPECT_EQ(InstalledTree(), before);
    EXPECT_FALSE(patcher->FilesReplaced());
}

} // namespace
} // namespace patcher_test
