#include "launcher/UpdateRun.h"

#include "launcher/LauncherNames.h"
#include "patcher/async/PatcherAsync.h"
#include "patcher/download/LibraryInitialization.h"
#include "patcher/engine/BuildSettings.h"
#include "patcher/install/PendingInstall.h"

#include <exception>
#include <ostream>

namespace launcher {
namespace {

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

UpdateOutcome UpdateRun::RunUpdate(const std::filesystem::path& folder, std::string& startupArguments) {
    if (context_.publicKey.empty()) {
        // Without a signing key nothing may be installed; the request stays for a build that has one,
        // and the program starts as it is.
        context_.errors << "No update signing key is configured: the pending update is not installed."
                        << std::endl;
        return UpdateOutcome::Skipped;
    }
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
        if (launch)
            return UpdateOutcome::Installed;
        return patcher.FilesReplaced() ? UpdateOutcome::Failed : UpdateOutcome::FailedUntouched;
    } catch (const std::exception& e) {
        // An update that cannot even be set up has replaced nothing, but an
        // install an earlier run left unfinished still keeps the program from starting.
        context_.errors << e.what() << std::endl;
        return Mirava::Patcher::PendingInstallExists(folder) ? UpdateOutcome::Failed
                                                             : UpdateOutcome::FailedUntouched;
    }
}

} // namespace launcher
