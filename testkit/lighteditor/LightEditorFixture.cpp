/*
 * Turns a light program into text, so that two states can be compared as strings. Snapshot walks
 * the tracks, then the channels, both numbered from 1, and ends with the XMit range.
 */
#include "testkit/lighteditor/LightEditorFixture.h"

#include <cstdlib>

namespace testkit {

std::string OutDir() {
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    const char* dir = std::getenv("KVLINK_OUT_DIR");
    return dir ? dir : "";
}

std::string Snapshot(const app::LightProgram& program) {
    QString text;
    for (int32_t t = 1; t <= program.TrackCount(); ++t) {
        const app::LightTrack& track = program.Track(t);
        text += QStringLiteral("track %1:").arg(t);
        for (int32_t i = 1; i <= track.GetTrackCount(); ++i) {
            const app::LightSegment& s = track.GetTrack(i);
            text += QStringLiteral(" [%1 %2 '%3' %4]")
                        .arg(s.brightness())
                        .arg(s.brightness2())
                        .arg(s.functionCode())
                        .arg(s.time(), 0, 'g', 17);
        }
        text += QLatin1Char('\n');
    }
    const char* names[] = {"Light Color", "Max Current", "Turn Off Point",
                           "Trip Point",  "Hysteresis",  "No Signal"};
    for (int32_t c = 1; c <= program.ChannelCount(); ++c) {
        text += QStringLiteral("channel %1:").arg(c);
        for (const char* name : names)
            text += QLatin1Char(' ') + program.Data(c, QString::fromLatin1(name));
        text += QStringLiteral(" colour of tracks %1 %2\n")
                    .arg(program.Channel(c, false)->LightColor())
                    .arg(program.Channel(c, true)->LightColor());
    }
    text += QStringLiteral("xmit %1..%2\n").arg(program.XMitMin()).arg(program.XMitMax());
    return text.toStdString();
}

} // namespace testkit
