// The installed tree as a user gets it: `cmake --install` into a temporary
// DESTDIR, the standard validators over the desktop entry and the document
// types, and the installed `kvlink` command starting the installed main program.

#include "app/core/link/KVProductList.h"
#include "testkit/files/FileBytes.h"
#include "testkit/files/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Finished {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string output; // standard output and error together
};

int ExitCode(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a program found on PATH with the environment plus the given settings
// and waits for it, and for everything that holds its output open.
Finished RunProgram(const std::vector<std::string>& command,
                    const std::map<std::string, std::string>& settings = {}) {
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        if (equals != std::string::npos)
            merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : settings)
        merged[name] = value;
    std::vector<std::string> environment;
    for (const auto& [name, value] : merged)
        environment.push_back(name + "=" + value);

    std::vector<char*> argv;
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    Finished finished;
    if (spawned != 0) {
        close(pipeEnds[0]);
        finished.output = "cannot start \"" + command[0] + "\" (the tests run through ctest)";
        return finished;
    }
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        finished.output.append(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    finished.exitCode = ExitCode(status);
    return finished;
}

// What ctest tells this program about the build (empty when run otherwise).
std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Every file and link below root, relative to it.
std::set<std::string> FilesBelow(const fs::path& root) {
    std::set<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_directory() || entry.is_symlink())
            files.insert(entry.path().lexically_relative(root).string());
    }
    return files;
}

// The values of one key of a desktop entry's list ("A;B;").
std::set<std::string> DesktopList(const std::string& entry, const std::string& key) {
    std::set<std::string> values;
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(key + "=", 0) != 0)
            continue;
        std::istringstream items(line.substr(key.size() + 1));
        for (std::string item; std::getline(items, item, ';');)
            if (!item.empty())
                values.insert(item);
    }
    return values;
}

// Glob -> type, from the globs2 file update-mime-database compiles.
std::map<std::string, std::string> Globs(const fs::path& mimeFolder) {
    std::map<std::string, std::string> globs;
    std::istringstream lines(testkit::ReadText(mimeFolder / "globs2"));
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t first = line.find(':');
        const size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        globs[line.substr(second + 1)] = line.substr(first + 1, second - first - 1);
    }
    return globs;
}

class InstalledTree : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        destination_ = new testkit::TempFolder("kvinstall");
        installed_ = RunProgram(
            {Setting("KVLINK_CMAKE"), "--install", Setting("KVLINK_BUILD_DIR"), "--prefix", "/usr"},
            {{"DESTDIR", destination_->Path()}});
    }
    static void TearDownTestSuite() {
        delete destination_;
        destination_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(installed_.exitCode, 0) << installed_.output; }

    static fs::path Prefix() { return destination_->FsPath() / "usr"; }
    static fs::path Folder() { return Prefix() / "lib/kvlink"; }

    static testkit::TempFolder* destination_;
    static Finished installed_;
};

testkit::TempFolder* InstalledTree::destination_ = nullptr;
Finished InstalledTree::installed_;

TEST_F(InstalledTree, HoldsEveryDeliverableSideBySideAndTheDesktopFiles) {
    std::set<std::string> expected = {
        "usr/bin/kvlink",
        "usr/lib/udev/rules.d/70-kvlink.rules",
        "usr/lib/kvlink/Drivers/install-adapter-access",
        "usr/share/applications/kvlink.desktop",
        "usr/share/mime/packages/kvlink.xml",
    };
    for (const char* size : {"16x16", "32x32", "48x48", "64x64"})
        expected.insert(std::string("usr/share/icons/hicolor/") + size + "/apps/kvlink.png");
    // The build's deliverables (what it puts into build/out for users).
    std::set<std::string> deliverables;
    std::istringstream names(testkit::ReadText(Setting("KVLINK_DELIVERABLES")));
    for (std::string name; std::getline(names, name);)
        deliverables.insert(name);
    for (const char* needed : {"KVLink", "KVLink.bin", "libKVLib.so", "Portfit"})
        EXPECT_TRUE(deliverables.count(needed)) << needed << " is not a deliverable";
    for (const std::string& name : deliverables) {
        EXPECT_TRUE(fs::exists(fs::path(Setting("KVLINK_OUT_DIR")) / name)) << name;
        expected.insert("usr/lib/kvlink/" + name);
    }

    EXPECT_EQ(FilesBelow(destination_->FsPath()), expected);

    // The command is a relative link, so the staged tree starts from where it is.
    const fs::path command = Prefix() / "bin/kvlink";
    ASSERT_TRUE(fs::is_symlink(command));
    EXPECT_TRUE(fs::read_symlink(command).is_relative());
    EXPECT_EQ(fs::canonical(command), fs::canonical(Folder() / "KVLink"));
    for (const char* program : {"KVLink", "KVLink.bin", "Portfit", "Drivers/install-adapter-access"})
        EXPECT_EQ(access((Folder() / program).c_str(), X_OK), 0) << program;
}

