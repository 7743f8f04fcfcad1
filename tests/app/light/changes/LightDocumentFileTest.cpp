// Light documents through real files written and read by libKVLib.so: every
// record survives its line, a document reopens to the same program and steps
// back and forth the same way, a damaged one fails the open and leaves the
// open document alone, and a German locale changes no byte.

#include "testkit/lighteditor/LightEditorFixture.h"

#include "testkit/files/FileBytes.h"
#include "testkit/files/TempFolder.h"

#include "app/core/documents/KVIOReader.h"
#include "app/core/documents/KVIOWriter.h"
#include "app/light/changes/KVLightHistoryLoader.h"
#include "app/light/changes/KVLightUndoableBrightness2Change.h"
#include "app/light/changes/KVLightUndoableBrightnessChange.h"
#include "app/light/changes/KVLightUndoableFunctionChange.h"
#include "app/light/changes/KVLightUndoableTextChange.h"
#include "app/light/changes/KVLightUndoableTimeChange.h"
#include "app/light/changes/KVLightUndoableTrackChange.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

using namespace app;

namespace {

// The text the failed opens below must show. It is compared whole, so an open that fails with some
// other message fails the test too.
const char* const kBadRecord = "Can't understand the file format (deserialization error).";

// Binary mode keeps line ends as they are on disk, which a byte comparison needs. A file that
// can't be opened gives an empty string, not an error, so callers must check for that themselves.
std::string Bytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The fixture is itself an editor: the unqualified program, history, ui and link in the tests are
// its own. Tests that reopen a file create a second LightEditor, so that what they compare has
// come through the file.
struct LightDocumentFileTest : ::testing::Test, testkit::LightEditor {
    testkit::TempFolder temp{"kvlight"};

    QString Path(const char* name) const { return QString::fromStdString(temp.File(name)); }

    // The arguments after the program go unchanged to the Initialize of R, so their order and
    // meaning depend on the record type named at the call.
    template <typename R, typename... A> void Record(A&&... args) {
        auto record = std::make_shared<R>();
        record->Initialize(program, std::forward<A>(args)...);
        history.Record(record);
    }
    void Text(int32_t channel, const char* name, const char* value) {
        Record<KVLightUndoableTextChange>(channel, QString::fromLatin1(name), QString::fromLatin1(value));
    }
    // The vectors run in parallel, one entry per segment index, and indices count from 1. For a
    // removal (insert false) the values describe the segments being taken out, because undoing it
    // puts them back from the record.
    void Group(bool insert, int32_t channel, bool onState, std::vector<int32_t> indices,
               std::vector<int32_t> b, std::vector<double> t, std::vector<QString> codes,
               std::vector<int32_t> b2) {
        auto record = std::make_shared<KVLightUndoableTrackChange>();
        record->InitializeGroup(program, insert, channel, onState, indices, b, t, codes, b2);
        history.Record(record);
    }
    // One of every kind of edit; returns the program after each, from the empty one on.
    std::vector<std::string> BuildDocument() {
        // The states are indexed by history position: states[0] is the empty program and states[i]
        // the program after i edits. This holds only while each step records exactly one change;
        // the twelve steps give thirteen states.
        std::vector<std::string> states{testkit::Snapshot(program)};
        auto step = [&](auto&& edit) {
            edit();
            states.push_back(testkit::Snapshot(program));
        };
        step([&] { Text(1, "Max Current", "150"); });
        step([&] { Text(2, "Light Color", "FF"); });
        step([&] { Text(0, "XMit Max", "2100"); });
        step([&] { Text(6, "No Signal", "Bottom"); });
        // Segment 3 gets a function code along with its second brightness because a plain
        // segment's second brightness does not survive a file. Segment 1, which is plain,
        // therefore has 0.
        step([&] {
            Group(true, 1, false, {1, 2, 3}, {10, 20, 30}, {0.5, 1.25, 2.5}, {"", "P", "PT"}, {0, 40, 5});
        });
        step([&] { Group(true, 2, true, {1, 2}, {70, 80}, {0.01, 1}, {"", ""}, {0, 0}); });
        step([&] { Group(true, 5, false, {1}, {100}, {0.3}, {""}, {0}); });
        // The old value must be what the program holds at this point, here the 1.25 given to
        // segment 2 above. Undo goes back to the old value, so a wrong one would miss the earlier
        // snapshot. The same goes for 70, 5 and the empty code in the next three steps.
        step([&] { Record<KVLightUndoableTimeChange>(1, false, 2, 1.25, 0.07); });
        step([&] { Record<KVLightUndoableBrightnessChange>(2, true, 1, 70.0, 33.0); });
        step([&] { Record<KVLightUndoableBrightness2Change>(1, false, 3, 5.0, 60.0); });
        step([&] { Record<KVLightUndoableFunctionChange>(2, true, 2, QString(), QStringLiteral("P")); });
        // The removed values are the current ones, not those first inserted: segment 3 came in
        // with a second brightness of 5, and an edit above made it 60. Segment 2 stays and becomes
        // the track's only segment.
        step([&] { Group(false, 1, false, {1, 3}, {10, 30}, {0.5, 2.5}, {"", "PT"}, {0, 60}); });
        return states;
    }
    // Queues the path as the answer to the save dialog before asking for the save. The check is an
    // EXPECT because gtest's ASSERT macros can't be used in a function that returns a value.
    QString Save(const char* name) {
        const QString path = Path(name);
        ui.saveAnswers = {path};
        EXPECT_TRUE(history.SaveHistoryAs());
        return path;
    }
};

} // namespace

