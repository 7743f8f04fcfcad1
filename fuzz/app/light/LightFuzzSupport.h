#pragma once
// What the light fuzz targets share beside the record reading of every
// record target: the light vocabulary, a predictable source of chance, and
// checks of a program's state.
#include "app/core/base/system/IRandom.h"
#include "app/light/LightProgram.h"
#include "fuzz/RecordLines.h"

#include <cstdlib>
#include <string>

namespace lightfuzz {

// The light document's record names, which an input's first byte of a line picks from.
inline const char* const kRecordNames[] = {"KVLightText",        "KVLightTrackInsert",  "KVLightTrackInsert2",
                                           "KVLightTrackRemove", "KVLightTrackRemove2", "KVLightBrightness",
                                           "KVLightBrightness2", "KVLightFunction",     "KVLightTime"};

using fuzzsupport::Check;
using fuzzsupport::SilentUi;

class CountingRandom final : public app::IRandom {
public:
    uint32_t Below(uint32_t bound) override { return next_++ % bound; }

private:
    uint32_t next_ = 0;
};

// Every segment, setting and evaluated brightness within its range, and the
// program within its segment limit.
inline void CheckLimits(const app::LightProgram& program) {
    Check(program.SegmentCount() <= app::LightProgram::kSegmentLimit);
    for (int32_t t = 1; t <= program.TrackCount(); ++t) {
        const app::LightTrack& track = program.Track(t);
        for (int32_t i = 1; i <= track.GetTrackCount(); ++i) {
            const app::LightSegment& s = track.GetTrack(i);
            Check(s.brightness() >= 0 && s.brightness() <= 100 && s.brightness2() >= 0 &&
                  s.brightness2() <= 100);
            Check(s.time() >= 0.01 && s.time() <= 2.5);
            const int32_t b = track.EvaluateBrightness(i, 50, program.TripPoint(program.ChannelOf(t)));
            Check(b >= 0 && b <= 100);
        }
    }
    for (int32_t c = 1; c <= program.ChannelCount(); ++c) {
        Check(program.MaxCurrent(c) >= 10 && program.MaxCurrent(c) <= 250);
        Check(program.TripPoint(c) >= 0 && program.TripPoint(c) <= 100);
    }
    Check(program.XMitMin() >= 800 && program.XMitMax() <= 2200);
}

// Every segment and the main settings, for comparing states.
inline std::string Snapshot(const app::LightProgram& program) {
    std::string text;
    for (int32_t t = 1; t <= program.TrackCount(); ++t) {
        const app::LightTrack& track = program.Track(t);
        text += std::to_string(track.GetTrackCount()) + ":";
        for (int32_t i = 1; i <= track.GetTrackCount(); ++i) {
            const app::LightSegment& s = track.GetTrack(i);
            text += std::to_string(s.brightness()) + "," + std::to_string(s.brightness2()) + "," +
                    s.functionCode().toStdString() + "," + std::to_string(s.time()) + ";";
        }
    }
    for (int32_t c = 0; c <= program.ChannelCount(); ++c)
        for (const char* name : {"Light Color", "Max Current", "Trip Point", "No Signal", "XMit Min"})
            text += program.Data(c, QString::fromLatin1(name)).toStdString() + ";";
    return text;
}

} // namespace lightfuzz
