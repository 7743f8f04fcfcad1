/*
 * Keeps the channel settings beside the tracks and converts each setting between its stored number
 * and its text. Data and SetData first sort a name into its group: simulator names go to the
 * attached simulator settings, the transmitter range ignores the channel, and channel settings
 * need a valid one. SetData checks before it stores and signals last, so a refused value leaves
 * the program as it was. A channel's colour is also copied into both of its tracks, so the two
 * must be changed together.
 */
#include "app/light/LightProgram.h"

#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/values/KVMath.h"
#include "app/core/base/values/NumberReader.h"
#include "app/core/base/values/Rounding.h"
#include "app/light/ISimulatorSettings.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace app {

namespace {

const QLatin1String kMaxCurrent("Max Current");
const QLatin1String kLightColor("Light Color");
const QLatin1String kTurnOffPoint("Turn Off Point");
const QLatin1String kTripPoint("Trip Point");
const QLatin1String kNoSignal("No Signal");
const QLatin1String kHysteresis("Hysteresis");
const QLatin1String kXMitMin("XMit Min");
const QLatin1String kXMitMax("XMit Max");
const QLatin1String kSimPrefix("Sim ");
const QLatin1String kTop("Top");
const QLatin1String kBottom("Bottom");

bool IsSimulatorName(const QString& name) {
    return name.startsWith(kSimPrefix);
}

bool IsXMitName(const QString& name) {
    return name == kXMitMin || name == kXMitMax;
}

bool IsChannelSetting(const QString& name) {
    return name == kMaxCurrent || name == kLightColor || name == kTurnOffPoint || name == kTripPoint ||
           name == kNoSignal || name == kHysteresis;
}

// Hexadecimal digits only, with a value that fits in 32 bits.
std::optional<uint32_t> ReadHexColor(const QString& text) {
    // toUInt alone would also take a "0x" prefix, a sign or surrounding blanks, so "0xFF" is
    // refused here because of its x. The test against 0x80 comes first because isxdigit is
    // undefined for values beyond an unsigned char.
    const bool digitsOnly = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x80 && std::isxdigit(c.unicode());
    });
    bool ok = false;
    // Length is not limited, only the value: "00000000FF" gives 255, while "1FFFFFFFF" overflows
    // 32 bits and gives no colour.
    const uint32_t value = digitsOnly ? text.toUInt(&ok, 16) : 0;
    return ok ? std::optional<uint32_t>(value) : std::nullopt;
}

} // namespace

int32_t LightProgram::ReadSetting(QStringView text, Range range) {
    // Limiting comes before rounding and the cast, so a huge number cannot overflow int32_t. For
    // the range 10..250, "999" gives 250, "12.5" gives 12 and text without a number gives 10.
    const double value =
        KVMath::Clamp(NumberReader::ReadDouble(text, NumberReader::Blanks::Ignored), range.low, range.high);
    return static_cast<int32_t>(Rounding::Round(value));
}

LightProgram::LightProgram(IRandom& random, QObject* parent) : QObject(parent) {
    for (int32_t t = 1; t <= kTrackCount; ++t) {
        // The program is the QObject parent of its tracks and so deletes them; tracks_ only points
        // at them. Track 1 is a top track because OnStateOf(1) is false, and tracks 9 to 12, the
        // binary ones, are those of channels 5 and 6.
        auto* track = new LightTrack(random, !OnStateOf(t), this);
        track->SetBinary(t >= kFirstBinaryTrack);
        tracks_[static_cast<size_t>(t) - 1] = track;
    }
    // Must follow the loop, since resetting clears the tracks and sends them their colours through
    // tracks_.
    ResetToDefaults();
}

LightProgram::~LightProgram() = default;

LightTrack* LightProgram::Channel(int32_t channel, bool onState) const {
    if (!IsChannel(channel))
        return nullptr;
    // Channel 3 with onState false is track 2 * 3 - 1 = 5, stored at index 4.
    return tracks_[static_cast<size_t>(TrackOf(channel, onState)) - 1];
}

LightTrack& LightProgram::Track(int32_t track) const {
    KVDebug::Assert(track >= 1 && track <= kTrackCount);
    return *tracks_[static_cast<size_t>(track) - 1];
}

int32_t LightProgram::BlockCount() const {
    int32_t blocks = 0;
    // An empty track still counts as one block, so a program without segments costs 12.
    for (const LightTrack* track : tracks_)
        blocks += track->BlockCount();
    return blocks;
}

int32_t LightProgram::SegmentCount() const {
    int32_t segments = 0;
    for (const LightTrack* track : tracks_)
        segments += track->GetTrackCount();
    return segments;
}

