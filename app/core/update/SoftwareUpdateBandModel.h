#pragma once
// What the update band along the bottom of the main window shows and does,
// without widgets: it runs the library's background update check, polls it,
// offers a newer release with its change log, downloads it on request, marks
// it for installation ("Update" = 1 in the settings key) and asks the main
// window to close so that the launcher installs it. Its three timers and the
// sliding animation read the injected clock: the widget waits
// MillisecondsToNextTimer and then calls RunDueTimers.
//
// Heights are twips. The band slides up from the bottom edge at 100 pixels a
// second; it reports its full height at once when it grows and only at the
// end when it shrinks, so the editor above never overlaps it.

#include "app/core/base/system/ClockTimer.h"
#include "app/core/base/uiseam/Twips.h"
#include "app/core/link/KVFrameTimer.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

namespace platform {
class IClock;
class IRegistry;
} // namespace platform

namespace app {

class ILinkApi;
class Startup;

class SoftwareUpdateBandModel : public QObject {
    Q_OBJECT
public:
    // The results of the library's update check.
    enum CheckResult : int32_t { Checking = 0, UpToDate = 1, Available = 2, Downloaded = 3, Failed = -1 };
    // What the band shows.
    enum BandState : int32_t {
        Nothing = 0,
        Offer = 1,
        Downloading = 3,
        HiddenWhileDownloading = 4,
        RestartOffered = 5,
        Error = 6,
    };

    static constexpr int32_t kPollIntervalMs = 2000;
    static constexpr int32_t kAnimationIntervalMs = 5;
    static constexpr int32_t kDownloadHideMs = 15000;
    static constexpr int32_t kChangeLogLimit = 32000;
    static constexpr int32_t kMainRegionHeight = 34 * Twips::kPerPixel;
    static constexpr int32_t kDetailsRegionHeight = 160 * Twips::kPerPixel;
    static constexpr float kPixelsPerSecond = 100.0f;
    // The program the main window starts when it closes after Restart.
    static inline const char* kLauncher = "KVLink";

    // Starts the check when automatic checks are on (the "NoAutopatch"
    // setting) and the program runs outside a development environment.
    SoftwareUpdateBandModel(ILinkApi& link, platform::IClock& clock, platform::IRegistry& registry,
                            Startup& startup, QObject* parent = nullptr);
    // Releases the check, waiting for its worker.
    ~SoftwareUpdateBandModel() override;

    int32_t State() const { return bandState_; }
    int32_t LastResult() const { return lastResult_; }
    QString Message() const { return message_; }
    bool YesNoVisible() const { return yesNoVisible_; }
    bool RestartVisible() const { return restartVisible_; }
    QString DetailsCaption() const { return detailsCaption_; }
    QString ChangeLog() const { return changeLog_; }
    bool Shown() const { return shown_; }
    bool DetailsShown() const { return detailsShown_; }

    // Negative while the band shows: how far it has slid up.
    int32_t DesiredTop() const;
    // The height the main window reserves for the band.
    int32_t DesiredHeight() const;
    float CurrentHeight() const { return currentHeight_; }
    float TargetHeight() const { return targetHeight_; }
    // The change log shows once the band has slid above its main region.
    bool DetailsRegionVisible() const { return currentHeight_ > kMainRegionHeight; }

    // The buttons.
    void Yes();
    void No();
    void Details();
    void Restart();

    const ClockTimer& SoftwareUpdateTimer() const { return softwareUpdateTimer_; }
    const ClockTimer& AnimationTimer() const { return animationTimer_; }
    const ClockTimer& DownloadHideTimer() const { return downloadHideTimer_; }
    // Until the earliest running timer is due; nothing while all are stopped.
    std::optional<int32_t> MillisecondsToNextTimer() const;
    // Runs the handler of every timer that is due now.
    void RunDueTimers();

signals:
    // After every step of the slide: the main window re-arranges its controls.
    void MoveRequested();
    // Restart was clicked: the main window closes, which starts the launcher.
    void UnloadRequested();
    // Texts, buttons or the shown regions changed.
    void Changed();
    // A timer was started or stopped outside RunDueTimers.
    void TimersChanged();

private:
    bool CheckForUpdate();
    void PollUpdateCheck();
    void SetBandState(int32_t state);
    bool MarkUpdateForInstallation();
    void SetShown(bool shown);
    void SetDetailsShown(bool shown);
    void UpdateDesiredHeight();
    void SetDesiredHeight(int32_t height);
    void AnimationStep();
    void Animate(float seconds);
    void SetTimer(ClockTimer& timer, bool enabled);

    ILinkApi& link_;
    platform::IRegistry& registry_;
    Startup& startup_;
    ClockTimer softwareUpdateTimer_;
    ClockTimer animationTimer_;
    ClockTimer downloadHideTimer_;
    KVFrameTimer frameTimer_;

    int32_t bandState_ = Nothing;
    int32_t lastResult_ = Checking;
    bool shown_ = false;
    bool detailsShown_ = false;
    float currentHeight_ = 0;
    float targetHeight_ = 0;
    float reportedHeight_ = 0;
    QString message_;
    bool yesNoVisible_ = false;
    bool restartVisible_ = false;
    QString detailsCaption_;
    QString changeLog_;
    bool started_ = false;
};

} // namespace app
