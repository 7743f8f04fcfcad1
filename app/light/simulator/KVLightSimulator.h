#pragma once
// The behaviour model of a light controller for the on-screen simulator. For
// each channel it decides from the simulated stick and the channel's settings
// which of the channel's two tracks plays (or that the channel is off), keeps
// a play time that loops over the playing track and works out the channel's
// brightness from the segment under that time.
//
// It owns no timer: its owner calls Update once per animation frame, and the
// time between two calls comes from the injected clock. Per-channel members
// take channel 1..ChannelCount; other channels read as 0 and ignore writes.
// Every write of an equal value changes and raises nothing.

#include "app/core/base/values/KVRgbValue.h"
#include "app/core/link/KVFrameTimer.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class IClock;
}

namespace app {

class ILinkApi;
class LightProgram;
class LightTrack;

class KVLightSimulator : public QObject {
    Q_OBJECT
public:
    // What a channel plays.
    enum TrackState : int32_t { NotDecided = 0, TopTrack = 1, BottomTrack = 2, Off = 3 };

    KVLightSimulator(platform::IClock& clock, ILinkApi& link, QObject* parent = nullptr);
    ~KVLightSimulator() override;

    // Binds the model to the program's tracks: every channel setting back to
    // 0, every channel decided for the stick at 0 (its top track), the play
    // times at 0; then raises Ready. A null program is an assertion failure.
    void Initialize(LightProgram* tracks);
    // Advances every channel by the time since the last Update (or Reset),
    // times MotionMultiplier.
    void Update();
    // Restarts the frame timer and every channel's play time.
    void Reset();

    int32_t ChannelCount() const { return channelCount_; }
    LightProgram* TrackCollection() const { return tracks_; }

    int32_t brightness(int32_t channel) const;
    void SetBrightness(int32_t channel, int32_t value);
    // The channel's colour scaled by its brightness.
    KVRgbValue Colorization(int32_t channel) const;

    int32_t Hysteresis(int32_t channel) const { return Get(hysteresis_, channel); }
    void SetHysteresis(int32_t channel, int32_t value) { SetChannelValue(hysteresis_, channel, value); }
    // 0x00BBGGRR.
    int32_t LightColor(int32_t channel) const { return Get(lightColor_, channel); }
    // Raises LightColorChanged besides re-deciding the channel.
    void SetLightColor(int32_t channel, int32_t value);
    // 0 plays the top track at loss of signal, anything else the bottom track.
    int32_t NoSignalTrack(int32_t channel) const { return Get(noSignalTrack_, channel); }
    void SetNoSignalTrack(int32_t channel, int32_t value) { SetChannelValue(noSignalTrack_, channel, value); }
    int32_t TurnOffPoint(int32_t channel) const { return Get(turnOffPoint_, channel); }
    void SetTurnOffPoint(int32_t channel, int32_t value) { SetChannelValue(turnOffPoint_, channel, value); }
    int32_t TripPoint(int32_t channel) const { return Get(tripPoint_, channel); }
    void SetTripPoint(int32_t channel, int32_t value) { SetChannelValue(tripPoint_, channel, value); }

    bool SimulateHysteresis() const { return simulateHysteresis_; }
    void SetSimulateHysteresis(bool value);
    bool SimulateLossOfSignal() const { return simulateLossOfSignal_; }
    void SetSimulateLossOfSignal(bool value);
    int32_t Slider() const { return slider_; }
    void SetSlider(int32_t value);
    double MotionMultiplier() const { return motionMultiplier_; }
    void SetMotionMultiplier(double value) { motionMultiplier_ = value; }

    TrackState State(int32_t channel) const;
    // The playing track; nullptr when the channel is off or not decided.
    LightTrack* SelectedTrack(int32_t channel) const;
    double time(int32_t channel) const;
    // Sets the play time, looped over the playing track, and the brightness
    // of the segment under it.
    void SetTime(int32_t channel, double seconds);
    // The playing track's duration; 0 when nothing plays.
    double TimeLimit(int32_t channel) const;

signals:
    void BrightnessChanged(int32_t channel);
    void Ready();
    void SelectedTrackChanged(int32_t channel);
    // The channel's colour changed, so its light shows differently at the same brightness.
    void LightColorChanged(int32_t channel);

private:
    bool IsChannel(int32_t channel) const { return channel >= 1 && channel <= channelCount_; }
    int32_t Get(const std::vector<int32_t>& values, int32_t channel) const;
    // False when the channel does not exist or already had the value.
    bool SetChannelValue(std::vector<int32_t>& values, int32_t channel, int32_t value);
    void UpdateChannelState(int32_t channel);
    void UpdateAllChannelStates();
    TrackState Target(int32_t channel) const;
    bool MayLeave(int32_t channel) const;

    platform::IClock& clock_;
    ILinkApi& link_;
    LightProgram* tracks_ = nullptr;
    std::unique_ptr<KVFrameTimer> frameTimer_;
    int32_t channelCount_ = 0;
    // Indexed 0..channelCount_; index 0 carries no channel.
    std::vector<int32_t> brightness_ = {0};
    std::vector<int32_t> hysteresis_ = {0};
    std::vector<int32_t> lightColor_ = {0};
    std::vector<int32_t> noSignalTrack_ = {0};
    std::vector<int32_t> trackState_ = {0};
    std::vector<int32_t> turnOffPoint_ = {0};
    std::vector<int32_t> tripPoint_ = {0};
    std::vector<double> time_ = {0.0};
    bool simulateHysteresis_ = false;
    bool simulateLossOfSignal_ = false;
    int32_t slider_ = 0;
    double motionMultiplier_ = 1.0;
};

} // namespace app
