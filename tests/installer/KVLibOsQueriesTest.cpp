// The binding of libKVLib.so's operating-system exports, over the real library.

#include "installer/KVLibOsQueries.h"
#include "installer/DriverInstaller.h"
#include "installer/ProcessLayer.h"
#include "testkit/files/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace installer {
namespace {

// Checks the operating-system queries against the built library, found through an environment
// variable, and then against two folders where they cannot work. In those, the failure has to
// travel from the query through DriverInstaller::Load to the window as a message and a failing
// exit code. An unset variable becomes an empty path, since a path cannot be built from a null
// pointer.
std::filesystem::path OutFolder() {
    const char* folder = std::getenv("KVLINK_OUT_DIR");
    return folder ? folder : "";
}

TEST(KVLibOsQueries, TheLibraryAnswersAsAnNtFamilySystem) {
    KVLibOsQueries os(OutFolder());
    EXPECT_EQ(os.OS_IsWinNT(), -1);
    if (sizeof(void*) == 8) { // a 64-bit program runs on a 64-bit system only
        EXPECT_EQ(os.OS_IsWin64(), -1);
    }
    EXPECT_EQ(os.OS_GetSystemDirectory(), "/usr/lib");
    EXPECT_EQ(os.OS_GetWindowsDirectory(), "/usr");
}

// Records the window's answers; nothing is started with a missing library.
class RecordingWindow final : public IInstallerWindow {
public:
    void StartTimer(int) override { started = true; }
    void StopTimer() override {}
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void Unload(int exitCode) override { unloaded = exitCode; }

    bool started = false;
    std::vector<std::string> errors;
    int unloaded = -1;
};

TEST(KVLibOsQueries, AMissingLibraryOrExportIsAMessageThatEndsTheProgram) {
    testkit::TempFolder folder("kvportfit");
    const std::string library = folder.File("libKVLib.so");
    const std::filesystem::path empty = folder.FsPath() / "empty";
    std::filesystem::create_directory(empty);
    // A different library under the expected name: the file is found, but the export is not, which
    // separates the second message from the first.
    std::filesystem::copy_file(OTHER_LIBRARY, library);
    struct Case {
        std::filesystem::path folder;
        std::string message;
    } cases[] = {
        {empty, "File not found: " + (empty / "libKVLib.so").string()},
        {folder.FsPath(), "Can't find entry point OS_IsWinNT in libKVLib.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Constructing this over a folder without a usable library must not fail; the error is
        // expected as a message once Load runs.
        KVLibOsQueries os(c.folder);
        ProcessLayer processes;
        RecordingWindow window;
        DriverInstaller installer(os, processes, window, folder.Path());
        installer.Load();
        EXPECT_EQ(window.errors, std::vector<std::string>{c.message});
        EXPECT_EQ(window.unloaded, DriverInstaller::kExitFailed);
        // The timer must not have been started, since the queries fail before there is a program
        // to wait for.
        EXPECT_FALSE(window.started);
    }
}

} // namespace
} // namespace installer
