#pragma once
// A light program: six channels, each with a top track and a bottom track of
// segments, the channel settings, the transmitter range, and the simulated
// stick position that the editor keeps beside them. Settings are read and
// written by name as text (Data), which is how the change records and the
// simulator view change them.
//
// Tracks are numbered 1..12: track t belongs to channel (t + 1) / 2, odd
// tracks are top tracks, even ones bottom tracks; (channel, onState) names
// the bottom track when onState is true. Tracks 9..12 are binary.

#include "app/light/LightTrack.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>

namespace app {

class IRandom;
class ISimulatorSettings;

class LightProgram : public QObject {
    Q_OBJECT
public:
    static constexpr int32_t kChannelCount = 6;
    static constexpr int32_t kTrackCount = 2 * kChannelCount;
    static constexpr int32_t kFirstBinaryTrack = 9;
    // The most blocks a controller holds.
    static constexpr int32_t kBlockLimit = 106;
    // The most segments a program may hold, over all its tracks: far above
    // what fits kBlockLimit, and low enough that a hostile document cannot
    // make the editor build its views until memory runs out.
    static constexpr int32_t kSegmentLimit = 10000;

    struct Range {
        int32_t low;
        int32_t high;
    };
    static constexpr Range kMaxCurrentRange{10, 250};
    static constexpr Range kPercentRange{0, 100};
    static constexpr Range kXMitRange{800, 2200};
    static constexpr uint32_t kDefaultLightColor = 0xFFFFFF;
    static constexpr int32_t kDefaultMaxCurrent = 100;
    static constexpr int32_t kDefaultTurnOffPoint = 0;
    static constexpr int32_t kDefaultTripPoint = 50;
    static constexpr int32_t kDefaultHysteresis = 2;
    static constexpr int32_t kDefaultNoSignal = 0;
    static constexpr int32_t kDefaultXMitMin = 1200;
    static constexpr int32_t kDefaultXMitMax = 1800;
    static constexpr int32_t kDefaultStickPosition = 50;

    // The transmitter range starts at its defaults, every channel at its
    // default settings, the stick at 50.
    explicit LightProgram(IRandom& random, QObject* parent = nullptr);
    ~LightProgram() override;

    static int32_t TrackOf(int32_t channel, bool onState) { return 2 * channel - (onState ? 0 : 1); }
    static int32_t ChannelOf(int32_t track) { return (track + 1) / 2; }
    static bool OnStateOf(int32_t track) { return track % 2 == 0; }
    static bool IsChannel(int32_t channel) { return channel >= 1 && channel <= kChannelCount; }

    int32_t ChannelCount() const { return kChannelCount; }
    int32_t TrackCount() const { return kTrackCount; }
    // The channel's top or bottom track; nullptr for a channel outside 1..6.
    LightTrack* Channel(int32_t channel, bool onState) const;
    // track in 1..12.
    LightTrack& Track(int32_t track) const;
    // All tracks' costs: what programming checks against kBlockLimit.
    int32_t BlockCount() const;
    // The segments of all tracks, held to kSegmentLimit by the change records.
    int32_t SegmentCount() const;

    // Settings of channel 1..6.
    uint32_t LightColor(int32_t channel) const { return At(channel).lightColor; }
    int32_t MaxCurrent(int32_t channel) const { return At(channel).maxCurrent; }
    int32_t TurnOffPoint(int32_t channel) const { return At(channel).turnOffPoint; }
    int32_t TripPoint(int32_t channel) const { return At(channel).tripPoint; }
    int32_t Hysteresis(int32_t channel) const { return At(channel).hysteresis; }
    // 0 plays the top track when the signal is lost, 1 the bottom track.
    int32_t NoSignal(int32_t channel) const { return At(channel).noSignal; }
    // Kept unordered; programming orders them.
    int32_t XMitMin() const { return xmitMin_; }
    int32_t XMitMax() const { return xmitMax_; }

    // Editor state, not part of the document.
    int32_t StickPosition() const { return stickPosition_; }
    void SetStickPosition(int32_t position) { stickPosition_ = position; }

    // Text form of a setting by name ("Max Current", "Light Color", ...); the
    // transmitter range ignores channel; names beginning "Sim " go to the
    // simulator settings. Empty for other names and for a channel outside 1..6.
    QString Data(int32_t channel, const QString& propertyName) const;
    // Stores a setting from its text: numbers are read from the text's start,
    // limited to the setting's range and rounded (halves to even); a colour is
    // hexadecimal; "No Signal" is the top track only for exactly "Top".
    // Unknown names change nothing. False, changing nothing, when the value
    // cannot be stored (see IsValidData) or the simulator settings refuse it.
    bool SetData(int32_t channel, const QString& propertyName, const QString& value);
    // Whether SetData can store value under that name and channel: a channel
    // setting needs a channel in 1..6, a colour 1 to 8 significant hexadecimal
    // digits. Names beginning "Sim " are left to the simulator settings.
    static bool IsValidData(int32_t channel, const QString& propertyName, const QString& value);
    // How SetData reads a numeric setting, and what a settings box records:
    // the leading number with blanks ignored (0 when there is none), held to range, rounded
    // halves to even.
    static int32_t ReadSetting(QStringView text, Range range);

    // The simulator's document settings that Data forwards to; the light
    // document attaches its own for its whole life. nullptr detaches them.
    void SetSimulatorSettings(ISimulatorSettings* settings) { simulator_ = settings; }

    // The empty program: no segments, every channel and the transmitter range
    // at their defaults, the stick at 50.
    void ResetToDefaults();

signals:
    // After SetData stored a channel setting or the transmitter range (channel as given).
    void SettingChanged(int32_t channel, const QString& propertyName);
    void SettingsReset();

private:
    struct ChannelSettings {
        uint32_t lightColor = kDefaultLightColor;
        int32_t maxCurrent = kDefaultMaxCurrent;
        int32_t turnOffPoint = kDefaultTurnOffPoint;
        int32_t tripPoint = kDefaultTripPoint;
        int32_t hysteresis = kDefaultHysteresis;
        int32_t noSignal = kDefaultNoSignal;
    };

    const ChannelSettings& At(int32_t channel) const;
    void ApplyLightColor(int32_t channel);

    std::array<ChannelSettings, kChannelCount> channels_;
    std::array<LightTrack*, kTrackCount> tracks_{};
    int32_t xmitMin_ = kDefaultXMitMin;
    int32_t xmitMax_ = kDefaultXMitMax;
    int32_t stickPosition_ = kDefaultStickPosition;
    ISimulatorSettings* simulator_ = nullptr;
};

} // namespace app