// The records are never applied. They name segments such as 5 and 7 in a program whose tracks are
// empty, so this covers only the way from fields to line and back; whether a record fits its
// program is tested with whole documents further down.
TEST_F(LightDocumentFileTest, EveryRecordLineSurvivesAFile) {
    std::vector<std::pair<QString, QStringList>> lines;
    auto keep = [&](IUndoableChange& record) {
        QString name;
        QStringList fields;
        record.Serialize(name, fields);
        lines.emplace_back(name, fields);
    };
    KVLightUndoableTextChange text;
    text.Initialize(program, 3, "Light Color", "1A2B3C");
    keep(text);
    // Both directions are written in both forms: plain segments, and segments with a function code
    // and second brightness. The hand-written lines further down show the difference: three fields
    // a segment in KVLightTrackInsert, five in KVLightTrackInsert2.
    for (bool insert : {true, false}) {
        KVLightUndoableTrackChange plain, advanced;
        plain.InitializeGroup(program, insert, 4, true, {1, 5}, {0, 100}, {0.01, 2.5}, {"", ""}, {0, 0});
        advanced.InitializeGroup(program, insert, 2, false, {2}, {55}, {1.25}, {"PT"}, {45});
        keep(plain);
        keep(advanced);
    }
    KVLightUndoableTimeChange time;
    time.Initialize(program, 1, false, 2, 1, 0.25);
    KVLightUndoableBrightnessChange brightness;
    brightness.Initialize(program, 6, true, 3, 0, 100);
    KVLightUndoableBrightness2Change brightness2;
    brightness2.Initialize(program, 5, false, 1, 20, 80);
    KVLightUndoableFunctionChange function;
    function.Initialize(program, 1, true, 7, "P", "X");
    // The list type is spelled out because the four addresses have different pointer types, from
    // which a bare braced list could not deduce a common one.
    for (IUndoableChange* record :
         std::initializer_list<IUndoableChange*>{&time, &brightness, &brightness2, &function})
        keep(*record);

    const QString path = Path("lines.kvlight");
    {
        KVIOWriter writer(link);
        for (const auto& [name, fields] : lines)
            writer.WriteArray(name, fields);
        ASSERT_EQ(writer.Save(path), 0);
    }
    KVIOReader reader(link);
    ASSERT_EQ(reader.Load(path), 0);
    for (const auto& [name, fields] : lines) {
        QString readName;
        // Lines come back in the order written, so the loop reads in step with the list. The name
        // is checked first because the loader chooses the record type by it.
        const QStringList readFields = reader.ReadArray(readName);
        ASSERT_EQ(readName, name);
        ChangePtr record = KVLightHistoryLoader(program).Load(readName);
        // The null test comes first so that a name without a record fails here and is not
        // dereferenced.
        ASSERT_TRUE(record && record->Deserialize(history, readName, readFields)) << name.toStdString();
        QString againName;
        QStringList againFields;
        record->Serialize(againName, againFields);
        EXPECT_EQ(againName, name);
        EXPECT_EQ(againFields, fields) << name.toStdString();
    }
}

