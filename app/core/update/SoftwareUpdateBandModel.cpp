#include "app/core/update/SoftwareUpdateBandModel.h"

#include "app/core/base/values/KVMath.h"
#include "app/core/binding/ILinkApi.h"
#include "app/core/settings/KVOptions.h"
#include "app/core/settings/KVRegistry.h"
#include "app/core/startup/Startup.h"
#include "platform/UpdateRequest.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

const QString kProductName = QStringLiteral("KVLink");
const QString kDetailsClosed = QStringLiteral("Details >>");
const QString kDetailsOpen = QStringLiteral("<< Details");

// The integer part of a height, safe against a float just below a whole twip.
int32_t WholeTwips(float height) {
    return static_cast<int32_t>(std::floor(height + 0.0001f));
}

} // namespace

SoftwareUpdateBandModel::SoftwareUpdateBandModel(ILinkApi& link, platform::IClock& clock,
                                                 platform::IRegistry& registry, Startup& startup,
                                                 QObject* parent)
    : QObject(parent), link_(link), registry_(registry), startup_(startup),
      softwareUpdateTimer_(clock, kPollIntervalMs), animationTimer_(clock, kAnimationIntervalMs),
      downloadHideTimer_(clock, kDownloadHideMs), frameTimer_(clock, link), detailsCaption_(kDetailsClosed) {
    if (KVOptions::AutopatchEnabled(registry_) && !startup_.IsInIDE()) {
        started_ = true;
        link_.UC_Begin();
        softwareUpdateTimer_.SetEnabled(true);
    }
}

SoftwareUpdateBandModel::~SoftwareUpdateBandModel() {
    // With automatic checks off the library was never asked for anything.
    if (started_)
        link_.UC_Reset();
}

int32_t SoftwareUpdateBandModel::DesiredTop() const {
    return -WholeTwips(currentHeight_);
}

int32_t SoftwareUpdateBandModel::DesiredHeight() const {
    return WholeTwips(reportedHeight_);
}

bool SoftwareUpdateBandModel::CheckForUpdate() {
    const int32_t result = link_.UC_GetState();
    if (result == Checking || result == lastResult_)
        return true;
    lastResult_ = result;
    switch (result) {
    case Failed:
        // A check that fails before anything was offered stays invisible.
        if (bandState_ != Nothing)
            SetBandState(Error);
        return false;
    case Available: {
        std::u16string log;
        link_.UC_GetChangeLog(log);
        changeLog_ = QString::fromStdU16String(log).left(kChangeLogLimit);
        emit Changed();
        SetBandState(Offer);
        return false;
    }
    case Downloaded:
        SetBandState(RestartOffered);
        return false;
    default: // up to date, or a result this band does not know: nothing to show
        return false;
    }
}

void SoftwareUpdateBandModel::PollUpdateCheck() {
    SetTimer(softwareUpdateTimer_, CheckForUpdate());
}

void SoftwareUpdateBandModel::SetBandState(int32_t state) {
    if (state == bandState_)
        return;
    if (state == RestartOffered && !MarkUpdateForInstallation()) {
        // A restart now would install nothing: say that the update failed.
        SetBandState(Error);
        return;
    }
    bandState_ = state;
    switch (state) {
    case Nothing:
    case HiddenWhileDownloading:
        SetShown(false);
        break;
    case Offer:
        message_ = QStringLiteral("A new version of ") + kProductName +
                   QStringLiteral(" is available. Would you like to download it?");
        yesNoVisible_ = true;
        restartVisible_ = false;
        SetShown(true);
        break;
    case Downloading:
        message_ = QStringLiteral("Downloading. Feel free to keep working - it will not affect the download "
                                  "process.");
        yesNoVisible_ = false;
        restartVisible_ = false;
        SetShown(true);
        break;
    case RestartOffered:
        message_ =
            kProductName + QStringLiteral(" must restart to install the update. Click Restart when you "
                                          "are ready.");
        yesNoVisible_ = false;
        restartVisible_ = true;
        SetShown(true);
        break;
    case Error:
        message_ = QStringLiteral("An error occured while updating.");
        yesNoVisible_ = false;
        restartVisible_ = false;
        SetShown(true);
        break;
    default: // kept, shows nothing
        break;
    }
    SetTimer(downloadHideTimer_, bandState_ == Downloading);
    emit Changed();
}

