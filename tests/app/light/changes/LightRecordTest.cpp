// The light change records in memory: their lines, what they accept from a
// document, how they apply and revert, and how a damaged record is refused
// without touching the program.

#include "testkit/lighteditor/LightEditorFixture.h"

#include "app/core/base/debug/KVDebug.h"
#include "app/light/changes/DamagedRecordError.h"
#include "app/light/changes/KVLightHistoryLoader.h"
#include "app/light/changes/KVLightUndoableBrightness2Change.h"
#include "app/light/changes/KVLightUndoableBrightnessChange.h"
#include "app/light/changes/KVLightUndoableFunctionChange.h"
#include "app/light/changes/KVLightUndoableTextChange.h"
#include "app/light/changes/KVLightUndoableTimeChange.h"
#include "app/light/changes/KVLightUndoableTrackChange.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

using namespace app;

namespace {

// The written form of one record: its name and its fields in order. Both are plain values, so a
// test can compare them with literals.
struct Line {
    QString name;
    QStringList fields;
};

// Copies the text out of the record. That makes it usable on the temporary returned by Insert,
// which lives only until the end of the full expression it appears in.
Line Serialized(IUndoableChange& record) {
    Line line;
    record.Serialize(line.name, line.fields);
    return line;
}

// GoogleTest builds a new fixture object for each test, so program, history and ui start fresh.
// Read makes a record from document text and Insert makes one from values; neither applies it,
// which happens when a test hands the record to history.Record.
struct LightRecordTest : ::testing::Test, testkit::LightEditor {
    // A record of the loader's making, read from the line; nullptr when refused.
    ChangePtr Read(const QString& name, const QStringList& fields) {
        // Loading picks the class from the name and yields nullptr for an unknown one, so that is
        // checked before the dereference. The name goes to Deserialize as well because one class
        // can serve several names, such as the four track records, and has to know which layout to
        // read.
        ChangePtr record = KVLightHistoryLoader(program).Load(name);
        if (!record || !record->Deserialize(history, name, fields))
            return nullptr;
        return record;
    }
    // Builds an insert record with recognisable values: brightness follows the segment's index,
    // time follows its place in the list. Indices {2, 3} give brightness 30 and 40 and times 0.25
    // and 0.5.
    std::shared_ptr<KVLightUndoableTrackChange> Insert(int32_t channel, bool onState,
                                                       std::vector<int32_t> indices,
                                                       std::vector<QString> codes = {},
                                                       std::vector<int32_t> brightness2 = {}) {
        const size_t n = indices.size();
        std::vector<int32_t> brightness;
        std::vector<double> time;
        for (size_t i = 0; i < n; ++i) {
            brightness.push_back(10 * (indices[i] + 1));
            time.push_back(0.25 * static_cast<double>(i + 1));
        }
        // Codes and second brightnesses are optional for the caller. Padding them with default
        // values keeps the parallel columns at one entry per index.
        codes.resize(n);
        brightness2.resize(n);
        auto record = std::make_shared<KVLightUndoableTrackChange>();
        // The first true makes this an insert; the remove record further down passes false in the
        // same place.
        record->InitializeGroup(program, true, channel, onState, indices, brightness, time, codes,
                                brightness2);
        return record;
    }
};

} // namespace

TEST(LightHistoryLoader, KnowsExactlyTheLightRecordNames) {
    struct Case {
        const char* name;
        const std::type_info* type;
    };
    testkit::ScriptedRandom random;
    LightProgram program(random);
    KVLightHistoryLoader loader(program);
    // The rows with nullptr are near misses and foreign names: matching is case sensitive, and a
    // numeric suffix other than 2 is not taken as a variant of a known name.
    for (const Case& c : std::vector<Case>{{"KVLightText", &typeid(KVLightUndoableTextChange)},
                                           {"KVLightTrackInsert", &typeid(KVLightUndoableTrackChange)},
                                           {"KVLightTrackInsert2", &typeid(KVLightUndoableTrackChange)},
                                           {"KVLightTrackRemove", &typeid(KVLightUndoableTrackChange)},
                                           {"KVLightTrackRemove2", &typeid(KVLightUndoableTrackChange)},
                                           {"KVLightBrightness", &typeid(KVLightUndoableBrightnessChange)},
                                           {"KVLightBrightness2", &typeid(KVLightUndoableBrightness2Change)},
                                           {"KVLightFunction", &typeid(KVLightUndoableFunctionChange)},
                                           {"KVLightTime", &typeid(KVLightUndoableTimeChange)},
                                           {"kvlighttext", nullptr},
                                           {"Marker", nullptr},
                                           {"KVLightTrackInsert3", nullptr},
                                           {"", nullptr}}) {
        ChangePtr record = loader.Load(c.name);
        if (c.type == nullptr) {
            EXPECT_EQ(record, nullptr) << c.name;
        } else {
            // ASSERT leaves the test at once, so a missing record is not dereferenced below.
            ASSERT_NE(record, nullptr) << c.name;
            // Applied to a reference to a polymorphic object, typeid yields the dynamic type. The
            // comparison is therefore with the concrete class, and a class derived from the
            // expected one would not pass.
            const auto& loaded = *record;
            EXPECT_TRUE(typeid(loaded) == *c.type) << c.name;
        }
    }
}

