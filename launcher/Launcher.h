#pragma once
// The program the user starts. When the main program has marked a downloaded
// update for installation, it brings the installation in its own folder up to
// date (showing the progress window once that has taken a second) and starts
// the main program when that succeeded, or when it failed before replacing any
// file (a user without a network can still work; the request stays for the next
// start); with nothing pending it starts the main program at once. Every argument it was given goes on to the
// main program after the installation's start-up arguments; it does not wait.

#include "launcher/ILauncherUi.h"
#include "launcher/IProgramStarter.h"
#include "platform/Clock.h"
#include "platform/Registry.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

namespace kvlauncher {

inline constexpr const char* kSettingsKey = "Software\\Corvane Engineering\\KVLink";
inline constexpr const char* kUpdateValue = "Update";
inline constexpr const char* kMainProgram = "KVLink.bin";
inline constexpr const char* kProductName = "KVLink";
// Appended to the update host.
inline constexpr const char* kUpdatePath = "/KVUpdate/KVLnk2";

// Exit codes besides 0.
inline constexpr int kExitBadPatchDirectory = 2;
inline constexpr int kExitNoLauncherFolder = 7;

struct LauncherContext {
    platform::IRegistry& registry;
    // The folder of the launcher's own executable; throws when it cannot be determined.
    std::function<std::filesystem::path()> launcherFolder;
    // Monotonic: the one-second delay before the window appears must not
    // depend on processor time or on the wall clock being set.
    platform::IClock& clock;
    platform::ISleeper& sleeper;
    IProgramStarter& starter;
    ILauncherUi& ui;
    std::ostream& errors;
    std::string updateUrl; // the update host followed by kUpdatePath
    std::string publicKey;
};

class Launcher {
public:
    explicit Launcher(LauncherContext context) : context_(std::move(context)) {}

    // argv[0] stands for the launcher itself; every later argument goes on
    // unchanged. Returns the exit code.
    int LauncherMain(int argc, const char* const* argv);

    // True when no update is pending: pending means "Update" is a 32-bit
    // value (4 bytes) equal to 1.
    bool ReadUpdateRequest();
    // Sets "Update" to 0, only when it was read as pending.
    void ClearUpdateRequest();

private:
    // Runs the update; true when it finished. `untouched`: it failed before
    // any installed file was replaced.
    bool RunUpdate(const std::filesystem::path& folder, std::string& startupArguments, bool& untouched);

    LauncherContext context_;
    bool updateRequested_ = false;
};

} // namespace kvlauncher
