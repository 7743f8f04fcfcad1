/*
 * Plays a light program in simulated time, choosing for each channel its top track, its bottom
 * track or darkness from the slider and the channel's settings. A changed input goes through
 * UpdateChannelState, which restarts the channel if its track changes. Update advances the clocks,
 * and SetTime turns a channel's time into brightness. Signals are emitted only when a value really
 * changes.
 */
#include "app/light/simulator/KVLightSimulator.h"

#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/values/KVMath.h"
#include "app/light/LightProgram.h"
#include "app/light/LightTrack.h"

namespace app {

KVLightSimulator::KVLightSimulator(platform::IClock& clock, ILinkApi& link, QObject* parent)
    : QObject(parent), clock_(clock), link_(link) {}

KVLightSimulator::~KVLightSimulator() = default;

// Clears the per-channel settings, so they have to be pushed after this call. The program is kept
// by pointer and must outlive its use here.
void KVLightSimulator::Initialize(LightProgram* tracks) {
    KVDebug::Assert(tracks != nullptr);
    channelCount_ = tracks->TrackCount() / 2;
    // Tracks come in pairs and channels count from 1, so slot 0 stays unused: 12 tracks make 6
    // channels and vectors of 7.
    const size_t n = static_cast<size_t>(channelCount_) + 1;
    for (auto* values : {&brightness_, &hysteresis_, &lightColor_, &noSignalTrack_, &trackState_,
                         &turnOffPoint_, &tripPoint_})
        values->assign(n, 0);
    time_.assign(n, 0.0);
    frameTimer_ = std::make_unique<KVFrameTimer>(clock_, link_);
    // Must be set before the states are updated, because a selected track is looked up through it.
    tracks_ = tracks;
    UpdateAllChannelStates();
    Reset();
    emit Ready();
}

void KVLightSimulator::Update() {
    if (!frameTimer_)
        return;
    frameTimer_->Update();
    const double step = frameTimer_->TimeStepInSeconds();
    for (int32_t c = 1; c <= channelCount_; ++c)
        SetTime(c, motionMultiplier_ * step + time_[c]);
}

void KVLightSimulator::Reset() {
    if (frameTimer_)
        frameTimer_->Reset();
    for (int32_t c = 1; c <= channelCount_; ++c)
        SetTime(c, 0.0);
}

int32_t KVLightSimulator::Get(const std::vector<int32_t>& values, int32_t channel) const {
    return IsChannel(channel) ? values[channel] : 0;
}

// Returns true only if the value was stored. The channel's state is updated first, so a track
// change is announced before the caller's own signal.
bool KVLightSimulator::SetChannelValue(std::vector<int32_t>& values, int32_t channel, int32_t value) {
    if (!IsChannel(channel) || values[channel] == value)
        return false;
    values[channel] = value;
    UpdateChannelState(channel);
    return true;
}

int32_t KVLightSimulator::brightness(int32_t channel) const {
    return Get(brightness_, channel);
}

// Brightness is a result, not an input to track selection, so it bypasses SetChannelValue and
// triggers no state update.
void KVLightSimulator::SetBrightness(int32_t channel, int32_t value) {
    if (!IsChannel(channel) || brightness_[channel] == value)
        return;
    brightness_[channel] = value;
    emit BrightnessChanged(channel);
}

void KVLightSimulator::SetLightColor(int32_t channel, int32_t value) {
    if (SetChannelValue(lightColor_, channel, value))
        emit LightColorChanged(channel);
}

KVRgbValue KVLightSimulator::Colorization(int32_t channel) const {
    KVRgbValue colour;
    colour.FromColor(static_cast<uint32_t>(LightColor(channel)));
    return colour.Attenuate(brightness(channel));
}

void KVLightSimulator::SetSimulateHysteresis(bool value) {
    if (simulateHysteresis_ == value)
        return;
    simulateHysteresis_ = value;
    UpdateAllChannelStates();
}

void KVLightSimulator::SetSimulateLossOfSignal(bool value) {
    if (simulateLossOfSignal_ == value)
        return;
    simulateLossOfSignal_ = value;
    UpdateAllChannelStates();
}

// Channels that stay on their track are not re-evaluated here; a brightness that depends on the
// slider follows at the next SetTime.
void KVLightSimulator::SetSlider(int32_t value) {
    if (slider_ == value)
        return;
    slider_ = value;
    UpdateAllChannelStates();
}

KVLightSimulator::TrackState KVLightSimulator::State(int32_t channel) const {
    return static_cast<TrackState>(Get(trackState_, channel));
}

// Channel 3, for example, owns tracks 5 and 6. A channel that is off has no track, which gives it
// a time limit of zero and no brightness.
LightTrack* KVLightSimulator::SelectedTrack(int32_t channel) const {
    switch (State(channel)) {
    case TopTrack:
        return &tracks_->Track(2 * channel - 1);
    case BottomTrack:
        return &tracks_->Track(2 * channel);
    default:
        return nullptr;
    }
}

double KVLightSimulator::time(int32_t channel) const {
    return IsChannel(channel) ? time_[channel] : 0.0;
}

double KVLightSimulator::TimeLimit(int32_t channel) const {
    const LightTrack* track = SelectedTrack(channel);
    return track != nullptr ? track->TimeLimit() : 0.0;
}

void KVLightSimulator::SetTime(int32_t channel, double seconds) {
    if (!IsChannel(channel))
        return;
    // Time wraps at the track's length, so 2.5 seconds in a 2-second track becomes 0.5. A limit of
    // zero must not reach the modulo and yields time zero.
    const double limit = TimeLimit(channel);
    // A negative step (a clock set back) restarts the track rather than
    // running it backwards.
    time_[channel] = limit > 0 ? KVMath::PositiveMod(std::max(seconds, 0.0), limit) : 0.0;

    int32_t b = 0;
    if (const LightTrack* track = SelectedTrack(channel)) {
        double sum = 0;
        // A time exactly at a segment's end belongs to the next segment.
        for (int32_t i = 1; i <= track->GetTrackCount(); ++i) {
            sum += track->GetTrack(i).time();
            // Evaluated before the end test, so the last segment's brightness stands if rounding
            // keeps the sum from passing the time. An empty track leaves zero.
            b = track->EvaluateBrightness(i, slider_, tripPoint_[channel]);
            if (sum > time_[channel])
                break;
        }
    }
    SetBrightness(channel, b);
}

// The state the inputs ask for, before hysteresis. Loss of signal overrides the slider, and
// turning off is tested before the trip point. With turn-off at 10 and trip at 50, a slider of 5
// means off, 30 bottom and 50 top.
KVLightSimulator::TrackState KVLightSimulator::Target(int32_t c) const {
    if (simulateLossOfSignal_)
        return noSignalTrack_[c] == 0 ? TopTrack : BottomTrack;
    if (slider_ < turnOffPoint_[c])
        return Off;
    return slider_ < tripPoint_[c] ? BottomTrack : TopTrack;
}

// Hysteresis widens the trip point into a band: with trip 50 and hysteresis 5, the top track is
// left below 45 and the bottom track at 55 or more, so values between keep the current one. The
// turn-off point has no such band.
bool KVLightSimulator::MayLeave(int32_t c) const {
    if (simulateLossOfSignal_)
        return true;
    const int32_t h = simulateHysteresis_ ? hysteresis_[c] : 0;
    // In 64 bits: settings are pushed as they are, and trip point plus
    // hysteresis must not wrap.
    const int64_t trip = tripPoint_[c];
    switch (trackState_[c]) {
    case TopTrack:
        return slider_ < trip - h;
    case BottomTrack:
        return slider_ >= trip + h || slider_ < turnOffPoint_[c];
    case Off:
        return slider_ >= turnOffPoint_[c];
    default:
        return true;
    }
}

// A switch needs both a different target and permission to leave the present state.
void KVLightSimulator::UpdateChannelState(int32_t c) {
    const TrackState target = Target(c);
    if (target == trackState_[c] || !MayLeave(c))
        return;
    trackState_[c] = target;
    // Cleared before the signal so that listeners find the new track at its start. SetTime follows
    // to compute the brightness, so they still see the old brightness at that moment.
    time_[c] = 0;
    emit SelectedTrackChanged(c);
    SetTime(c, 0.0);
}

void KVLightSimulator::UpdateAllChannelStates() {
    for (int32_t c = 1; c <= channelCount_; ++c)
        UpdateChannelState(c);
}

} // namespace app