TEST_F(LightDocumentFileTest, SavedDocumentReopensAndStepsThroughTheSameStates) {
    const std::vector<std::string> states = BuildDocument();
    const QString path = Save("program.kvlight");

    testkit::LightEditor reopened;
    ASSERT_TRUE(reopened.history.OpenHistory(path));
    EXPECT_EQ(testkit::Snapshot(reopened.program), states.back());
    // The decrement happens in the condition, so the body sees 11 down to 0 for thirteen states.
    // The first undo is compared with states[11] and the last with the empty program, and the
    // unsigned index never wraps inside the body.
    for (size_t i = states.size() - 1; i-- > 0;) {
        reopened.history.Undo(false);
        ASSERT_EQ(testkit::Snapshot(reopened.program), states[i]) << "after undoing to step " << i;
    }
    for (size_t i = 1; i < states.size(); ++i) {
        reopened.history.Redo(false);
        ASSERT_EQ(testkit::Snapshot(reopened.program), states[i]) << "after redoing step " << i;
    }
}

// Pins down a known loss: the line for a plain segment has no field for the second brightness, so
// 50 lives only in the record in memory and reads back as 0.
TEST_F(LightDocumentFileTest, SecondBrightnessOfAPlainSegmentIsLostThroughItsDeletion) {
    Group(true, 1, false, {1}, {60}, {1}, {""}, {50});
    Group(false, 1, false, {1}, {60}, {1}, {""}, {50});
    history.Undo(false);
    EXPECT_EQ(program.Track(1).GetTrack(1).brightness2(), 50) << "in the session the record still holds it";
    // The deletion must be applied again before saving. The reopened document then stands after
    // it, and its one undo restores the segment from the deletion record as read from the file.
    history.Redo(false);
    const QString path = Save("lost.kvlight");

    testkit::LightEditor reopened;
    ASSERT_TRUE(reopened.history.OpenHistory(path));
    reopened.history.Undo(false);
    // The count is asserted first because the next lines read segment 1, which must exist.
    ASSERT_EQ(reopened.program.Track(1).GetTrackCount(), 1);
    EXPECT_EQ(reopened.program.Track(1).GetTrack(1).brightness2(), 0);
    EXPECT_EQ(reopened.program.Track(1).GetTrack(1).brightness(), 60);
}

