// KVLink: installs a pending update, then starts the main program.

#include "launcher/Launcher.h"
#include "launcher/ProcessStarter.h"
#include "launcher/qt/QtLauncherUi.h"
#include "patcher/BuildSettings.h"
#include "platform/ProgramFolder.h"
#include "platform/RegistryStore.h"

#include <iostream>

int main(int argc, char** argv) {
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
