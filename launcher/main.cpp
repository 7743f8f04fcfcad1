// KVLink: installs a pending update, then becomes the main program. Qt and
// the patcher live in the update module, loaded only when they are needed: a
// start with nothing pending goes straight on to the main program.

#include "launcher/Launcher.h"
#include "launcher/ProgramReplacer.h"
#include "launcher/UpdateModule.h"
#include "platform/ProgramFolder.h"
#include "platform/RegistryStore.h"

#include <csignal>
#include <iostream>

int main(int argc, char** argv) {
    // The launcher inherits the main program's standard error, which may be a pipe that closed when the
    // main program ended; a write there must fail, not kill the launcher in the middle of an install.
    std::signal(SIGPIPE, SIG_IGN);
    platform::RegistryStore registry(platform::RegistryStore::DefaultPath());
    launcher::ProgramReplacer starter;
    auto launcherFolder = [] { return platform::ProgramFolder(); };
    launcher::UpdateModule module(launcherFolder, argc > 0 && argv[0] != nullptr ? argv[0] : "KVLink",
                                  std::cerr);
    launcher::Launcher launcher({
        .registry = registry,
        .launcherFolder = launcherFolder,
        .starter = starter,
        .ui = module,
        .updater = module,
        .errors = std::cerr,
    });
    return launcher.LauncherMain(argc, argv);
}