TEST_F(LightDocumentFileTest, DamagedDocumentFailsTheOpenAndKeepsTheOpenOne) {
    struct Case {
        const char* why;
        QString name;
        QStringList fields;
        const char* position = "2"; // below 2, the damaged record is in the redo tail
    };
    // The insert written ahead of the damaged record gives the track three segments, so index 4 is
    // the first that can't be edited or removed. An insert could still append at 4, which is why
    // that case uses 5.
    for (const Case& c : std::vector<Case>{
             {"channel 7", "KVLightTrackInsert", {"7", "0", "1", "50", "1"}},
             {"segment beyond its track", "KVLightBrightness", {"1", "0", "4", "0", "50"}},
             {"removal beyond its track", "KVLightTrackRemove", {"1", "0", "2", "50", "1", "4", "50", "1"}},
             {"indices not ascending", "KVLightTrackInsert", {"1", "0", "2", "50", "1", "1", "50", "1"}},
             {"colour not hexadecimal", "KVLightText", {"1", "Light Color", "FFFFFF", "blue"}},
             {"number beyond 32 bits", "KVLightTime", {"1", "0", "99999999999", "1", "2"}},
             {"redo tail: segment beyond its track", "KVLightBrightness", {"1", "0", "4", "0", "50"}, "1"},
             {"redo tail: insert beyond its track", "KVLightTrackInsert", {"1", "0", "5", "50", "1"}, "1"},
             {"redo tail: removal beyond its track", "KVLightTrackRemove", {"1", "0", "4", "50", "1"}, "1"},
         }) {
        const QString path = Path("damaged.kvlight");
        {
            KVIOWriter writer(link);
            // The first field is the number of records and the second how many of them are
            // applied. With position 1 only the insert is applied, so the open has to check the
            // redo tail as well to find the damage.
            writer.WriteArray("KVLight", {"2", c.position, "0", "2"});
            writer.WriteArray("KVLightTrackInsert",
                              {"1", "0", "1", "10", "1", "2", "20", "1", "3", "30", "1"});
            writer.WriteArray(c.name, c.fields);
            ASSERT_EQ(writer.Save(path), 0);
        }
        testkit::LightEditor editor;
        // One recorded edit gives the open document content to lose: its snapshot differs from an
        // empty program's and its history length is 1, so an open that cleared it would be
        // noticed.
        auto text = std::make_shared<KVLightUndoableTextChange>();
        text->Initialize(editor.program, 2, "Trip Point", "80");
        editor.history.Record(text);
        const std::string before = testkit::Snapshot(editor.program);

        editor.ui.boxAnswers = {MessageResult::No}; // do not save the open document
        EXPECT_FALSE(editor.history.OpenHistory(path)) << c.why;
        ASSERT_FALSE(editor.ui.boxes.empty()) << c.why;
        // The last box is the one to check, since the question about saving the open document
        // comes before it.
        EXPECT_EQ(editor.ui.boxes.back().text.toStdString(), kBadRecord) << c.why;
        EXPECT_EQ(testkit::Snapshot(editor.program), before) << c.why;
        EXPECT_EQ(editor.history.Length(), 1) << c.why;
    }
}

TEST_F(LightDocumentFileTest, ADocumentHoldsAtMostTheSegmentLimit) {
    for (const int32_t segments : {LightProgram::kSegmentLimit, LightProgram::kSegmentLimit + 1}) {
        // Records of up to 1,000 segments appended to one track, all but the
        // last applied: a redo tail past the limit fails the open as well.
        const int32_t records = (segments + 999) / 1000;
        const QString path = Path("segments.kvlight");
        {
            KVIOWriter writer(link);
            writer.WriteArray("KVLight", {QString::number(records), QString::number(records - 1), "0", "2"});
            // Each record starts where the one before ended, so it appends. For example, 2,500
            // segments make three records starting at 1, 1001 and 2001, the last with 500
            // segments, which agrees with the rounded-up count in the header.
            for (int32_t first = 1; first <= segments; first += 1000) {
                QStringList fields{"1", "0"};
                for (int32_t i = first; i <= std::min(segments, first + 999); ++i)
                    fields << QString::number(i) << "50"
                           << ".1";
                writer.WriteArray("KVLightTrackInsert", fields);
            }
            ASSERT_EQ(writer.Save(path), 0);
        }
        testkit::LightEditor editor;
        const bool fits = segments <= LightProgram::kSegmentLimit;
        EXPECT_EQ(editor.history.OpenHistory(path), fits) << segments;
        if (fits) {
            // The last record is still in the redo tail after the open, so the full count is
            // reached only after this redo.
            editor.history.Redo(false);
            EXPECT_EQ(editor.program.SegmentCount(), segments);
        } else {
            // A fresh editor has nothing to save, so no question comes first and the error is the
            // only box.
            ASSERT_EQ(editor.ui.boxes.size(), 1u);
            EXPECT_EQ(editor.ui.boxes[0].text.toStdString(), kBadRecord);
            EXPECT_EQ(editor.program.SegmentCount(), 0);
            EXPECT_EQ(editor.history.Length(), 0);
        }
    }
}

