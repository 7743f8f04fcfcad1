#pragma once
// An installation folder, an update server on 127.0.0.1 and a patcher driven
// step by step on the test's thread, with everything it reports recorded.

#include "patcher/download/LibraryInitialization.h"
#include "patcher/engine/Patcher.h"
#include "patcher/install/InstallationRecord.h"
#include "testkit/http/FixtureHttpServer.h"
#include "testkit/updatetree/Bzip2.h"
#include "testkit/updatetree/TestSigningKey.h"
#include "testkit/updatetree/UpdateTreeBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace testkit {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>; // "/"-separated relative path -> content

// An installed release and the newer one on the server: one file changes, one
// stays, one is new in a folder.
inline const Files kOldRelease = {{"KVLink.bin", "old program"}, {"data/lights.dat", "same lights"}};
inline const Files kNewRelease = {
    {"KVLink.bin", "new program"}, {"data/lights.dat", "same lights"}, {"data/relay.dat", "new relay table"}};

// What a patcher reported through its hooks.
struct Recorder {
    std::vector<Mirava::Patcher::PatcherState> states;
    std::vector<std::string> errors;
    std::vector<std::string> announced; // names reported with zero counts

    void Attach(Mirava::Patcher::Patcher& patcher);
};

class UpdateFixture : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // Writes files into the installation (replacing what is there).
    void Install(const Files& files);
    // Marks the installation as being at the version of `manifest`.
    void SetInstalledVersion(const std::string& manifest);
    // Publishes `release` as the newest version; `fileChildren` adds child elements to a file's element.
    std::string PublishRelease(const Files& release, const std::string& programCode = "KVLink",
                               const std::map<std::string, std::string>& fileChildren = {});
    // Files of the installation outside "Software Updates".
    Files InstalledTree() const;
    std::string RecordedHash() const;
    // Server paths asked for, relative to the update base path, in order.
    std::vector<std::string> RequestedPaths() const;

    // A configured, started patcher of the installation.
    std::unique_ptr<Mirava::Patcher::Patcher> StartPatcher(Recorder& recorder,
                                                           const std::string& baseUrl = "");
    // Steps until the patcher finishes or fails; false when it did not within a bound.
    static bool RunToEnd(Mirava::Patcher::Patcher& patcher);

    Mirava::Patcher::LibraryGuard guard;
    testkit::FixtureHttpServer server;
    testkit::UpdateTreeBuilder tree{"/KVUpdate/KVLnk3"};
    // Longer than the 64-byte digest, so that every record can be signed.
    const testkit::TestSigningKey& key = testkit::TestSigningKey::Shared(1024);
    const testkit::TestSigningKey* signingKey = &key;
    fs::path root;
};

// A manifest for the files, one Directory element per folder.
std::string ManifestFor(const Files& files, const std::string& programCode,
                        const std::map<std::string, std::string>& fileExtras);

} // namespace testkit