bool SoftwareUpdateBandModel::MarkUpdateForInstallation() {
    return platform::UpdateRequest(registry_).Mark();
}

void SoftwareUpdateBandModel::Yes() {
    link_.UC_DownloadUpdate();
    SetBandState(Downloading);
    // The result is still "available", as last seen, so polling resumes.
    PollUpdateCheck();
}

void SoftwareUpdateBandModel::No() {
    // Polling stays off: the check waits, unanswered, until the band goes.
    SetBandState(Nothing);
}

void SoftwareUpdateBandModel::Details() {
    const bool open = detailsCaption_ == kDetailsClosed;
    detailsCaption_ = open ? kDetailsOpen : kDetailsClosed;
    SetDetailsShown(open);
    emit Changed();
}

void SoftwareUpdateBandModel::Restart() {
    startup_.RestartProgram = QString::fromLatin1(kLauncher);
    startup_.RestartArguments.clear();
    emit UnloadRequested();
    // Still here: the window stayed open (the user kept a document open).
    startup_.RestartProgram.clear();
    startup_.RestartArguments.clear();
}

void SoftwareUpdateBandModel::SetShown(bool shown) {
    if (shown == shown_)
        return;
    shown_ = shown;
    UpdateDesiredHeight();
}

void SoftwareUpdateBandModel::SetDetailsShown(bool shown) {
    if (shown == detailsShown_)
        return;
    detailsShown_ = shown;
    UpdateDesiredHeight();
}

void SoftwareUpdateBandModel::UpdateDesiredHeight() {
    // A hidden band takes no room, even with its change log open: otherwise
    // its top, with the buttons, would stay in view.
    SetDesiredHeight(shown_ ? kMainRegionHeight + (detailsShown_ ? kDetailsRegionHeight : 0) : 0);
}

void SoftwareUpdateBandModel::SetDesiredHeight(int32_t height) {
    // Compared with the height the band moves to: while it shrinks it still
    // reports its old height, and a band shown again in that time must stop
    // and grow back instead of sliding away.
    if (static_cast<float>(height) == targetHeight_)
        return;
    targetHeight_ = static_cast<float>(height);
    AnimationStep();
}

void SoftwareUpdateBandModel::AnimationStep() {
    if (currentHeight_ == targetHeight_) {
        SetTimer(animationTimer_, false);
        reportedHeight_ = targetHeight_;
        return;
    }
    if (currentHeight_ < targetHeight_)
        reportedHeight_ = targetHeight_;
    if (animationTimer_.Enabled()) {
        frameTimer_.Update();
        Animate(frameTimer_.TimeStepInSeconds());
    } else {
        SetTimer(animationTimer_, true);
        frameTimer_.Reset();
    }
}

void SoftwareUpdateBandModel::Animate(float seconds) {
    const float delta = static_cast<float>(Twips::kPerPixel) * kPixelsPerSecond * seconds;
    if (currentHeight_ < targetHeight_)
        currentHeight_ = KVMath::Min(currentHeight_ + delta, targetHeight_);
    else
        currentHeight_ = KVMath::Max(currentHeight_ - delta, targetHeight_);
    emit MoveRequested();
}

void SoftwareUpdateBandModel::SetTimer(ClockTimer& timer, bool enabled) {
    if (timer.Enabled() == enabled)
        return;
    timer.SetEnabled(enabled);
    emit TimersChanged();
}

std::optional<int32_t> SoftwareUpdateBandModel::MillisecondsToNextTimer() const {
    std::optional<int32_t> next;
    for (const ClockTimer* timer : {&softwareUpdateTimer_, &animationTimer_, &downloadHideTimer_}) {
        const std::optional<int32_t> remaining = timer->Remaining();
        if (remaining && (!next || *remaining < *next))
            next = remaining;
    }
    return next;
}

void SoftwareUpdateBandModel::RunDueTimers() {
    if (softwareUpdateTimer_.TakeTick())
        PollUpdateCheck();
    if (animationTimer_.TakeTick())
        AnimationStep();
    if (downloadHideTimer_.TakeTick()) {
        // The download goes on; the band comes back with its result.
        if (bandState_ == Downloading)
            SetBandState(HiddenWhileDownloading);
        SetTimer(downloadHideTimer_, false);
    }
}

} // namespace app
