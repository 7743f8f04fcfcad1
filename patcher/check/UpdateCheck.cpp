/*
 * Turns the worker's queued events into one result that the owner polls. CreateUpdateCheck
 * configures the patcher, then starts a worker that pauses once it has announced downloading.
 * DownloadUpdate resumes it, but only after PollState has drained that announcement, because
 * draining is what sets downloadPending_.
 */
#include "patcher/check/UpdateCheck.h"

#include "patcher/engine/BuildSettings.h"

namespace Mirava::Patcher {

int32_t UpdateCheck::PollState() {
    // The newest state wins: StateCheckingFiles followed by StateDownloading in one drain returns
    // UpdateAvailable. Error events only store their text and leave result_ alone.
    while (async_.HasEvents()) {
        std::shared_ptr<Events::Event> event = async_.PopEvent();
        if (auto error = std::dynamic_pointer_cast<Events::ErrorEvent>(event)) {
            lastError_ = error->GetText();
        } else if (auto change = std::dynamic_pointer_cast<Events::StateChangeEvent>(event)) {
            switch (change->GetState()) {
            case StateCheckingFiles:
                // Written by the worker before it announced this state.
                changeLog_ = async_.GetPatcher().GetChangeLog();
                break;
            case StateDownloading:
                downloadPending_ = true;
                result_ = UpdateAvailable;
                break;
            case StateInstalling:
                result_ = Downloaded;
                break;
            case StateFinished:
                result_ = UpToDate;
                break;
            case StateFailed:
                result_ = CheckFailed;
                break;
            default:
                break;
            }
        }
    }
    return result_;
}

void UpdateCheck::DownloadUpdate() {
    if (!downloadPending_)
        return;
    async_.Continue();
    // Cleared only after Continue returns, so if starting the thread throws, the request can be
    // repeated.
    downloadPending_ = false;
}

std::shared_ptr<UpdateCheck> CreateUpdateCheck(const std::string& productName, const std::string& url,
                                               const std::string& key, const std::filesystem::path& folder) {
    BuildSettings::RequireSigningKey(key);
    auto check = std::make_shared<UpdateCheck>();
    Patcher& patcher = check->Async().GetPatcher();
    patcher.SetPublicKey(key.c_str());
    patcher.SetInstallationFolder(folder);
    patcher.Start(productName, url);
    // Must precede Start, or the worker could announce downloading and run on without pausing.
    check->Async().SetPauseBeforeDownload(true);
    check->Async().Start();
    return check;
}

} // namespace Mirava::Patcher
