// The light document's editing commands with no widget at all: segments,
// the clipboard, the settings entries and "Reset to Default" each record one
// undoable change; the simulator's model follows the settings while it
// simulates; and the simulator's document settings (pictures, colour,
// positions) are recorded, saved, reopened and saved again byte for byte.

#include "testkit/lighteditor/LightEditorFixture.h"

#include "testkit/files/FileBytes.h"
#include "testkit/files/TempFolder.h"

#include "app/core/base/values/KVRgbValue.h"
#include "app/core/binding/ILinkApi.h"
#include "app/light/document/LightDocument.h"
#include "kvlib/include/KVLib.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace app;

namespace {

// A segment's values detached from the program, so a list taken before an edit can be compared
// with the track afterwards.
struct Segment {
    int32_t brightness;
    double time;
    QString functionCode;
    int32_t brightness2;
    // Compares the four members exactly, the double included. That works because the tests expect
    // times that are stored as entered, not computed.
    bool operator==(const Segment&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Segment. Without it a failed comparison would not show readable values.
void PrintTo(const Segment& s, std::ostream* os) {
    *os << "{" << s.brightness << ", " << s.time << ", '" << s.functionCode.toStdString() << "', "
        << s.brightness2 << "}";
}

// Walks the track from 1 to its count, because segments are numbered from 1, and copies the values
// out.
std::vector<Segment> Segments(const LightProgram& program, int32_t track) {
    std::vector<Segment> out;
    const LightTrack& t = program.Track(track);
    for (int32_t i = 1; i <= t.GetTrackCount(); ++i) {
        const LightSegment& s = t.GetTrack(i);
        out.push_back({s.brightness(), s.time(), s.functionCode(), s.brightness2()});
    }
    return out;
}

// The image store's text of a w x h picture of one colour.
QString PictureText(ILinkApi& images, int w, int h, uint32_t rgb) {
    // The width and height are widened before multiplying, so the product is not formed in int.
    // The bitmap borrows this buffer, with w * 4 bytes per row (160 for a width of 40), and the
    // buffer outlives the SaveImage call.
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), rgb);
    KVBitmap bitmap{w, h, w * 4, reinterpret_cast<uint8_t*>(pixels.data())};
    images.SetImage(&bitmap);
    std::u16string text;
    images.SaveImage(text);
    return QString::fromStdU16String(text);
}

struct LightDocumentTest : ::testing::Test, testkit::LightEditor {
    // Track 1 holds (40, 0.5, "", 0), (90, 1.25, "P", 20), (10, 2, "", 0).
    void ThreeSegments() {
        // The segments are appended first, because the value commands below address them by index.
        // The last argument of RecordBrightness chooses the second brightness, as in the call that
        // sets 20.
        document.AddSegment(1, 0, true);
        document.AddSegment(1, 0, true);
        document.AddSegment(1, 0, true);
        document.RecordBrightness(1, 1, 40, false);
        document.RecordTime(1, 1, 0.5);
        document.RecordBrightness(1, 2, 90, false);
        document.RecordBrightness(1, 2, 20, true);
        document.RecordFunction(1, 2, QStringLiteral("P"));
        document.RecordTime(1, 2, 1.25);
        document.RecordBrightness(1, 3, 10, false);
        document.RecordTime(1, 3, 2);
    }
};

TEST_F(LightDocumentTest, AddTakesTheSelectedSegmentsValuesOrTheTracksDefaults) {
    // The arguments are the track, the selected segment (0 for none) and whether to append; the
    // result is the new segment's index. With nothing to insert before, even an insert lands at 1.
    EXPECT_EQ(document.AddSegment(2, 0, false), 1) << "an empty track appends";
    EXPECT_EQ(document.AddSegment(9, 0, false), 1);
    EXPECT_EQ(Segments(program, 2), (std::vector<Segment>{{50, 1.0, "", 0}}));
    EXPECT_EQ(Segments(program, 9), (std::vector<Segment>{{0, 1.0, "", 0}})) << "a binary track starts off";

    ThreeSegments();
    const int32_t length = history.Length();
    // The new segment copies the selected one and takes its position, pushing the original from 2
    // to 3. The append below then finds four segments and returns 5, with the values of segment 1.
    EXPECT_EQ(document.AddSegment(1, 2, false), 2) << "insert goes in place of the selected one";
    EXPECT_EQ(document.AddSegment(1, 1, true), 5) << "append goes after the last one";
    EXPECT_EQ(
        Segments(program, 1),
        (std::vector<Segment>{
            {40, 0.5, "", 0}, {90, 1.25, "P", 20}, {90, 1.25, "P", 20}, {10, 2, "", 0}, {40, 0.5, "", 0}}));
    // Each addition is one undo step, so the two undos below bring the track back to three
    // segments.
    EXPECT_EQ(history.Length(), length + 2);
    history.Undo(false);
    history.Undo(false);
    EXPECT_EQ(program.Track(1).GetTrackCount(), 3);
}

TEST_F(LightDocumentTest, DeleteCutCopyAndPasteGoThroughTheHistory) {
    ThreeSegments();
    const std::vector<Segment> three = Segments(program, 1);

    EXPECT_TRUE(document.Copy(1, {2, 3}));
    EXPECT_FALSE(document.Copy(1, {})) << "nothing selected keeps the clipboard";
    EXPECT_EQ(document.Clipboard().Count(), 2);
    // Tracks 3 and 9 differ in kind: 9 is binary and takes no function codes, and the copied
    // segment 2 carries "P".
    EXPECT_TRUE(document.CanPaste(3));
    EXPECT_FALSE(document.CanPaste(9)) << "a function code cannot go onto a binary track";
    document.Paste(3, 1);
    EXPECT_EQ(Segments(program, 3), (std::vector<Segment>{three[1], three[2]}));
    const int32_t before = program.Track(9).GetTrackCount();
    const int32_t length = history.Length();
    // Paste checks for itself and does nothing when the clipboard does not suit the track, so a
    // caller that skips CanPaste leaves neither a change nor a history entry.
    document.Paste(9, 1);
    EXPECT_EQ(program.Track(9).GetTrackCount(), before);
    EXPECT_EQ(history.Length(), length);

    // The result is the segment to select next. Deleting 1 and 2 of three moves the former third
    // to 1; deleting 2 and 3 below leaves nothing behind them, so the selection falls back to the
    // last one left.
    EXPECT_EQ(document.DeleteSegments(1, {1, 2}), 1) << "the one after the deleted ones";
    EXPECT_EQ(Segments(program, 1), (std::vector<Segment>{three[2]}));
    history.Undo(false);
    EXPECT_EQ(Segments(program, 1), three);
    EXPECT_EQ(document.DeleteSegments(1, {2, 3}), 1) << "the last one left";
    EXPECT_EQ(document.DeleteSegments(1, {}), 0);

    // Cut replaces the clipboard's two segments with this one, which is why pasting on track 9
    // becomes possible. The undo below restores the track.
    EXPECT_EQ(document.Cut(1, {1}), 0) << "nothing left to select";
    EXPECT_EQ(program.Track(1).GetTrackCount(), 0);
    EXPECT_EQ(document.Clipboard().Count(), 1);
    EXPECT_TRUE(document.CanPaste(9)) << "the cut segment has no function code";
    history.Undo(false);
    EXPECT_EQ(Segments(program, 1), (std::vector<Segment>{three[0]}));
}

TEST_F(LightDocumentTest, SettingsEntriesRecordOnlyWhatChanges) {
    struct Case {
        const char* why;
        std::function<void()> enter;
        int32_t channel;
        const char* name;
        const char* expected; // the setting afterwards; nullptr: nothing recorded
    };
    // The rows run in order on one program, so the "again" and "same" rows rely on the row before
    // them. "300mA" is read as 300 and held to 250, and 4.5 rounds to 4. Choosing a signal for
    // channel 0 does nothing; that row names channel 3 just for the lookup.
    const std::vector<Case> cases{
        {"held to its range",
         [&] { document.EnterSetting(1, "Max Current", "300mA", LightProgram::kMaxCurrentRange); }, 1,
         "Max Current", "250"},
        {"the same number again",
         [&] { document.EnterSetting(1, "Max Current", "250", LightProgram::kMaxCurrentRange); }, 1,
         "Max Current", nullptr},
        {"halves to even",
         [&] { document.EnterSetting(2, "Hysteresis", "4.5", LightProgram::kPercentRange); }, 2, "Hysteresis",
         "4"},
        {"the transmitter", [&] { document.EnterSetting(0, "XMit Min", "900", LightProgram::kXMitRange); }, 0,
         "XMit Min", "900"},
        {"bottom track", [&] { document.ChooseNoSignal(3, true); }, 3, "No Signal", "Bottom"},
        {"bottom again", [&] { document.ChooseNoSignal(3, true); }, 3, "No Signal", nullptr},
        {"no channel", [&] { document.ChooseNoSignal(0, true); }, 3, "No Signal", nullptr},
        {"colour", [&] { document.ChooseLightColor(4, 0x12AB56); }, 4, "Light Color", "12AB56"},
        {"same colour", [&] { document.ChooseLightColor(4, 0x12AB56); }, 4, "Light Color", nullptr},
        {"trip point as it is", [&] { document.CommitTripPoint(5, 50); }, 5, "Trip Point", nullptr},
        {"trip point", [&] { document.CommitTripPoint(5, 61); }, 5, "Trip Point", "61"},
        {"Reset to Default: only the changed end", [&] { document.ResetTransmitterRange(); }, 0, "XMit Min",
         "1200"},
        {"Reset to Default again", [&] { document.ResetTransmitterRange(); }, 0, "XMit Min", nullptr},
    };
    for (const Case& c : cases) {
        const int32_t length = history.Length();
        const QString before = program.Data(c.channel, c.name);
        c.enter();
        if (c.expected == nullptr) {
            EXPECT_EQ(history.Length(), length) << c.why;
            continue;
        }
        EXPECT_EQ(history.Length(), length + 1) << c.why;
        EXPECT_EQ(program.Data(c.channel, c.name), c.expected) << c.why;
        // Undo must restore the former text exactly. The redo then puts the new value back,
        // because later rows build on it.
        history.Undo(false);
        EXPECT_EQ(program.Data(c.channel, c.name), before) << c.why;
        history.Redo(false);
    }
    // The transmitter's upper end was at its default throughout, so resetting the range recorded a
    // change for the lower end alone.
    EXPECT_EQ(program.XMitMax(), LightProgram::kDefaultXMitMax);
}

TEST_F(LightDocumentTest, TheSimulatorModelFollowsTheSettingsWhileSimulating) {
    KVLightSimulator& model = document.Simulator();
    // Recorded before simulating starts, so the model can get these two values only by being
    // filled from the program when SetSimulating turns it on.
    document.RecordSetting(2, "Hysteresis", "7");
    document.RecordSetting(2, "Light Color", "FF");
    document.SetSimulating(true);
    EXPECT_EQ(model.Hysteresis(2), 7) << "settings made before the simulator showed";
    EXPECT_EQ(model.LightColor(2), 0xFF);
    EXPECT_EQ(model.TripPoint(1), LightProgram::kDefaultTripPoint);

    document.CommitTripPoint(3, 20);
    document.RecordSetting(4, "No Signal", "Bottom");
    document.RecordSetting(5, "Turn Off Point", "15");
    // The stick position reaches both the model and the program but adds no undo step: the undo
    // below takes back the Turn Off Point recorded before it.
    document.SetStickPosition(80);
    EXPECT_EQ(model.TripPoint(3), 20);
    EXPECT_EQ(model.NoSignalTrack(4), 1);
    EXPECT_EQ(model.TurnOffPoint(5), 15);
    EXPECT_EQ(model.Slider(), 80);
    EXPECT_EQ(program.StickPosition(), 80);
    history.Undo(false);
    EXPECT_EQ(model.TurnOffPoint(5), 0) << "undo reaches the model too";

    // NewHistory asks whether to save the changes, so the answer has to be queued before the call.
    ui.boxAnswers.push_back(MessageResult::No); // do not save the changes
    ASSERT_TRUE(history.NewHistory());
    EXPECT_EQ(model.Hysteresis(2), LightProgram::kDefaultHysteresis) << "a new document resets the model";
    EXPECT_EQ(model.Slider(), LightProgram::kDefaultStickPosition);
}

// A "Sim " record used to be dropped when no simulator widget was attached:
// a document opened without one lost its pictures, colour and positions.
TEST_F(LightDocumentTest, SimulatorSettingsAreKeptWithNoWidget) {
    LightSimulatorSettings& settings = document.SimulatorSettings();
    EXPECT_EQ(settings.BackColor(), kBackColor);
    document.RecordSetting(0, "Sim Background Color", "1,2,3");
    document.RecordSetting(3, "Sim Light Position", "40,-25");
    // The expected colour goes through KVRgbValue, so the test does not assume in which order the
    // three parts are packed.
    EXPECT_EQ(settings.BackColor(), KVRgbValue(1, 2, 3).Value());
    EXPECT_EQ(settings.LightPosition(3), QPoint(40, -25));
    EXPECT_EQ(program.Data(0, "Sim Background Color"), "1,2,3");
    history.Undo(false);
    history.Undo(false);
    EXPECT_EQ(settings.BackColor(), kBackColor);
    // Checks just that the recorded position is gone, without fixing the default one.
    EXPECT_NE(settings.LightPosition(3), QPoint(40, -25));
}

TEST_F(LightDocumentTest, SimulatorPicturesColoursAndPositionsReopenByteForByte) {
    testkit::TempFolder temp{"kvlightdoc"};
    document.RecordSetting(0, "Sim Background Image", PictureText(link, 40, 30, 0x336699));
    document.RecordSetting(2, "Sim Light Image", PictureText(link, 12, 8, 0xFFFFFF));
    document.RecordSetting(5, "Sim Light Image", PictureText(link, 9, 9, 0x202020));
    document.RecordSetting(0, "Sim Background Color", "10,20,30");
    document.RecordSetting(1, "Sim Light Position [All]", "-120,-20;120,-20;-55,-15;55,-15;0,-70;0,60");
    // Six x,y pairs in one entry, followed by a single position for channel 4. The document has to
    // carry both kinds.
    document.RecordSetting(4, "Sim Light Position", "7,-9");
    document.AddSegment(1, 0, true);
    document.ChooseLightColor(1, 0xFF8000);

    // Reads five names for channel 0 and for each light channel, in a fixed order, so two lists
    // can be compared entry by entry. Index 1 is therefore the background image of channel 0.
    auto settings = [](LightEditor& e) {
        QStringList texts;
        for (int32_t c = 0; c <= LightProgram::kChannelCount; ++c)
            for (const char* name : {"Sim Background Color", "Sim Background Image", "Sim Light Image",
                                     "Sim Light Position", "Sim Light Position [All]"})
                texts << e.program.Data(c, QString::fromLatin1(name));
        return texts;
    };
    const QStringList written = settings(*this);
    // Without this check, a picture lost before saving would be missing on both sides and the
    // comparisons below would still pass.
    ASSERT_FALSE(written[1].isEmpty()) << "the background picture is in the document";
    auto save = [&](LightEditor& e, const char* name) {
        const std::string path = temp.File(name);
        // The path stands in for the user's choice in the save dialog and must be set before
        // SaveHistoryAs asks for it.
        e.ui.saveAnswers = {QString::fromStdString(path)};
        EXPECT_TRUE(e.history.SaveHistoryAs());
        return path;
    };
    const std::string first = save(*this, "first.kvlight");

    // A separate editor with its own program and history, so what it shows can come only from the
    // file.
    LightEditor reopened;
    ASSERT_TRUE(reopened.history.OpenHistory(QString::fromStdString(first)));
    EXPECT_EQ(settings(reopened), written);
    EXPECT_EQ(reopened.document.SimulatorSettings().BackColor(), KVRgbValue(10, 20, 30).Value());
    const std::string second = save(reopened, "second.kvlight");
    // The two files have different names, so equal bytes also mean that the name does not get into
    // the content.
    EXPECT_EQ(testkit::ReadAll(second), testkit::ReadAll(first));

    // A further round from the second file shows that opening and saving is stable and does not
    // drift by a little each time.
    LightEditor again;
    ASSERT_TRUE(again.history.OpenHistory(QString::fromStdString(second)));
    EXPECT_EQ(settings(again), written);
    EXPECT_EQ(testkit::ReadAll(save(again, "third.kvlight")), testkit::ReadAll(first));
}

} // namespace
