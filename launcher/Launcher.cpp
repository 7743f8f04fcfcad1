#include "launcher/Launcher.h"

#include "patcher/BuildSettings.h"

#include "launcher/CommandLine.h"
#include "patcher/LibraryInitialization.h"
#include "patcher/PatcherAsync.h"

#include <exception>
#include <ostream>
#include <vector>

namespace kvlauncher {
namespace {

namespace fs = std::filesystem;
using Mirava::Patcher::PatcherAsync;
using Mirava::Patcher::Win32::WindowBase;

constexpr uint32_t kShowWindowAfterMs = 1000;
constexpr uint32_t kLoopPauseMs = 2;

// The window's view of the update run.
class AsyncOwner final : public WindowBase::Owner {
public:
    explicit AsyncOwner(PatcherAsync& async) : async_(async) {}
    bool HasEvents() override { return async_.HasEvents(); }
    std::shared_ptr<Mirava::Patcher::Events::Event> PopEvent() override { return async_.PopEvent(); }
    void Continue() override { async_.Continue(); }
    std::string GetChangeLog() override { return async_.GetPatcher().GetChangeLog(); }

private:
    PatcherAsync& async_;
};

} // namespace

bool Launcher::ReadUpdateRequest() {
    std::optional<platform::RegistryValue> value = context_.registry.GetValue(kSettingsKey, kUpdateValue);
    updateRequested_ = value && value->type == platform::RegDword && value->data.size() == 4 &&
                       value->data == std::vector<uint8_t>{1, 0, 0, 0};
    return !updateRequested_;
}

void Launcher::ClearUpdateRequest() {
    if (!updateRequested_ || !context_.registry.KeyExists(kSettingsKey))
        return;
    context_.registry.SetValue(kSettingsKey, kUpdateValue, {platform::RegDword, {0, 0, 0, 0}});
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
    if (pending && context_.publicKey.empty()) {
        // Without a signing key nothing may be installed; the request stays for a build that has one,
        // and the program starts as it is.
        context_.errors << "No update signing key is configured: the pending update is not installed."
                        << std::endl;
        updateRequested_ = false;
    } else if (pending) {
        launch = RunUpdate(folder, startupArguments, untouched);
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

bool Launcher::RunUpdate(const fs::path& folder, std::string& startupArguments, bool& untouched) {
    untouched = true;
    try {
        Mirava::Patcher::BuildSettings::RequireSigningKey(context_.publicKey);
        Mirava::Patcher::LibraryGuard guard;
        PatcherAsync async;
        Mirava::Patcher::Patcher& patcher = async.GetPatcher();
        patcher.SetPublicKey(context_.publicKey.c_str());
        patcher.SetInstallationFolder(folder);
        patcher.Start(kProductName, context_.updateUrl);
        async.Start();

        bool launch = false;
        const uint32_t started = context_.clock.Milliseconds();
        AsyncOwner owner(async);
        std::unique_ptr<WindowBase> window = context_.ui.CreateUpdateWindow(owner);
        window->Create();
        bool shown = false;
        while (window->PumpMessages(launch) && !launch) {
            if (!shown && context_.clock.Milliseconds() - started >= kShowWindowAfterMs) {
                window->Show();
                shown = true;
            }
            context_.sleeper.Sleep(kLoopPauseMs);
        }
        window.reset();
        async.Join();
        startupArguments = patcher.GetStartupArguments();
        untouched = !patcher.FilesReplaced();
        return launch;
    } catch (const std::exception& e) {
        // An update that cannot even be set up ends like a failed one.
        context_.errors << e.what() << std::endl;
        return false;
    }
}

} // namespace kvlauncher