TEST_F(InstalledTree, TheValidatorsAcceptTheEntryAndTheTypesCoverEveryDocumentKind) {
    const fs::path entry = Prefix() / "share/applications/kvlink.desktop";
    const Finished validated = RunProgram({"desktop-file-validate", entry.string()});
    EXPECT_EQ(validated.exitCode, 0) << validated.output << " (scripts/setup installs desktop-file-utils)";
    EXPECT_EQ(validated.output, "");

    // update-mime-database is the types' validator: it reports every fault
    // of a package and compiles the globs the desktop then uses.
    testkit::TempFolder mime("kvmime");
    fs::create_directory(mime.FsPath() / "packages");
    fs::copy_file(Prefix() / "share/mime/packages/kvlink.xml", mime.FsPath() / "packages/kvlink.xml");
    const Finished compiled = RunProgram({"update-mime-database", "-V", mime.Path()});
    ASSERT_EQ(compiled.exitCode, 0) << compiled.output;
    EXPECT_THAT(compiled.output, ::testing::Not(::testing::HasSubstr("rror")));
    EXPECT_THAT(compiled.output, ::testing::Not(::testing::HasSubstr("arning")));

    const std::map<std::string, std::string> globs = Globs(mime.FsPath());
    std::set<std::string> types;
    for (const auto& [glob, type] : globs)
        types.insert(type);
    const app::KVProductList& table = app::KVProducts::ProductList();
    for (int32_t row = 1; row <= table.Size(); ++row) {
        // The MIME database folds the case of plain globs (".Tressel").
        const std::string glob = "*." + table.ByIndex(row).fileExtension().toLower().toStdString();
        EXPECT_TRUE(globs.count(glob)) << glob << " has no installed type";
    }
    // The menu entry opens exactly the installed types.
    EXPECT_EQ(DesktopList(testkit::ReadText(entry), "MimeType"), types);
    EXPECT_EQ(DesktopList(testkit::ReadText(entry), "StartupWMClass"), std::set<std::string>{"KVLink.bin"});
}

TEST_F(InstalledTree, TheCommandStartsTheInstalledMainProgram) {
    testkit::TempFolder home("kvhome");
    for (const char* sub : {"run", "config", "data", "sys", "dev"})
        fs::create_directory(home.FsPath() / sub);
    fs::permissions(home.FsPath() / "run", fs::perms::owner_all, fs::perm_options::replace);

    // Without the main program the launcher would wait on its error box.
    ASSERT_EQ(access((Folder() / "KVLink.bin").c_str(), X_OK), 0);
    // The launcher becomes the main program, whose end is the command's.
    const Finished launcher = RunProgram({(Prefix() / "bin/kvlink").string(), "-register"},
                                         {{"QT_QPA_PLATFORM", "offscreen"},
                                          {"XDG_RUNTIME_DIR", home.File("run")},
                                          {"XDG_CONFIG_HOME", home.File("config")},
                                          {"XDG_DATA_HOME", home.File("data")},
                                          {"KVLINK_SYSFS_ROOT", home.File("sys")},
                                          {"KVLINK_DEV_ROOT", home.File("dev")}});
    EXPECT_EQ(launcher.exitCode, 0) << launcher.output;

    // "-register" wrote the user's associations naming the installed launcher,
    // with types the installed definition holds.
    const std::string installedTypes = testkit::ReadText(Prefix() / "share/mime/packages/kvlink.xml");
    int entries = 0;
    for (const fs::directory_entry& file : fs::directory_iterator(home.FsPath() / "data/applications")) {
        ++entries;
        const std::string entry = testkit::ReadText(file.path());
        EXPECT_THAT(entry, ::testing::HasSubstr("Exec=\"" + (Folder() / "KVLink").string() + "\" %f"));
        for (const std::string& type : DesktopList(entry, "MimeType"))
            EXPECT_THAT(installedTypes, ::testing::HasSubstr("type=\"" + type + "\"")) << file.path();
    }
    EXPECT_GT(entries, 0) << launcher.output;
}

} // namespace
