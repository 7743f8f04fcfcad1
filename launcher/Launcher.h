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
#include "launcher/IUpdateRunner.h"
#include "launcher/LauncherNames.h"
#include "platform/UpdateRequest.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

namespace launcher {

// Exit codes besides 0.
inline constexpr int kExitBadPatchDirectory = 2;
inline constexpr int kExitNoLauncherFolder = 7;

struct LauncherContext {
    platform::IRegistry& registry;
    // The folder of the launcher's own executable; throws when it cannot be determined.
    std::function<std::filesystem::path()> launcherFolder;
    IProgramStarter& starter;
    ILauncherUi& ui;
    // Used only when an update is pending.
    IUpdateRunner& updater;
    std::ostream& errors;
};

class Launcher {
public:
    explicit Launcher(LauncherContext context) : context_(std::move(context)) {}

    // argv[0] stands for the launcher itself; every later argument goes on
    // unchanged. Returns the exit code.
    int LauncherMain(int argc, const char* const* argv);

    // True when no update is pending (see platform::UpdateRequest).
    bool ReadUpdateRequest();
    // Sets "Update" to 0, only when it was read as pending.
    void ClearUpdateRequest();

private:
    LauncherContext context_;
    bool updateRequested_ = false;
};

} // namespace launcher