TEST_F(LightRecordTest, TrackRecordsWriteTheShortFormUnlessAFunctionCodeNeedsTheLongOne) {
    // Short form: channel and onState, then index, brightness and time for each segment. The
    // second brightnesses 7 and 8 are given but have no place in this layout, so they must not
    // show up in the fields.
    Line plain = Serialized(*Insert(1, false, {2, 3}, {}, {7, 8}));
    EXPECT_EQ(plain.name, "KVLightTrackInsert");
    EXPECT_EQ(plain.fields, (QStringList{"1", "0", "2", "30", ".25", "3", "40", ".5"}));

    // A single function code switches the whole record to five fields per segment, including the
    // segment without one. The code is written trimmed, so " P " becomes "P", and now 7 and 8 are
    // written too.
    Line advanced = Serialized(*Insert(2, true, {2, 3}, {"", " P "}, {7, 8}));
    EXPECT_EQ(advanced.name, "KVLightTrackInsert2");
    EXPECT_EQ(advanced.fields, (QStringList{"2", "1", "2", "30", ".25", "", "7", "3", "40", ".5", "P", "8"}));

    KVLightUndoableTrackChange remove;
    // A code of nothing but spaces counts as no code, so the record keeps the short name.
    remove.Initialize(program, false, 3, false, 1, 60, 1.25, "  ", 50);
    Line removed = Serialized(remove);
    EXPECT_EQ(removed.name, "KVLightTrackRemove");
    EXPECT_EQ(removed.fields, (QStringList{"3", "0", "1", "60", "1.25"})) << "brightness2 is not written";
}

