// KVLink: installs a pending update, then starts the main program.

#include "launcher/Launcher.h"
#include "launcher/ProcessStarter.h"
#include "launcher/qt/QtLauncherUi.h"
#include "patcher/BuildSettings.h"
#include "platform/ProgramFolder.h"
#include "platform/RegistryStore.h"

#include <cstdlib>
#include <iostream>

namespace {

// The build's update host and key; the environment may name others so that
// tests and staging servers can run the real launcher against their own server
// (the same variables the library's update check reads).
std::string Setting(const char* variable, std::string_view built) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' ? std::string(value) : std::string(built);
}

} // namespace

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
        .updateUrl = Setting("KVLINK_UPDATE_HOST", BuildSettings::UpdateHost()) + kvlauncher::kUpdatePath,
        .publicKey = Setting("KVLINK_UPDATE_PUBLIC_KEY", BuildSettings::UpdatePublicKey()),
    });
    return launcher.LauncherMain(argc, argv);
}