namespace {

// Switches the C library and Qt to German number formats for its lifetime,
// building the locale into a temporary folder when the system lacks it.
class GermanLocale {
public:
    GermanLocale() {
        // A null result means the system doesn't have the locale and nothing was changed; only
        // then is it built.
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
            const std::string command =
                "localedef -i de_DE -f UTF-8 '" + folder_.File("de_DE.UTF-8") + "' >/dev/null 2>&1";
            if (std::system(command.c_str()) == 0) {
                // The old value is copied into a string before setenv, which may invalidate the
                // pointer getenv returned.
                const char* old = std::getenv("LOCPATH");
                savedLocPath_ = old ? std::optional<std::string>(old) : std::nullopt;
                setenv("LOCPATH", folder_.Path().c_str(), 1);
                std::setlocale(LC_ALL, "de_DE.UTF-8");
            }
        }
        // Tests the effect and not the return values: the locale counts as active only if printf
        // really writes a decimal comma. This covers a failed build and a failed second setlocale
        // alike.
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        active_ = std::string(text) == "1,5";
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~GermanLocale() {
        // This body runs before the members are destroyed, so the temporary folder with the
        // locale's files is still there while the process switches away from it.
        QLocale::setDefault(saved_);
        std::setlocale(LC_ALL, "C");
        if (savedLocPath_)
            setenv("LOCPATH", savedLocPath_->c_str(), 1);
        else
            unsetenv("LOCPATH");
    }
    bool Active() const { return active_; }

private:
    testkit::TempFolder folder_{"kvlocale"};
    // Default construction copies Qt's current default locale, and members are initialised before
    // the constructor body, so this holds the locale from before the switch.
    QLocale saved_;
    std::optional<std::string> savedLocPath_;
    bool active_ = false;
};

} // namespace

TEST_F(LightDocumentFileTest, GermanLocaleChangesNoByteOfASavedDocument) {
    const std::vector<std::string> states = BuildDocument();
    const std::string plain = Bytes(Save("c.kvlight"));
    // An unreadable file also gives an empty string, and two of those would compare equal below.
    ASSERT_FALSE(plain.empty());

    GermanLocale german;
    if (!german.Active())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed and localedef could not build it";
    // The same history is saved again, now under the German locale. Times such as 1.25 and 0.07
    // would show a decimal comma, and 2100 a thousands separator.
    EXPECT_EQ(Bytes(Save("de.kvlight")), plain);
    testkit::LightEditor reopened;
    // The reading side: a parser that follows the locale would stop at the point and take 1.25 as
    // 1, which the snapshot would show.
    ASSERT_TRUE(reopened.history.OpenHistory(Path("c.kvlight")));
    EXPECT_EQ(testkit::Snapshot(reopened.program), states.back());
}

namespace {

// The program and the simulator's canvas.
std::string State(testkit::LightEditor& e) {
    // The canvas colour is kept in the document's simulator settings and not in the program, so it
    // is added here for the case that changes it.
    return testkit::Snapshot(e.program) + "canvas " +
           std::to_string(e.document.SimulatorSettings().BackColor());
}

} // namespace

