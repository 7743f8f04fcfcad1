/*
 * Supplies both ends of a programming test: ProgramBuilder fills a light program, Expected works
 * out the decoded contents to compare with the controller's memory, and EventLog keeps what the
 * programmer reported meanwhile. Expected uses the conversion functions of LightProgramBytes, so a
 * comparison does not test those conversions independently.
 */
#pragma once
// What the light programmer's tests share: a light program to fill, a
// recorder of the programmer's events, and what the controller should hold.

#include "app/light/LightProgram.h"
#include "app/light/programmer/KVLightProgrammer.h"
#include "app/light/programmer/LightProgramBytes.h"
#include "testkit/random/ScriptedRandom.h"
#include "testkit/sim/handlers/LightMemoryDecoder.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace testkit {

// Events as "Name" or "Name(a,b)", in the order raised; debug text apart.
struct EventLog {
    QStringList events;
    QString debugText;

    // The connections hold this log's address and last until the programmer is destroyed, so the
    // log must stay in place while signals can arrive. Calling this twice for one programmer
    // records each event twice.
    void Follow(app::KVLightProgrammer& p) {
        using P = app::KVLightProgrammer;
        // The inner lambda copies the name pointer, which stays valid because the names are string
        // literals.
        const auto plain = [this, &p](void (P::*signal)(), const char* name) {
            QObject::connect(&p, signal, [this, name] { events << name; });
        };
        plain(&P::Connected, "Connected");
        plain(&P::ConnectionFailed, "ConnectionFailed");
        plain(&P::ProgrammingComplete, "ProgrammingComplete");
        plain(&P::ProgrammingCanceled, "ProgrammingCanceled");
        plain(&P::ProgrammingFailed, "ProgrammingFailed");
        plain(&P::ProgressChanged, "ProgressChanged");
        QObject::connect(&p, &P::ProgrammingStarted, [this](int32_t u, int32_t l) {
            events << QStringLiteral("ProgrammingStarted(%1,%2)").arg(u).arg(l);
        });
        QObject::connect(&p, &P::ProgrammingFailedDueToCodeSpace, [this](int32_t u, int32_t l) {
            events << QStringLiteral("ProgrammingFailedDueToCodeSpace(%1,%2)").arg(u).arg(l);
        });
        QObject::connect(&p, &P::DebugPrint, [this](const QString& t) { debugText += t; });
    }
    // The events without the progress reports.
    QStringList Milestones() const {
        QStringList out;
        for (const QString& e : events)
            if (e != QLatin1String("ProgressChanged"))
                out << e;
        return out;
    }
    QString Last() const { return events.isEmpty() ? QString() : events.last(); }
};

// A light program and its tracks, filled by the tests.
struct ProgramBuilder {
    // Declared before program, which is constructed from it.
    testkit::ScriptedRandom random;
    app::LightProgram program{random};

    app::LightTrack& Track(int t) { return program.Track(t); }
    void Set(int channel, const char* name, int value) {
        program.SetData(channel, QString::fromLatin1(name), QString::number(value));
    }
    // XMitMin and XMitMax read these values back without a channel; the 1 only fills SetData's
    // channel parameter.
    void SetXMit(int low, int high) {
        program.SetData(1, QStringLiteral("XMit Min"), QString::number(low));
        program.SetData(1, QStringLiteral("XMit Max"), QString::number(high));
    }
    // n plain segments on track t (0.5 s at 40 %).
    void Fill(int t, int n) {
        for (int i = 0; i < n; ++i)
            Track(t).AddTrack(0.5, 40);
    }
};

// What the controller should hold for the program: type 1.1 plays a
// proportional segment at its average brightness, type 1.2 keeps it.
inline testkit::DecodedLightProgram Expected(const app::LightProgram& p, bool image) {
    using namespace app;
    using testkit::DecodedLightProgram;
    using namespace LightProgramBytes;
    // Channels and tracks count from 1 in the program and from 0 in the decoded arrays, hence the
    // "- 1" on each index.
    DecodedLightProgram d;
    for (int c = 1; c <= 6; ++c) {
        d.trip[c - 1] = PercentageByte(p.TripPoint(c));
        d.hysteresis[c - 1] = HysteresisByte(p.Hysteresis(c), p.TripPoint(c));
        // Inverted: a setting of 0 is expected as 1, any other as 0.
        d.noSignal[c - 1] = p.NoSignal(c) == 0 ? 1 : 0;
        d.turnOff[c - 1] = PercentageByte(p.TurnOffPoint(c));
    }
    for (int t = 1; t <= 12; ++t) {
        const LightTrack& track = p.Track(t);
        const int m = p.MaxCurrent(LightProgram::ChannelOf(t));
        auto& out = d.tracks[t - 1];
        // An empty track is still expected to hold one entry, dark for a time byte of 100, and
        // adds one block below.
        if (track.GetTrackCount() == 0)
            out.push_back({100, 0, 0, ""});
        for (int i = 1; i <= track.GetTrackCount(); ++i) {
            const LightSegment& s = track.GetTrack(i);
            const uint8_t time = TimeByte(s.time());
            // Scales a brightness by the channel's maximum current and holds the result to at most
            // 250.
            const auto level = [m](float b) { return std::min<uint8_t>(SegmentLevel(m, b), 250); };
            if (s.functionCode().isEmpty())
                out.push_back({time, level(s.brightness()), 0, ""});
            else if (image)
                out.push_back(
                    {time, level(s.brightness()), level(s.brightness2()), s.functionCode().toStdString()});
            else
                out.push_back({time, level((float(s.brightness()) + float(s.brightness2())) / 2.0f), 0, ""});
            // A segment with a function code takes two blocks when image is set. Two plain
            // segments and one with a code make 4 blocks with image and 3 without.
            d.blocks += image && !s.functionCode().isEmpty() ? 2 : 1;
        }
        d.blocks += track.GetTrackCount() == 0 ? 1 : 0;
    }
    // Without image both limits keep the defaults of DecodedLightProgram.
    if (image) {
        d.xmitMin = p.XMitMin();
        d.xmitMax = p.XMitMax();
    }
    return d;
}

} // namespace testkit
