/*
 * Builds the surroundings of a launcher run in a temporary folder and reads back what the run left
 * there. Install and SetInstalledVersion set up the local side, Publish the server side; both
 * sides derive their manifest from ManifestFor, so the same release gives the same text. The
 * started program is a shell script that leaves a record file in the installation folder, which
 * WaitForStart polls for and parses.
 */
#include "testkit/launcher/LauncherFixture.h"

#include "launcher/Launcher.h"
#include "patcher/install/InstallationRecord.h"
#include "testkit/updatetree/Bzip2.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace testkit {

namespace {
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

// Groups files by everything before the last slash, so "a/b/c.txt" becomes file "c.txt" in one
// Directory element named "a/b", not in nested ones. Files without a slash go directly under
// Patch. Both maps are sorted, so the order of insertion does not affect the text.
std::string ManifestFor(const Files& files) {
    std::map<std::string, std::string> folders;
    for (const auto& [path, content] : files) {
        auto slash = path.rfind('/');
        std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        folders[folder] += testkit::UpdateTreeBuilder::FileElement(name, content);
    }
    std::string xml = "<Patch ProgramCode=\"KVLink\">";
    for (const auto& [folder, elements] : folders)
        xml += folder.empty() ? elements : "<Directory Name=\"" + folder + "\">" + elements + "</Directory>";
    return xml + "</Patch>";
}

const testkit::TestSigningKey& LauncherFixture::SigningKey() {
    // Longer than the 64-byte digest, so that every record can be signed.
    return testkit::TestSigningKey::Shared(1024);
}

void LauncherFixture::SetUp() {
    folder_ = std::make_unique<testkit::TempFolder>("kvlauncher");
    // Resolves symbolic links, so that paths built on root can be compared with the folder a
    // started program reports.
    root = fs::canonical(folder_->Path());
    installation = root / "install";
    configHome = root / "config";
    fs::create_directories(installation);
    fs::create_directories(configHome / "KVLink");
    registry = std::make_unique<platform::RegistryStore>(configHome / "KVLink" / "registry");
    startDirectory_ = fs::current_path();
}

void LauncherFixture::TearDown() {
    fs::current_path(startDirectory_); // the launcher changes into its folder
    // The server's destructor calls Stop again, which then returns at once.
    server.Stop();
    folder_.reset();
}

// The record holds the version, the current directory and then one argument per line, the order
// WaitForStart reads. It is placed beside the script whatever the current directory is. Writing to
// a temporary name and renaming means that "started" is complete as soon as it exists.
std::string LauncherFixture::StandIn(const std::string& version) {
    return "#!/bin/sh\n"
           "out=\"$(dirname \"$0\")/started\"\n"
           "{ echo '" +
           version +
           "'; pwd; for a in \"$@\"; do echo \"$a\"; done; } > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n";
}

// Overwrites files of the same path and leaves others in place. The temporary stream closes at the
// end of its statement, so the content is written out before the permissions change. Only the main
// program is made executable.
void LauncherFixture::Install(const Files& files) {
    for (const auto& [path, content] : files) {
        fs::path target = installation / path;
        fs::create_directories(target.parent_path());
        std::ofstream(target, std::ios::binary | std::ios::trunc) << content;
        if (path == launcher::kMainProgram)
            fs::permissions(target, fs::perms::owner_all, fs::perm_options::add);
    }
}

// Keys have the same form as those given to Install, so the two maps can be compared directly.
// Empty folders do not show up.
Files LauncherFixture::InstalledTree() const {
    Files files;
    for (auto it = fs::recursive_directory_iterator(installation); it != fs::recursive_directory_iterator();
         ++it) {
        std::string relative = fs::relative(it->path(), installation).generic_string();
        if (relative == "Software Updates") {
            // Without this the iterator would still descend into the skipped folder.
            it.disable_recursion_pending();
            continue;
        }
        // The stand-in's record (and its record while being written: it runs on
        // its own and may be writing while the tree is read) is not installed.
        if (it->is_regular_file() && relative != "started" && relative != "started.tmp")
            files[relative] = ReadAll(it->path());
    }
    return files;
}

// Records the hash of the manifest text that Publish would hand over for this release. A failed
// ASSERT leaves only this helper; the test body goes on.
void LauncherFixture::SetInstalledVersion(const Files& release) {
    ASSERT_TRUE(Mirava::Patcher::WriteLocalInstallation(
        installation, {testkit::Sha512HexOf(ManifestFor(release)), "", ""}));
}

void LauncherFixture::Publish(const Files& release, const std::string& startupArguments,
                              const testkit::TestSigningKey* key) {
    tree.SetManifest(ManifestFor(release));
    tree.SetChangeLog("Version 2\n");
    tree.SetStartupArguments(startupArguments);
    for (const auto& [path, content] : release)
        tree.AddDownload(path, content);
    tree.PublishTo(server, key);
}

void LauncherFixture::SetUpdateValue(const platform::RegistryValue& value) {
    bool created = false;
    ASSERT_TRUE(registry->CreateKey(platform::kSettingsKey, created));
    ASSERT_TRUE(registry->SetValue(platform::kSettingsKey, platform::kUpdateRequestValue, value));
}

std::optional<platform::RegistryValue> LauncherFixture::UpdateValue() {
    return registry->GetValue(platform::kSettingsKey, platform::kUpdateRequestValue);
}

// Stores the value lowest byte first: 0x01020304 becomes 04 03 02 01.
platform::RegistryValue LauncherFixture::Dword(uint32_t value) {
    return {platform::RegDword,
            {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)}};
}

bool LauncherFixture::StandInRan() const {
    return fs::exists(installation / "started");
}

// Gives up after 30 seconds. The record is not removed, so a later call returns the same one at
// once.
std::optional<Started> LauncherFixture::WaitForStart() {
    // The stand-in runs on its own; it writes its record once, by rename.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!StandInRan()) {
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(installation / "started");
    Started started;
    std::string folder;
    std::getline(in, started.version);
    std::getline(in, folder);
    started.folder = folder;
    for (std::string line; std::getline(in, line);)
        started.arguments.push_back(line);
    return started;
}

} // namespace testkit