TEST_F(LightDocumentFileTest, CheckingTheRedoTailAndFailedOpensChangeNothing) {
    // Records whose stored old values are not what their redo replaces, as a
    // document made elsewhere may hold them: checking them on open must leave
    // the program as the applied records make it, and an open that fails after
    // them must leave the open document exactly as it was.
    using Lines = std::vector<std::pair<QString, QStringList>>;
    const std::pair<QString, QStringList> segment{"KVLightTrackInsert2", {"1", "0", "1", "10", "1", "", "0"}};
    struct Case {
        const char* why;
        Lines applied; // records 1..position
        Lines tail;
    };
    // In the brightness case the applied segment has 10 but the tail record claims 5 as the old
    // value. A check that redid and then undid that record would leave 5 behind. The other cases
    // do the same for other values; the removal describes a segment of 99 where 10 stands.
    for (const Case& c : std::vector<Case>{
             {"transmitter range", {}, {{"KVLightText", {"0", "XMit Min", "900", "1000"}}}},
             {"channel setting", {}, {{"KVLightText", {"3", "Max Current", "77", "120"}}}},
             {"colour", {}, {{"KVLightText", {"2", "Light Color", "FF", "FF00"}}}},
             {"simulator canvas", {}, {{"KVLightText", {"0", "Sim Background Color", "1,2,3", "4,5,6"}}}},
             {"brightness", {segment}, {{"KVLightBrightness", {"1", "0", "1", "5", "60"}}}},
             {"second brightness", {segment}, {{"KVLightBrightness2", {"1", "0", "1", "40", "60"}}}},
             {"function", {segment}, {{"KVLightFunction", {"1", "0", "1", "PT", "P"}}}},
             {"time", {segment}, {{"KVLightTime", {"1", "0", "1", "2", ".5"}}}},
             {"removal", {segment}, {{"KVLightTrackRemove2", {"1", "0", "1", "99", "2", "P", "30"}}}},
             {"several",
              {segment},
              {{"KVLightText", {"0", "XMit Max", "2000", "1900"}},
               {"KVLightTrackRemove", {"1", "0", "1", "99", "2"}},
               {"KVLightText", {"1", "Trip Point", "10", "20"}}}},
         }) {
        SCOPED_TRACE(c.why);
        auto write = [&](const char* name, const Lines& records, int32_t position) {
            const QString path = Path(name);
            KVIOWriter writer(link);
            writer.WriteArray("KVLight",
                              {QString::number(records.size()), QString::number(position), "0", "2"});
            for (const auto& [record, fields] : records)
                writer.WriteArray(record, fields);
            EXPECT_EQ(writer.Save(path), 0);
            return path;
        };
        Lines all = c.applied;
        all.insert(all.end(), c.tail.begin(), c.tail.end());
        // The tail follows the applied records directly, so their number is the position. It is 0
        // where a case applies none.
        const auto position = static_cast<int32_t>(c.applied.size());
        // What the applied records alone make.
        testkit::LightEditor expected;
        ASSERT_TRUE(expected.history.OpenHistory(write("applied.kvlight", c.applied, position)));

        testkit::LightEditor editor;
        // Called twice, before the first open and again after New, to bring the editor to the same
        // state both times. It makes two history entries, the text and the added segment, which is
        // the length expected at the end.
        auto open = [&] {
            auto text = std::make_shared<KVLightUndoableTextChange>();
            text->Initialize(editor.program, 2, "Trip Point", "70");
            editor.history.Record(text);
            editor.document.AddSegment(3, 0, true);
        };
        open();
        const std::string before = State(editor);
        editor.ui.boxAnswers = {MessageResult::No};
        ASSERT_TRUE(editor.history.OpenHistory(write("tail.kvlight", all, position)));
        EXPECT_EQ(State(editor), State(expected));
        // Redoing the tail moves settings and canvas away from their defaults, so the comparison
        // after New would reveal any value that New kept.
        for (size_t i = 0; i < c.tail.size(); ++i)
            editor.history.Redo(false);

        // The same tail followed by a record that cannot apply fails the open.
        editor.ui.boxAnswers = {MessageResult::No};
        ASSERT_TRUE(editor.history.NewHistory());
        open();
        EXPECT_EQ(State(editor), before) << "New gives every default";
        Lines damaged = all;
        // No record in these documents puts a segment on this track, so segment 9 can't exist. The
        // record stands last so that the open meets the rest of the tail first and must leave no
        // trace of it.
        damaged.push_back({"KVLightBrightness", {"6", "1", "9", "0", "50"}});
        editor.ui.boxAnswers = {MessageResult::No};
        EXPECT_FALSE(editor.history.OpenHistory(write("damaged.kvlight", damaged, position)));
        EXPECT_EQ(State(editor), before);
        EXPECT_EQ(editor.history.Length(), 2);
        // The document must still count as unsaved, or its two edits could later be dropped
        // without a question.
        EXPECT_TRUE(editor.history.SaveDirty());
    }
}
