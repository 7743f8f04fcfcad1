// Every light document the editor writes opens again: generated edit
// sequences (adds, inserts, deletes, cuts, pastes of whole tracks that grow
// past a thousand segments in one record, value and settings edits, undo and
// redo, and edits beyond the segment limit, which are refused) are saved,
// reopened and saved again through real files. The reopened document holds
// the same program at every position of its history, and the second file is
// the first byte for byte. The seeds are fixed, so a failure repeats.

#include "testkit/lighteditor/LightEditorFixture.h"

#include "testkit/files/TempFolder.h"

#include "app/core/base/debug/KVDebug.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace app;

namespace {

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Drives one document with random edits as the editor's commands make them.
class EditScript {
public:
    EditScript(testkit::LightEditor& editor, uint32_t seed) : e_(editor), random_(seed) {}

    void Run(int steps) {
        for (int i = 0; i < steps; ++i) {
            try {
                Step();
            } catch (const AbandonError&) {
                // An edit past the segment limit is refused and changes nothing.
                ++refused;
            }
        }
    }

    int refused = 0;
    int largestRecord = 0;

private:
    int32_t Below(int32_t n) { return static_cast<int32_t>(random_() % static_cast<uint32_t>(n)); }
    int32_t Between(int32_t low, int32_t high) { return low + Below(high - low + 1); }
    LightTrack& Track(int32_t t) { return e_.program.Track(t); }

    // A random run of segment indices of track t (ascending), at least one.
    std::vector<int32_t> Indices(int32_t t) {
        const int32_t count = Track(t).GetTrackCount();
        const int32_t first = Between(1, count);
        const int32_t last = Below(8) == 0 ? count : Between(first, std::min(count, first + 4));
        std::vector<int32_t> indices;
        for (int32_t i = first; i <= last; ++i)
            indices.push_back(i);
        return indices;
    }

    void Step() {
        LightDocument& d = e_.document;
        // Most edits go to the first two tracks, so that they grow long.
        const int32_t t = Below(2) == 0 ? Between(1, 2) : Between(1, LightProgram::kTrackCount);
        const int32_t count = Track(t).GetTrackCount();
        const bool binary = Track(t).Binary();
        switch (Below(12)) {
        case 0:
        case 1:
            d.AddSegment(t, count == 0 ? 0 : Between(0, count), Below(2) == 0);
            return;
        case 2:
            if (count > 0) {
                const std::vector<int32_t> indices = Indices(t);
                largestRecord = std::max(largestRecord, static_cast<int32_t>(indices.size()));
                Below(2) == 0 ? d.DeleteSegments(t, indices) : d.Cut(t, indices);
            }
            return;
        case 3:
        case 4: {
            // A whole track onto the clipboard and pasted: tracks double until the limit refuses it.
            if (count == 0)
                return;
            std::vector<int32_t> all(static_cast<size_t>(count));
            for (int32_t i = 0; i < count; ++i)
                all[static_cast<size_t>(i)] = i + 1;
            d.Copy(t, all);
            const int32_t target = Below(4) != 0 ? t : Between(1, LightProgram::kTrackCount);
            if (d.CanPaste(target)) {
                largestRecord = std::max(largestRecord, count);
                d.Paste(target, Between(1, Track(target).GetTrackCount() + 1));
            }
            return;
        }
        case 5:
            if (count > 0)
                d.RecordBrightness(t, Between(1, count), Between(-10, 110), false);
            return;
        case 6:
            // The second brightness only on segments with a function, as the
            // editor offers it; a plain segment's is not stored.
            if (count > 0) {
                const int32_t i = Between(1, count);
                if (!Track(t).GetTrack(i).functionCode().isEmpty())
                    d.RecordBrightness(t, i, Between(0, 100), true);
            }
            return;
        case 7:
            if (count > 0 && !binary) {
                const int32_t i = Between(1, count);
                const QString code = QStringList{"", "P", "PT"}[Below(3)];
                if (code.isEmpty() && Track(t).GetTrack(i).brightness2() != 0)
                    d.RecordBrightness(t, i, 0, true);
                d.RecordFunction(t, i, code);
            }
            return;
        case 8:
            if (count > 0)
                d.RecordTime(t, Between(1, count), Between(0, 300) / 100.0 + 0.003);
            return;
        case 9: {
            const int32_t channel = Between(1, LightProgram::kChannelCount);
            switch (Below(5)) {
            case 0:
                d.EnterSetting(channel, "Max Current", QString::number(Between(0, 300)),
                               LightProgram::kMaxCurrentRange);
                return;
            case 1:
                d.EnterSetting(0, Below(2) ? "XMit Min" : "XMit Max", QString::number(Between(700, 2300)),
                               LightProgram::kXMitRange);
                return;
            case 2:
                d.ChooseLightColor(channel, static_cast<uint32_t>(random_() & 0xFFFFFF));
                return;
            case 3:
                d.ChooseNoSignal(channel, Below(2) == 0);
                return;
            default:
                d.CommitTripPoint(channel, Between(0, 100));
                return;
            }
        }
        case 10:
            for (int32_t n = Between(1, 4); n > 0 && e_.history.CanUndo(); --n)
                e_.history.Undo(false);
            return;
        default:
            for (int32_t n = Between(1, 3); n > 0 && e_.history.CanRedo(); --n)
                e_.history.Redo(false);
            return;
        }
    }

