#pragma once
// An installation folder with a stand-in main program, a settings store and
// an update server on 127.0.0.1, for running the launcher in-process or as
// the built program.

#include "platform/RegistryStore.h"
#include "testkit/files/TempFolder.h"
#include "testkit/http/FixtureHttpServer.h"
#include "testkit/updatetree/TestSigningKey.h"
#include "testkit/updatetree/UpdateTreeBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testkit {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>; // "/"-separated relative path -> content

// What the stand-in main program wrote when it ran.
struct Started {
    std::string version; // the stand-in's own version marker
    fs::path folder;     // its current directory
    std::vector<std::string> arguments;
};

class LauncherFixture : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // A shell script that records its version, folder and arguments.
    static std::string StandIn(const std::string& version);
    void Install(const Files& files);
    Files InstalledTree() const;
    // The installation is at the version of this release.
    void SetInstalledVersion(const Files& release);
    void Publish(const Files& release, const std::string& startupArguments = "",
                 const testkit::TestSigningKey* key = &SigningKey());

    void SetUpdateValue(const platform::RegistryValue& value);
    std::optional<platform::RegistryValue> UpdateValue();
    static platform::RegistryValue Dword(uint32_t value);

    // Waits (bounded) for the stand-in's record; nothing when it never ran.
    std::optional<Started> WaitForStart();
    // True when the stand-in has run so far.
    bool StandInRan() const;

    static const testkit::TestSigningKey& SigningKey();

    std::unique_ptr<testkit::TempFolder> folder_;
    fs::path root;         // temporary folder
    fs::path installation; // root/"install": the launcher's own folder
    fs::path configHome;   // root/"config": XDG_CONFIG_HOME of the launched program
    std::unique_ptr<platform::RegistryStore> registry;
    testkit::FixtureHttpServer server;
    testkit::UpdateTreeBuilder tree{"/KVUpdate/KVLnk2"};

private:
    fs::path startDirectory_;
};

std::string ManifestFor(const Files& files);

} // namespace testkit
