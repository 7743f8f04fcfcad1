/*
 * Reads and writes settings as text by name and index; both directions run IndexFits first, so
 * neither array is reached with an index outside it.
 */
#include "app/editors/relay/KVRelaySettings.h"

#include "app/core/base/values/NumberReader.h"

namespace app {

bool KVRelaySettings::IndexFits(const QString& name, int32_t index) {
    if (name == kIndicator)
        return index >= 0 && index < static_cast<int32_t>(std::tuple_size_v<decltype(indicatorOn)>);
    if (name == kRelay)
        return index >= 0 && index < static_cast<int32_t>(std::tuple_size_v<decltype(relayOn)>);
    // Single-valued settings accept any index. Unknown names pass here too, and are turned away at
    // the end of the name checks in Data and SetData.
    return true;
}

QString KVRelaySettings::Data(int32_t index, const QString& name) const {
    if (!IndexFits(name, index))
        return QString();
    if (name == kTripPoint)
        return QString::number(tripPoint);
    if (name == kHysteresis)
        return QString::number(hysteresis);
    if (name == kIndicator)
        return OnText(indicatorOn[static_cast<size_t>(index)]);
    if (name == kRelay)
        return OnText(relayOn[static_cast<size_t>(index)]);
    return QString();
}

// Numbers are stored as read, without a range check, and any text other than exactly "ON" switches
// a relay or LED off.
bool KVRelaySettings::SetData(int32_t index, const QString& name, const QString& text) {
    if (!IndexFits(name, index))
        return false;
    if (name == kTripPoint)
        tripPoint = NumberReader::ReadInt32(text);
    else if (name == kHysteresis)
        hysteresis = NumberReader::ReadInt32(text);
    else if (name == kIndicator)
        indicatorOn[static_cast<size_t>(index)] = text == kOn;
    else if (name == kRelay)
        relayOn[static_cast<size_t>(index)] = text == kOn;
    else
        return false;
    return true;
}

} // namespace app
