/*
 * Builds both sides of an update, an installation folder and a published release, and runs a
 * patcher between them on the calling thread. A test installs files, records the hash of their
 * manifest as the installed version, publishes a newer release, then starts the patcher and steps
 * it to a final state. Afterwards it compares the installed files, the recorded hash, the
 * requested paths and what the hooks reported.
 */
#include "testkit/update/UpdateFixture.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

namespace testkit {

using namespace Mirava::Patcher;

// The lambdas capture nothing and find the recorder through the self pointer, so the recorder must
// stay at its address for as long as the patcher can call the hooks.
void Recorder::Attach(Patcher& patcher) {
    patcher.SetHooks(
        [](void* self, const std::string& message) {
            static_cast<Recorder*>(self)->errors.push_back(message);
        },
        [](void* self, const FileProgress& progress) {
            if (progress.bytesDone == 0 && progress.bytesTotal == 0)
                static_cast<Recorder*>(self)->announced.push_back(progress.name);
        },
        [](void* self, PatcherState state) { static_cast<Recorder*>(self)->states.push_back(state); }, this);
}

void UpdateFixture::SetUp() {
    // The process id and test name keep test processes running side by side out of each other's
    // folders. A leftover folder of the same name is cleared before use.
    root = fs::temp_directory_path() / ("kvpatch-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
}

void UpdateFixture::TearDown() {
    server.Stop();
    fs::remove_all(root);
}

void UpdateFixture::Install(const Files& files) {
    for (const auto& [path, content] : files) {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path, std::ios::binary | std::ios::trunc) << content;
    }
}

void UpdateFixture::SetInstalledVersion(const std::string& manifest) {
    InstallationRecord record;
    // The version is identified by the hash of the manifest text, so even a changed space makes it
    // a different one.
    record.hash = testkit::Sha512HexOf(manifest);
    ASSERT_TRUE(WriteLocalInstallation(root, record));
}

std::string ManifestFor(const Files& files, const std::string& programCode,
                        const std::map<std::string, std::string>& fileExtras) {
    // Folder -> its files; one level of folders is all the tests use.
    std::map<std::string, std::string> folders;
    for (const auto& [path, content] : files) {
        auto slash = path.rfind('/');
        // "data/relay.dat" splits into folder "data" and name "relay.dat"; a path without a slash
        // goes under the empty folder name.
        std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        std::string element = testkit::UpdateTreeBuilder::FileElement(name, content);
        // Relies on the element ending in "/>": those two characters are cut so the children can
        // go between an opening and a closing tag.
        if (auto children = fileExtras.find(path); children != fileExtras.end())
            element = element.substr(0, element.size() - 2) + ">" + children->second + "</File>";
        folders[folder] += element;
    }
    // The empty folder name sorts first in the map, so top-level files come before the Directory
    // elements.
    std::string xml = "<Patch ProgramCode=\"" + programCode + "\">";
    for (const auto& [folder, elements] : folders)
        xml += folder.empty() ? elements : "<Directory Name=\"" + folder + "\">" + elements + "</Directory>";
    return xml + "</Patch>";
}

std::string UpdateFixture::PublishRelease(const Files& release, const std::string& programCode,
                                          const std::map<std::string, std::string>& fileExtras) {
    std::string manifest = ManifestFor(release, programCode, fileExtras);
    tree.SetManifest(manifest);
    tree.SetChangeLog("Version 2\nFaster links.\n");
    for (const auto& [path, content] : release)
        tree.AddDownload(path, content);
    // Publishing comes after the manifest, change log and downloads are in the tree. A test may
    // point signingKey at another key than the one StartPatcher gives the patcher.
    tree.PublishTo(server, signingKey);
    return manifest;
}

Files UpdateFixture::InstalledTree() const {
    Files files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string relative = fs::relative(it->path(), root).generic_string();
        // The path is relative to the root, so only the top-level folder of this name is skipped,
        // with all it holds.
        if (relative == "Software Updates") {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file())
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        files[relative] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

std::string UpdateFixture::RecordedHash() const {
    return ReadLocalInstallation(root).hash;
}

std::vector<std::string> UpdateFixture::RequestedPaths() const {
    std::vector<std::string> paths;
    const std::string base = "/KVUpdate/KVLnk3/";
    for (const auto& request : server.Requests())
        paths.push_back(request.path.rfind(base, 0) == 0 ? request.path.substr(base.size()) : request.path);
    return paths;
}

std::unique_ptr<Patcher> UpdateFixture::StartPatcher(Recorder& recorder, const std::string& baseUrl) {
    auto patcher = std::make_unique<Patcher>();
    patcher->SetInstallationFolder(root);
    patcher->SetPublicKey(key.PublicKeyHex().c_str());
    patcher->Start("KVLink", baseUrl.empty() ? tree.BaseUrl(server) : baseUrl);
    recorder.Attach(*patcher);
    return patcher;
}

bool UpdateFixture::RunToEnd(Patcher& patcher) {
    // The state is checked before each step, so a patcher that has already ended is not stepped
    // again. The bound turns an endless run into a false result.
    for (int i = 0; i < 10000 && !IsFinalState(patcher.GetState()); ++i) {
        bool moreWork = false;
        bool stateChanged = false;
        patcher.Step(moreWork, stateChanged, std::chrono::seconds(1));
    }
    return IsFinalState(patcher.GetState());
}

} // namespace testkit
