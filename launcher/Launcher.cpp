#include "launcher/Launcher.h"

#include "launcher/CommandLine.h"

#include <exception>
#include <ostream>
#include <vector>

namespace launcher {

namespace fs = std::filesystem;

bool Launcher::ReadUpdateRequest() {
    updateRequested_ = platform::UpdateRequest(context_.registry).IsPending();
    return !updateRequested_;
}

void Launcher::ClearUpdateRequest() {
    if (updateRequested_)
        platform::UpdateRequest(context_.registry).Clear();
}

int Launcher::LauncherMain(int argc, const char* const* argv) {
    const bool pending = !ReadUpdateRequest();

    fs::path folder;
    try {
        folder = context_.launcherFolder();
    } catch (const std::exception& e) {
        context_.errors << e.what() << std::endl;
        return kExitNoLauncherFolder;
    }
    std::error_code error;
    fs::current_path(folder, error);
    if (error) {
        context_.errors << "Bad patch directory." << std::endl;
        return kExitBadPatchDirectory;
    }

    bool launch = true;
    bool untouched = false;
    std::string startupArguments;
    if (pending) {
        UpdateOutcome outcome = context_.updater.RunUpdate(folder, startupArguments);
        launch = outcome == UpdateOutcome::Installed || outcome == UpdateOutcome::Skipped;
        untouched = outcome == UpdateOutcome::FailedUntouched;
        if (outcome == UpdateOutcome::Skipped)
            updateRequested_ = false; // the request stays for a build that may install it
    }
    // A failed or abandoned update leaves "Update" set, so the next start
    // tries again and reuses every download that already matches. One that
    // failed before replacing anything left the installation whole, so the
    // program starts as it is; after a partial install nothing starts.
    if (!launch && !untouched)
        return 0;

    if (launch)
        ClearUpdateRequest();
    std::vector<std::string> arguments = SplitCommandLine(startupArguments);
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    std::string text = startupArguments;
    AppendForwardedArguments(text, argc, argv);
    std::string commandLine = kMainProgram;
    if (!text.empty())
        commandLine += " " + text;
    if (!context_.starter.StartProgram((folder / kMainProgram).string(), arguments))
        context_.ui.ShowError("Couldn't run the program.\n\nCommand Line:\n" + commandLine);
    return 0;
}

} // namespace launcher
