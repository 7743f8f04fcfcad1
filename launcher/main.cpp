// KVLink: installs a pending update, then starts the main program.

#include "launcher/Launcher.h"
#include "launcher/ProcessStarter.h"
#include "launcher/qt/QtLauncherUi.h"
#include "patcher/BuildSettings.h"
#include "platform/ProgramFolder.h"
#include "platform/RegistryStore.h"

#include <csignal>
#include <iostream>

int main(int argc, char** argv) {
    // The launcher inherits the main program's standard error, which may be a pipe that closed when the
    // main program ended; a write there must fail, not kill the launcher in the middle of an install.
    std::signal(SIGPIPE, SIG_IGN);
    namespace BuildSettings = Mirava::Patcher::BuildSettings;
    platform::RegistryStore registry(platform::RegistryStore::DefaultPath());
    platform::SteadyClock clock;
    platform::ThreadSleeper sleeper;
    kvlauncher::ProcessStarter starter;
    kvlauncher::QtLauncherUi ui(argc, argv);
    kvlauncher::Launcher launcher({
        .registry = registry,
        .launcherFolder = [] { return platform::ProgramFolder(); },
        .clock = clock,
        .sleeper = sleeper,
        .starter = starter,
        .ui = ui,
        .errors = std::cerr,
        .updateUrl = BuildSettings::EffectiveUpdateHost() + kvlauncher::kUpdatePath,
        .publicKey = BuildSettings::EffectiveUpdatePublicKey(),
    });
    return launcher.LauncherMain(argc, argv);
}