const LightProgram::ChannelSettings& LightProgram::At(int32_t channel) const {
    KVDebug::Assert(IsChannel(channel));
    return channels_[static_cast<size_t>(channel) - 1];
}

QString LightProgram::Data(int32_t channel, const QString& propertyName) const {
    if (IsSimulatorName(propertyName))
        return simulator_ ? simulator_->Changes(channel, propertyName) : QString();
    if (propertyName == kXMitMin)
        return QString::number(xmitMin_);
    if (propertyName == kXMitMax)
        return QString::number(xmitMax_);
    // Keeps an unknown name or a bad channel from reaching At, which asserts the channel.
    if (!IsChannelSetting(propertyName) || !IsChannel(channel))
        return QString();
    const ChannelSettings& s = At(channel);
    // Written without leading zeros: 0x00FF00 becomes "FF00", which SetData reads back as the same
    // colour.
    if (propertyName == kLightColor)
        return QString::number(s.lightColor, 16).toUpper();
    if (propertyName == kNoSignal)
        return s.noSignal == 0 ? QString(kTop) : QString(kBottom);
    if (propertyName == kMaxCurrent)
        return QString::number(s.maxCurrent);
    if (propertyName == kTurnOffPoint)
        return QString::number(s.turnOffPoint);
    if (propertyName == kTripPoint)
        return QString::number(s.tripPoint);
    // Hysteresis is the one name left of the six that IsChannelSetting accepts. A name added there
    // needs its own branch above, or it would return this value.
    return QString::number(s.hysteresis);
}

// Numeric text is never refused, because ReadSetting brings it into range; a colour has no such
// fallback. Transmitter and unknown names pass with any channel.
bool LightProgram::IsValidData(int32_t channel, const QString& propertyName, const QString& value) {
    if (!IsChannelSetting(propertyName))
        return true;
    if (!IsChannel(channel))
        return false;
    return propertyName != kLightColor || ReadHexColor(value).has_value();
}

bool LightProgram::SetData(int32_t channel, const QString& propertyName, const QString& value) {
    // With no simulator settings attached the value is dropped, yet the call reports success.
    if (IsSimulatorName(propertyName))
        return simulator_ == nullptr || simulator_->SetChanges(channel, propertyName, value);
    if (!IsValidData(channel, propertyName, value))
        return false;
    if (IsXMitName(propertyName)) {
        (propertyName == kXMitMin ? xmitMin_ : xmitMax_) = ReadSetting(value, kXMitRange);
    } else if (IsChannelSetting(propertyName)) {
        ChannelSettings& s = channels_[static_cast<size_t>(channel) - 1];
        if (propertyName == kMaxCurrent)
            s.maxCurrent = ReadSetting(value, kMaxCurrentRange);
        else if (propertyName == kTurnOffPoint)
            s.turnOffPoint = ReadSetting(value, kPercentRange);
        else if (propertyName == kTripPoint)
            s.tripPoint = ReadSetting(value, kPercentRange);
        else if (propertyName == kHysteresis)
            s.hysteresis = ReadSetting(value, kPercentRange);
        else if (propertyName == kNoSignal)
            s.noSignal = value == kTop ? 0 : 1;
        else {
            // IsValidData has already parsed this text as a colour, so the optional holds a value
            // here.
            s.lightColor = *ReadHexColor(value);
            ApplyLightColor(channel);
        }
    } else {
        // Leaves before the signal, so listeners hear only of names that were stored.
        return true;
    }
    // Sent even when the stored value is the same as before, so a listener that writes settings
    // back must break the loop itself.
    emit SettingChanged(channel, propertyName);
    return true;
}

void LightProgram::ApplyLightColor(int32_t channel) {
    const uint32_t color = At(channel).lightColor;
    Channel(channel, false)->SetLightColor(color);
    Channel(channel, true)->SetLightColor(color);
}

void LightProgram::ResetToDefaults() {
    // The history has undone every record by now, so the tracks are empty;
    // they are emptied all the same, so that a new document is the empty
    // program whatever happened before.
    for (LightTrack* track : tracks_)
        track->Clear();
    for (int32_t c = 1; c <= kChannelCount; ++c) {
        // The defaults come from the member initialisers of ChannelSettings; the colour must then
        // be sent on, as the tracks still hold the old one.
        channels_[static_cast<size_t>(c) - 1] = ChannelSettings();
        ApplyLightColor(c);
    }
    xmitMin_ = kDefaultXMitMin;
    xmitMax_ = kDefaultXMitMax;
    stickPosition_ = kDefaultStickPosition;
    // Stands in for a SettingChanged per setting and comes last, when all the defaults are
    // readable. The attached simulator settings are not touched.
    emit SettingsReset();
}

} // namespace app