TEST_F(LightRecordTest, InsertAndItsUndoKeepPositions) {
    LightTrack& track = program.Track(1);
    for (int32_t b : {1, 2, 3})
        track.AddTrack(1, b);
    // Indices name positions after the insertion, not before it. Putting 2 and 3 into brightnesses
    // 1, 2, 3 places the new 30 and 40 there and moves the old second and third segments to
    // positions 4 and 5.
    history.Record(Insert(1, false, {2, 3}));
    ASSERT_EQ(track.GetTrackCount(), 5);
    std::vector<int32_t> order;
    for (int32_t i = 1; i <= 5; ++i)
        order.push_back(track.GetTrack(i).brightness());
    EXPECT_EQ(order, (std::vector<int32_t>{1, 30, 40, 2, 3}));
    // The undo has to take out exactly positions 2 and 3, after which the old segments close up in
    // their former order.
    history.Undo(false);
    order.clear();
    for (int32_t i = 1; i <= track.GetTrackCount(); ++i)
        order.push_back(track.GetTrack(i).brightness());
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(LightRecordTest, ValueRecordsApplyNewAndRevertToOld) {
    LightTrack& track = program.Track(4); // channel 2, bottom
    track.AddTrack(1, 50);
    auto time = std::make_shared<KVLightUndoableTimeChange>();
    // Value records take channel, onState, index, old value and new value. A track's number is
    // twice its channel for the bottom track and one less for the top, so channel 2 with onState
    // true addresses track 4.
    time->Initialize(program, 2, true, 1, 1, 0.25);
    auto brightness = std::make_shared<KVLightUndoableBrightnessChange>();
    brightness->Initialize(program, 2, true, 1, 50, 12.5);
    auto brightness2 = std::make_shared<KVLightUndoableBrightness2Change>();
    brightness2->Initialize(program, 2, true, 1, 0, 13.5);
    auto function = std::make_shared<KVLightUndoableFunctionChange>();
    function->Initialize(program, 2, true, 1, "", " PT ");
    for (const ChangePtr& record : std::vector<ChangePtr>{time, brightness, brightness2, function})
        history.Record(record);
    // This reference is still used after the undos below, so the test also depends on value
    // records changing a segment in place rather than replacing it.
    const LightSegment& s = track.GetTrack(1);
    EXPECT_EQ(s.time(), 0.25);
    // Fractions are rounded half to even: 12.5 becomes 12, while 13.5 becomes 14 in the second
    // brightness.
    EXPECT_EQ(s.brightness(), 12);
    EXPECT_EQ(s.brightness2(), 14);
    EXPECT_EQ(s.functionCode(), "PT");
    EXPECT_EQ(Serialized(*time).fields, (QStringList{"2", "1", "1", "1", ".25"}));
    EXPECT_EQ(Serialized(*function).fields, (QStringList{"2", "1", "1", "", "PT"}));
    // One undo per record, newest first. The four records touch different values of the same
    // segment, so after the last one the segment is back to what AddTrack gave it.
    for (int i = 0; i < 4; ++i)
        history.Undo(false);
    EXPECT_EQ(s.time(), 1.0);
    EXPECT_EQ(s.brightness(), 50);
    EXPECT_EQ(s.brightness2(), 0);
    EXPECT_EQ(s.functionCode(), "");
}

TEST_F(LightRecordTest, TextRecordsChangeSettingsAndAnswerTheSwitchQuestion) {
    auto trip = std::make_shared<KVLightUndoableTextChange>();
    // No old value is passed in; the record takes it from the program. That is where the "50" and
    // "1200" in the serialized fields below come from.
    trip->Initialize(program, 3, "Trip Point", "70");
    auto xmit = std::make_shared<KVLightUndoableTextChange>();
    // Channel 0 addresses the transmitter's settings, which belong to none of the light channels.
    xmit->Initialize(program, 0, "XMit Min", "900");
    history.Record(trip);
    history.Record(xmit);
    EXPECT_EQ(program.TripPoint(3), 70);
    EXPECT_EQ(Serialized(*trip).fields, (QStringList{"3", "Trip Point", "50", "70"}));
    EXPECT_EQ(Serialized(*xmit).fields, (QStringList{"0", "XMit Min", "1200", "900"}));
    history.Undo(false);
    history.Undo(false);
    EXPECT_EQ(program.TripPoint(3), 50);
    EXPECT_EQ(program.XMitMin(), 1200);

    // The questions are asked through the interface, as code that does not know the concrete
    // record would. The insert record is not recorded first, so its answer cannot depend on having
    // been applied.
    const ILightChange& asked = *trip;
    EXPECT_EQ(asked.Channel(), 3);
    EXPECT_EQ(asked.PropertyName(), "Trip Point");
    const auto insert = Insert(5, true, {1});
    const ILightChange& segmentRecord = *insert;
    EXPECT_EQ(segmentRecord.Channel(), 5);
    EXPECT_EQ(segmentRecord.PropertyName(), "");
}

TEST_F(LightRecordTest, ReadingFieldsFromADocument) {
    program.Track(2).AddTrack(1, 0);
    // The old value in the line need not match the program: it says 13.5 while the segment stands
    // at 0, and the record still applies.
    history.Record(Read("KVLightBrightness", {"1", "2", "1", "13.5", "12.5"}));
    EXPECT_EQ(program.Track(2).GetTrack(1).brightness(), 12)
        << "onState 2 is the bottom track; 12.5 reads 12";
    // Numbers are read leniently: the leading space is skipped and the letters after 13.5 are
    // dropped. Rounding happens while reading, so the record writes back 12 and 14 rather than the
    // text it was given.
    ChangePtr brightness = Read("KVLightBrightness", {" 1", "1", "1", "12.5", "13.5xyz"});
    ASSERT_TRUE(brightness);
    EXPECT_EQ(Serialized(*brightness).fields, (QStringList{"1", "1", "1", "12", "14"}));

    ChangePtr time = Read("KVLightTime", {"1", "1", "1", "1", ".25"});
    ASSERT_TRUE(time);
    history.Record(time);
    EXPECT_EQ(program.Track(2).GetTrack(1).time(), 0.25);
    history.Undo(false);
    EXPECT_EQ(program.Track(2).GetTrack(1).time(), 1.0);

    ChangePtr removed = Read("KVLightTrackRemove", {"1", "1", "1", "0", "1"});
    ASSERT_TRUE(removed);
    // Five fields are two for the track and one group of three, hence one segment.
    EXPECT_EQ(std::dynamic_pointer_cast<KVLightUndoableTrackChange>(removed)->count(), 1);
    ChangePtr text = Read("KVLightText", {"2", "Max Current", "100", "150", "ignored"});
    ASSERT_TRUE(text);
    // The surplus fifth field is dropped on reading and does not come back on writing.
    EXPECT_EQ(Serialized(*text).fields.size(), 4);
}

TEST_F(LightRecordTest, DamagedLinesAreRefused) {
    struct Case {
        const char* name;
        QStringList fields;
        bool accepted;
        const char* why;
    };
    // Ascending indices from 1 keep this line valid in everything but its length. Cutting the last
    // group of three fields off it then leaves exactly kMaxSegments segments, so the two lists
    // test both sides of the limit.
    QStringList tooMany{"1", "0"};
    for (int i = 1; i <= KVLightUndoableTrackChange::kMaxSegments + 1; ++i)
        tooMany << QString::number(i) << "50"
                << "1";
    QStringList most = tooMany.mid(0, tooMany.size() - 3);
    // A track line must have two leading fields plus a whole number of groups: 5 = 2 + 3 fits the
    // short form and 7 = 2 + 5 the long one, but 5 fields under a long name leave 3 over. Indices
    // start at 1 and strictly ascend. The channel 4294967297 is 2^32 + 1 and would pass as channel
    // 1 if it were cut to 32 bits before the range check. In text records old and new values are
    // both checked, but an unknown setting name is let through even with channel 9.
    for (const Case& c : std::vector<Case>{
             {"KVLightTrackInsert", {"1", "0", "1", "50", "1"}, true, "one segment"},
             {"KVLightTrackInsert",
              {"1", "0", "1", "50", "1", "2", "50"},
              false,
              "7 fields do not fit stride 3"},
             {"KVLightTrackInsert", {"1", "0"}, false, "no segment"},
             {"KVLightTrackInsert2", {"1", "0", "1", "50", "1", "P", "20"}, true, "one advanced segment"},
             {"KVLightTrackRemove2", {"1", "0", "1", "50", "1"}, false, "too short for stride 5"},
             {"KVLightTrackInsert", {"7", "0", "1", "50", "1"}, false, "channel 7"},
             {"KVLightTrackInsert", {"0", "0", "1", "50", "1"}, false, "channel 0"},
             {"KVLightTrackInsert", {"1", "0", "0", "50", "1"}, false, "index 0"},
             {"KVLightTrackInsert", {"1", "0", "3", "50", "1", "2", "50", "1"}, false, "descending"},
             {"KVLightTrackInsert", {"1", "0", "2", "50", "1", "2", "50", "1"}, false, "repeated index"},
             {"KVLightTrackInsert", {"1", "0", "1", "1e10", "1"}, false, "brightness beyond 32 bits"},
             {"KVLightTrackInsert", {"4294967297", "0", "1", "50", "1"}, false, "channel beyond 32 bits"},
             {"KVLightTrackInsert", {"1", "3e9", "1", "50", "1"}, false, "onState beyond 32 bits"},
             {"KVLightTrackInsert", most, true, "the most segments a record may carry"},
             {"KVLightTrackInsert", tooMany, false, "one segment more"},
             {"KVLightTime", {"1", "0", "1", "1"}, false, "4 fields"},
             {"KVLightTime", {"6", "1", "1", "1", "2"}, true, "channel 6 bottom"},
             {"KVLightFunction", {"0", "0", "1", "", "P"}, false, "channel 0"},
             {"KVLightBrightness2", {"1", "0", "-1", "0", "5"}, false, "negative index"},
             {"KVLightBrightness", {"1", "0", "1", "0", "99999999999"}, false, "value beyond 32 bits"},
             {"KVLightText", {"1", "Max Current", "100"}, false, "3 fields"},
             {"KVLightText", {"0", "XMit Min", "1200", "900"}, true, "the transmitter's channel 0"},
             {"KVLightText", {"7", "Trip Point", "50", "60"}, false, "channel 7"},
             {"KVLightText", {"1", "Light Color", "FFFFFF", "red"}, false, "colour not hexadecimal"},
             {"KVLightText", {"1", "Light Color", "FFFFFFFFF", "FF"}, false, "colour beyond 32 bits"},
             {"KVLightText", {"0", "Sim Background Color", "", "1,2,3"}, true, "left to the view"},
             {"KVLightText", {"9", "Unknown Setting", "a", "b"}, true, "unknown names do nothing"},
         })
        EXPECT_EQ(Read(c.name, c.fields) != nullptr, c.accepted) << c.why;

    // The fields would make a valid insert, so the name alone is the reason for the refusal.
    ChangePtr track = KVLightHistoryLoader(program).Load("KVLightTrackInsert");
    EXPECT_FALSE(track->Deserialize(history, "KVLightText", {"1", "0", "1", "50", "1"}))
        << "a track record reads only under its own names";
}

TEST_F(LightRecordTest, RecordsThatDoNotFitTheProgramChangeNothing) {
    program.Track(1).AddTrack(1, 10);
    program.Track(1).AddTrack(1, 20);
    const std::string before = testkit::Snapshot(program);
    struct Case {
        const char* name;
        QStringList fields;
    };
    // Inserting n segments into a track of m allows indices up to m + n, since a higher one would
    // leave a gap; removing allows up to m. In the two-segment rows the first segment fits and the
    // second does not, so a record that worked segment by segment before checking would leave a
    // trace in the snapshot.
    for (const Case& c : std::vector<Case>{
             {"KVLightTrackInsert", {"1", "0", "1", "50", "1", "5", "50", "1"}}, // 5 > 2 + 2
             {"KVLightTrackRemove", {"1", "0", "1", "50", "1", "3", "50", "1"}}, // 3 > 2
             {"KVLightTrackRemove", {"2", "0", "1", "50", "1"}},                 // empty track
             {"KVLightBrightness", {"1", "0", "3", "10", "90"}},
             {"KVLightTime", {"1", "1", "1", "1", "2"}},
         }) {
        ChangePtr record = Read(c.name, c.fields);
        // These lines are well formed, so reading accepts them. The misfit shows when the record
        // meets the program's tracks.
        ASSERT_TRUE(record) << c.name;
        // Cleared for each row, so the count of one below is that row's own message.
        ui.boxes.clear();
        // Refused with its message, abandoning the command that recorded it.
        EXPECT_THROW(history.Record(record), AbandonError)
            << c.name << " " << c.fields.join(',').toStdString();
        ASSERT_EQ(ui.boxes.size(), 1u) << c.name;
        EXPECT_EQ(ui.boxes[0].text, QString::fromStdString(DamagedRecordError().what()));
        EXPECT_EQ(testkit::Snapshot(program), before);
        // A refused record must not stay in the history, where a later undo would try to revert a
        // change that was not made.
        EXPECT_EQ(history.Length(), 0);
    }
}

TEST_F(LightRecordTest, AProgramHoldsAtMostTheSegmentLimit) {
    // Spread over two tracks: the limit is the program's, not a track's.
    for (int32_t i = 1; i < LightProgram::kSegmentLimit / 2; ++i)
        program.Track(3).AddTrack(0.1, 50);
    // The loop above adds one segment less than half the limit, and this one fills up to one below
    // the limit. With the limit of 10000 that is 4999 on track 3 and the rest on track 12.
    while (program.SegmentCount() < LightProgram::kSegmentLimit - 1)
        program.Track(12).AddTrack(0.1, 100);
    ChangePtr last = Read("KVLightTrackInsert", {"1", "0", "1", "50", "1"});
    history.Record(last);
    // Reaching the limit exactly is allowed; the next insert, on another track, is the one
    // refused.
    EXPECT_EQ(program.SegmentCount(), LightProgram::kSegmentLimit);

    const std::string before = testkit::Snapshot(program);
    ChangePtr more = Read("KVLightTrackInsert", {"6", "1", "1", "50", "1"});
    EXPECT_THROW(history.Record(more), AbandonError);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("A light program holds at most 10000 segments."));
    EXPECT_EQ(testkit::Snapshot(program), before);
    EXPECT_EQ(history.Length(), 1);

    // A redo is held to the limit as well.
    history.Undo(false);
    // The undo brings the count to 9999 and this direct addition, which the history does not see,
    // takes it back to 10000. Redoing the insert would make 10001.
    program.Track(1).AddTrack(0.1, 50);
    EXPECT_THROW(history.Redo(false), AbandonError);
    EXPECT_EQ(program.SegmentCount(), LightProgram::kSegmentLimit);
}

TEST_F(LightRecordTest, AUserRedoThatNoLongerFitsIsRefusedAndChangesNothing) {
    history.Record(Read("KVLightTrackInsert", {"1", "0", "1", "50", "1"}));
    history.Record(Read("KVLightBrightness", {"1", "0", "1", "50", "80"}));
    history.Undo(false);
    // Removed directly on the track, behind the history's back, so the redo still names segment 1
    // of a track that is now empty.
    program.Track(1).RemoveTrack(1); // the segment the redo names is gone
    const std::string before = testkit::Snapshot(program);
    ui.boxes.clear();

    EXPECT_THROW(history.Redo(false), AbandonError);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].title, QStringLiteral("Error"));
    EXPECT_EQ(testkit::Snapshot(program), before);
    // The refused redo stays available and the history keeps both records, as Length counts undone
    // ones too. Losing the record here would change the history although the program did not
    // change.
    EXPECT_TRUE(history.CanRedo());
    EXPECT_EQ(history.Length(), 2);
}