    testkit::LightEditor& e_;
    std::mt19937 random_;
};

// Every segment and setting of the two programs alike (cheaper than
// comparing snapshots at each of many positions).
bool SamePrograms(const LightProgram& a, const LightProgram& b) {
    for (int32_t t = 1; t <= LightProgram::kTrackCount; ++t) {
        const LightTrack& ta = a.Track(t);
        const LightTrack& tb = b.Track(t);
        if (ta.GetTrackCount() != tb.GetTrackCount())
            return false;
        for (int32_t i = 1; i <= ta.GetTrackCount(); ++i)
            if (!(ta.GetTrack(i) == tb.GetTrack(i)))
                return false;
    }
    for (int32_t c = 1; c <= LightProgram::kChannelCount; ++c)
        if (a.LightColor(c) != b.LightColor(c) || a.MaxCurrent(c) != b.MaxCurrent(c) ||
            a.TripPoint(c) != b.TripPoint(c) || a.NoSignal(c) != b.NoSignal(c) ||
            a.TurnOffPoint(c) != b.TurnOffPoint(c) || a.Hysteresis(c) != b.Hysteresis(c))
            return false;
    return a.XMitMin() == b.XMitMin() && a.XMitMax() == b.XMitMax();
}

struct LightDocumentRoundTripTest : ::testing::Test {
    ~LightDocumentRoundTripTest() override { KVDebug::Attach(nullptr, nullptr); }

    std::string Save(testkit::LightEditor& e, const char* name) {
        const std::string path = temp.File(name);
        e.ui.saveAnswers = {QString::fromStdString(path)};
        EXPECT_TRUE(e.history.SaveHistoryAs());
        return path;
    }

    testkit::TempFolder temp{"kvlight-roundtrip"};
};

} // namespace

TEST_F(LightDocumentRoundTripTest, GeneratedDocumentsReopenToTheSameProgramAndTheSameFile) {
    int largestRecord = 0;
    int refused = 0;
    for (const uint32_t seed : {1u, 2u, 3u, 5u, 8u, 13u, 21u, 34u, 55u, 89u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        testkit::LightEditor session;
        KVDebug::Attach(&session.ui, nullptr);
        EditScript script(session, seed);
        script.Run(300);
        largestRecord = std::max(largestRecord, script.largestRecord);
        refused += script.refused;
        // Some undone steps stay behind as a redo tail.
        for (int i = 0; i < 3 && session.history.CanUndo(); ++i)
            session.history.Undo(false);
        const std::string first = Save(session, "first.kvlight");

        testkit::LightEditor reopened;
        KVDebug::Attach(&reopened.ui, nullptr);
        ASSERT_TRUE(reopened.history.OpenHistory(QString::fromStdString(first)))
            << (reopened.ui.boxes.empty() ? "" : reopened.ui.boxes.back().text.toStdString());
        ASSERT_EQ(reopened.history.Length(), session.history.Length());
        EXPECT_EQ(testkit::Snapshot(reopened.program), testkit::Snapshot(session.program));
        EXPECT_EQ(Bytes(Save(reopened, "second.kvlight")), Bytes(first));

        // The same program at every position, back to the start and forward to the end.
        while (session.history.CanUndo()) {
            session.history.Undo(false);
            reopened.history.Undo(false);
            ASSERT_TRUE(SamePrograms(reopened.program, session.program));
        }
        ASSERT_FALSE(reopened.history.CanUndo());
        while (session.history.CanRedo()) {
            session.history.Redo(false);
            reopened.history.Redo(false);
            ASSERT_TRUE(SamePrograms(reopened.program, session.program));
        }
    }
    // The seeds reach what the property is about.
    EXPECT_GT(largestRecord, 1024) << "a record of more segments than the old reader took";
    EXPECT_GT(refused, 0) << "an edit beyond the segment limit";
}
