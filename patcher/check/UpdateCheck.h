#pragma once
// One background update check for the main program: runs the patcher up to the
// point where the user must agree to download, downloads on request, and stops
// before installing, which is left to the launcher at the next start.

#include "patcher/async/PatcherAsync.h"
#include "patcher/download/LibraryInitialization.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace Mirava::Patcher {

class UpdateCheck {
public:
    // What PollState returns.
    enum Result : int32_t {
        Checking = 0,
        UpToDate = 1,
        UpdateAvailable = 2,
        Downloaded = 3,
        CheckFailed = 4
    };

    UpdateCheck() = default;
    // Waits for a running worker to stop after its current step.
    ~UpdateCheck() { async_.Join(); }
    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;

    PatcherAsync& Async() { return async_; }

    // Drains the events and returns the result so far.
    int32_t PollState();
    std::string GetChangeLog() const { return changeLog_; }
    std::string GetLastError() const { return lastError_; }
    // Goes on from the pause before downloading; does nothing before it or twice.
    void DownloadUpdate();

private:
    std::string changeLog_;
    std::string lastError_;
    bool downloadPending_ = false;
    LibraryGuard guard_; // set up before and torn down after the patcher
    PatcherAsync async_;
    int32_t result_ = Checking;
};

// Makes, configures and starts a check of the installation in `folder`.
std::shared_ptr<UpdateCheck> CreateUpdateCheck(const std::string& productName, const std::string& url,
                                               const std::string& key, const std::filesystem::path& folder);

} // namespace Mirava::Patcher
