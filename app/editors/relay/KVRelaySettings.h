#pragma once
// The settings of a relay switch, and their text form by setting name and
// index, the way the editor's change records and documents address them.

#include <QString>

#include <array>
#include <cstdint>

namespace app {

struct KVRelaySettings {
    static inline const QString kTripPoint = QStringLiteral("Trip Point");
    static inline const QString kHysteresis = QStringLiteral("Hysteresis");
    static inline const QString kIndicator = QStringLiteral("Indicator");
    static inline const QString kRelay = QStringLiteral("Relay");
    // The text of a relay or LED that is on; off is the empty text.
    static inline const QString kOn = QStringLiteral("ON");

    // Indices of relayOn and indicatorOn.
    static constexpr int32_t kAbove = 0;
    static constexpr int32_t kBelow = 1;
    static constexpr int32_t kLossOfSignal = 2;

    // Percent of the signal range, 0..100 (a hand-made document may hold others).
    int32_t tripPoint = 50;
    // Half-width of the band around the trip point, percent.
    int32_t hysteresis = 0;
    std::array<bool, 3> relayOn{true, false, false};
    std::array<bool, 2> indicatorOn{true, false};

    // "ON" or the empty text.
    static QString OnText(bool on) { return on ? kOn : QString(); }

    // The text form of a setting; the empty text for any other name or an
    // index outside the setting's range.
    QString Data(int32_t index, const QString& name) const;
    // Stores a setting from its text form; false (and nothing changed) for
    // any other name or an index outside the setting's range.
    bool SetData(int32_t index, const QString& name, const QString& text);
    // False only for a known setting with an index outside its range.
    static bool IndexFits(const QString& name, int32_t index);

    bool operator==(const KVRelaySettings&) const = default;
};

} // namespace app
