// Any record lines read into light records and replayed into a program: a
// line either is refused or is applied whole (a damaged record changes
// nothing), every accepted record writes a line that reads back to the same
// line, and undoing everything leaves every track empty again with every
// value inside its limits.
//
// Input: lines separated by '\n', fields by '\t'; a line's first byte picks
// its record name from the light vocabulary (or takes the first field as the
// name when it picks none).
#include "app/core/base/IRandom.h"
#include "app/core/base/IUi.h"
#include "app/core/base/KVDebug.h"
#include "app/core/binding/KVLibBinding.h"
#include "app/core/documents/History.h"
#include "app/light/LightProgram.h"
#include "app/light/changes/KVLightHistoryLoader.h"

#include <cstdlib>

namespace {

// A name's position is the byte that picks it: a line starting with byte 0 is KVLightText, one
// with byte 8 KVLightTime, and 9 or above picks none. Reordering or inserting names changes what
// stored inputs mean.
const char* const kNames[] = {"KVLightText",        "KVLightTrackInsert",  "KVLightTrackInsert2",
                              "KVLightTrackRemove", "KVLightTrackRemove2", "KVLightBrightness",
                              "KVLightBrightness2", "KVLightFunction",     "KVLightTime"};

// Every question gets a fixed answer at once, since a fuzz run has nobody to close a dialog. A
// message box returns No whatever buttons it was given, and the prompts for a file, text or colour
// return nullopt. It holds no state, so one instance can serve all inputs.
class SilentUi final : public kvapp::IUi {
public:
    kvapp::MessageResult MessageBox(const QString&, const QString&, kvapp::MessageIcon, kvapp::MessageButtons,
                                    int) override {
        return kvapp::MessageResult::No;
    }
    std::optional<QString> OpenFileName(const kvapp::FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> SaveFileName(const kvapp::FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> InputBox(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<uint32_t> ChooseColor(uint32_t) override { return std::nullopt; }
    std::optional<uint32_t> ChooseColor(uint32_t, const QString&) override { return std::nullopt; }
    void SetBusyCursor(bool) override {}
    void Beep(kvapp::BeepKind) override {}
};

class CountingRandom final : public kvapp::IRandom {
public:
    // Counts up from 0 and reduces by the bound, so four calls with bound 3 give 0, 1, 2, 0. The
    // bound must not be 0, and the counter wraps round on overflow.
    uint32_t Below(uint32_t bound) override { return next_++ % bound; }

private:
    uint32_t next_ = 0;
};

// Aborts rather than asserts, so a broken rule still stops the run in builds that define NDEBUG.
void Check(bool condition) {
    if (!condition)
        std::abort();
}

void CheckLimits(const kvapp::LightProgram& program) {
    for (int32_t t = 1; t <= program.TrackCount(); ++t) {
        const kvapp::LightTrack& track = program.Track(t);
        for (int32_t i = 1; i <= track.GetTrackCount(); ++i) {
            const kvapp::LightSegment& s = track.GetTrack(i);
            Check(s.brightness() >= 0 && s.brightness() <= 100 && s.brightness2() >= 0 &&
                  s.brightness2() <= 100);
            Check(s.time() >= 0.01 && s.time() <= 2.5);
            // The evaluated value also takes in the trip point of the track's channel, so it gets
            // its own range check beside the two stored brightnesses.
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

// Each track starts with its segment count, so segments moving between tracks change the text. A
// track with one segment of 100, 0, code X and time 0.5 gives "1:100,0,X,0.500000;". Times are
// compared to six decimals only.
std::string Snapshot(const kvapp::LightProgram& program) {
    std::string text;
    for (int32_t t = 1; t <= program.TrackCount(); ++t) {
        const kvapp::LightTrack& track = program.Track(t);
        text += std::to_string(track.GetTrackCount()) + ":";
        for (int32_t i = 1; i <= track.GetTrackCount(); ++i) {
            const kvapp::LightSegment& s = track.GetTrack(i);
            text += std::to_string(s.brightness()) + "," + std::to_string(s.brightness2()) + "," +
                    s.functionCode().toStdString() + "," + std::to_string(s.time()) + ";";
        }
    }
    // Starts at 0, unlike the channel loop in CheckLimits, so what Data returns under index 0 is
    // compared too.
    for (int32_t c = 0; c <= program.ChannelCount(); ++c)
        for (const char* name : {"Light Color", "Max Current", "Trip Point", "No Signal", "XMit Min"})
            text += program.Data(c, QString::fromLatin1(name)).toStdString() + ";";
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SilentUi ui;
    static kvapp::KVLibBinding link; // never called: nothing is loaded or saved here
    // The random source, program and history are new for each input, so a failure doesn't depend
    // on earlier inputs. They are declared in order of use, and so the history is destroyed before
    // the program it points to.
    CountingRandom random;
    kvapp::LightProgram program(random);
    kvapp::History history(ui, link, &program);
    kvapp::KVLightHistoryLoader loader;

    // Latin-1 turns each byte into one character of the same value, so toLatin1 below gets the
    // picking byte back unchanged.
    const QString input =
        QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& line : input.split(QLatin1Char('\n'))) {
        if (line.isEmpty())
            continue;
        // Split returns at least one field even for a one-byte line, so takeFirst has something to
        // take. Byte 5 followed by "1\t2" gives KVLightBrightness with fields 1 and 2; byte 255
        // followed by "KVLightTime\t3" gives KVLightTime with field 3.
        QStringList fields = line.mid(1).split(QLatin1Char('\t'));
        const size_t pick = static_cast<unsigned char>(line[0].toLatin1());
        QString name = pick < std::size(kNames) ? QString::fromLatin1(kNames[pick]) : fields.takeFirst();
        kvapp::ChangePtr record = loader.Load(name);
        if (!record || !record->Deserialize(history, name, fields))
            continue;

        // The two written forms are compared with each other, not with the input, so a record may
        // write its fields differently from how it read them. The second record is only for this
        // comparison and is never recorded.
        QString written;
        QStringList writtenFields;
        record->Serialize(written, writtenFields);
        kvapp::ChangePtr again = loader.Load(written);
        Check(again && again->Deserialize(history, written, writtenFields));
        QString rewritten;
        QStringList rewrittenFields;
        again->Serialize(rewritten, rewrittenFields);
        Check(rewritten == written && rewrittenFields == writtenFields);

        const std::string before = Snapshot(program);
        // Only AbandonError counts as a refusal; any other exception escapes and ends the run as a
        // failure.
        try {
            history.Record(record);
        } catch (const kvapp::AbandonError&) {
            // Refused with its message: a damaged record changes nothing.
            Check(Snapshot(program) == before);
        }
        CheckLimits(program);
    }
    // The program began without segments, so undoing every accepted record has to bring each
    // track's count back to 0.
    while (history.CanUndo())
        history.Undo(true);
    for (int32_t t = 1; t <= program.TrackCount(); ++t)
        Check(program.Track(t).GetTrackCount() == 0);
    CheckLimits(program);
    return 0;
}
