// The history's members and the order of their events, against record files
// kept in memory.

#include "testkit/documents/DocumentTestSupport.h"
#include "testkit/documents/RecordFileFake.h"

#include "app/core/base/debug/KVDebug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using app::History;
using app::MessageResult;
using testkit::Log;
using testkit::Step;

namespace {

// Log entry of the question box, as title and text joined by colons. Logs are compared word for
// word, so a changed title or wording fails each case that expects it.
const std::string kQuestion = "box:KVLink?:Changes have been made. Would you like to save them?";

// A history with its editor, user interface and files.
struct FakeFiles {
    // Held in a base of its own because bases are built in order of declaration and before
    // members: the editor takes a reference to files in its constructor, so files must exist by
    // then.
    testkit::RecordFileFake files;
};

// A history with its editor, user interface and files.
struct Document : FakeFiles, testkit::Editor {
    Document() : testkit::Editor(files) {}
    // A saved document /d/doc.kvlight of the records a, b, c with b and c undone.
    void SaveDocumentWithRedoTail() {
        // Ends at position 1 of 3 with a clean, named document. A failed assertion inside returns
        // from this helper only, and the calling test goes on.
        Record({"a", "b", "c"});
        history.Undo(false);
        history.Undo(false);
        ui.fileAnswers = {QString("/d/doc.kvlight")};
        ASSERT_TRUE(history.SaveHistoryAs());
    }
};

// The fixture is the document itself, so tests reach history, ui, model, files and log without a
// prefix.
struct HistoryTest : ::testing::Test, Document {};

using Action = std::function<void(Document&)>;

// One row of an event table. The expected log covers the action alone and must match completely,
// so an extra event fails as surely as a missing one.
struct EventCase {
    const char* name;
    Action setup;
    Action action;
    Log expected;
    bool dirtyAfter;
    // Names of the records in effect, oldest first; undone records waiting for a redo are not
    // among them.
    std::vector<QString> appliedAfter;
};

// Each row gets a fresh document, so rows can't influence each other and may stand in any order.
// The checks don't stop the loop, and the row's name tells which one failed.
void RunCases(const std::vector<EventCase>& cases) {
    for (const EventCase& c : cases) {
        Document t;
        c.setup(t);
        // Drops the events of the setup, so a row lists just what its action causes.
        t.log.clear();
        c.action(t);
        EXPECT_EQ(t.log, c.expected) << c.name;
        EXPECT_EQ(t.history.SaveDirty(), c.dirtyAfter) << c.name;
        EXPECT_EQ(t.model.applied, c.appliedAfter) << c.name;
    }
}

// The test class is built per case; the fixture of the TEST_F itself is unused.
class HistoryEvents : public ::testing::Test {};

const Action kNothing = [](Document&) {};
const Action kRecordA = [](Document& t) { t.Record({"a"}); };
// The second argument keeps the document clean. The events are the same as for a plain record, and
// only the dirty state differs.
const Action kRecordAClean = [](Document& t) { t.Record({"a"}, true); };

} // namespace

TEST_F(HistoryEvents, RecordUndoRedoAndFreezing) {
    // Both steps leave the document clean, so a dirty state after the redo rows can only come from
    // the redo.
    const Action undoneA = [](Document& t) {
        t.Record({"a"}, true);
        t.history.Undo(true);
    };
    // A plain undo or redo first asks the filter, then marks the document dirty. The quiet form
    // skips both, so neither Filtering nor SaveStateChanged is logged. With no freeze around it, a
    // command sends Changed after its Unfreezing.
    RunCases({
        {"Record",
         kNothing,
         kRecordA,
         {"Freezing", "redo:a", "UndoStateChanged", "SaveStateChanged", "Unfreezing", "Changed"},
         true,
         {"a"}},
        {"Record keeping clean",
         kNothing,
         kRecordAClean,
         {"Freezing", "redo:a", "UndoStateChanged", "SaveStateChanged", "Unfreezing", "Changed"},
         false,
         {"a"}},
        {"Undo",
         kRecordAClean,
         [](Document& t) { t.history.Undo(false); },
         {"Filtering:undo:a", "Freezing", "undo:a", "SaveStateChanged", "UndoStateChanged", "Unfreezing",
          "Changed"},
         true,
         {}},
        {"quiet Undo",
         kRecordAClean,
         [](Document& t) { t.history.Undo(true); },
         {"Freezing", "undo:a", "UndoStateChanged", "Unfreezing", "Changed"},
         false,
         {}},
        {"Redo",
         undoneA,
         [](Document& t) { t.history.Redo(false); },
         {"Filtering:redo:a", "Freezing", "redo:a", "SaveStateChanged", "UndoStateChanged", "Unfreezing",
          "Changed"},
         true,
         {"a"}},
        {"quiet Redo",
         undoneA,
         [](Document& t) { t.history.Redo(true); },
         {"Freezing", "redo:a", "UndoStateChanged", "Unfreezing", "Changed"},
         false,
         {"a"}},
        {"nested Freeze",
         kNothing,
         [](Document& t) {
             // Freezes are counted: 1, 2, 1, 0. Only the step up from zero and the step back to
             // zero are announced, so two pairs give one Freezing and one Unfreezing.
             t.history.Freeze();
             t.history.Freeze();
             t.history.Unfreeze();
             t.history.Unfreeze();
         },
         {"Freezing", "Unfreezing"},
         false,
         {}},
        {"Record inside Freeze",
         kNothing,
         [](Document& t) {
             // The outer freeze holds the count at 1, so the record's own freeze goes to 2 and
             // back in silence. Changed therefore comes before Unfreezing here, the reverse of a
             // record on its own.
             t.history.Freeze();
             t.Record({"a"});
             t.history.Unfreeze();
         },
         {"Freezing", "redo:a", "UndoStateChanged", "SaveStateChanged", "Changed", "Unfreezing"},
         true,
         {"a"}},
        {"quick freeze",
         kNothing,
         [](Document& t) {
             t.history.QuickFreeze();
             t.history.QuickUnfreeze();
         },
         {"Freezing", "Unfreezing:quick"},
         false,
         {}},
    });
}

TEST_F(HistoryTest, CancelledFilteringChangesNothing) {
    Record({"a"});
    // The slot answers through the cancel reference, which works because a functor connected
    // without a context object runs directly inside the emit. A queued call would answer too late.
    QObject::connect(&history, &History::FilteringRequested,
                     [](app::ChangePtr&, bool, bool& cancel) { cancel = true; });
    history.Undo(false);
    ASSERT_TRUE(history.CanUndo());
    // A quiet undo doesn't ask the filter, so it succeeds with the cancelling slot still connected
    // and leaves a record for the redo below.
    history.Undo(true);
    log.clear();
    history.Redo(false);
    // The request is the only event: a cancelled step ends before anything is frozen, applied or
    // announced.
    EXPECT_EQ(log, Log({"Filtering:redo:a"}));
    EXPECT_TRUE(history.CanRedo());
    EXPECT_TRUE(model.applied.empty());
}

TEST_F(HistoryTest, RecordAfterUndoDropsTheRedoTail) {
    Record({"a", "b", "c"});
    history.Undo(false);
    history.Undo(false);
    Record({"d"});
    // Two undos leave position 1 of 3. Recording d there discards b and c, so the length is 1 + 1
    // = 2 and not 4.
    EXPECT_EQ(history.Length(), 2);
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(model.applied, std::vector<QString>({"a", "d"}));
}

TEST_F(HistoryTest, MisuseAsserts) {
    // An empty history has nothing to undo or redo, so callers have to ask CanUndo or CanRedo
    // first.
    EXPECT_THROW(history.Undo(true), app::AbandonError);
    EXPECT_THROW(history.Redo(true), app::AbandonError);
    EXPECT_THROW(history.Record(nullptr), app::AbandonError);
    // Both file dialogs need a filter. The empty path in the open call below matters too, since it
    // is what leads to the dialog.
    history.SetFilter("");
    EXPECT_THROW(history.SaveHistoryAs(), app::AbandonError);
    EXPECT_THROW(history.OpenHistory(""), app::AbandonError);
}

TEST_F(HistoryEvents, FileCommandsAndTheSaveQuestion) {
    const Action dirty = [](Document& t) { t.Record({"a"}); };
    const Action savedDocument = [](Document& t) { t.SaveDocumentWithRedoTail(); };
    // New empties the document, but the saved file stays in the in-memory files, so a later open
    // can read it back.
    const Action savedThenNew = [](Document& t) {
        t.SaveDocumentWithRedoTail();
        ASSERT_TRUE(t.history.NewHistory());
    };
    // Clearing a document that has the single record a applied. The undo is quiet, and its
    // notifications fall inside the freeze; a document with more applied records would log more
    // undo entries.
    const Log reset = {
        "busy", "Freezing", "undo:a", "UndoStateChanged", "Changed", "Unfreezing", "ResettingToDefaults",
        "idle"};
    const Log newEvents = {"UndoStateChanged", "SaveStateChanged", "NewFileCreating", "NewFileCreated"};
    auto concat = [](std::initializer_list<Log> parts) {
        Log all;
        for (const Log& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // The answers are captured by value because the returned action runs after this call has
    // ended. An empty optional stands for a cancelled file dialog.
    auto newWith = [](std::vector<MessageResult> boxes, std::vector<std::optional<QString>> dialogs) {
        return [boxes, dialogs](Document& t) {
            t.ui.boxAnswers.assign(boxes.begin(), boxes.end());
            t.ui.fileAnswers.assign(dialogs.begin(), dialogs.end());
            t.history.NewHistory();
        };
    };
    // Nothing is torn down until the question is settled: a cancelled box or dialog ends the log
    // there, with the document still dirty and a still applied. In FileSaved entries the part
    // after < is empty on a first save and repeats the path when a named document is saved again.
    RunCases({
        {"New on a clean document asks nothing",
         kRecordAClean,
         newWith({}, {}),
         concat({reset, newEvents}),
         false,
         {}},
        {"New, question cancelled", dirty, newWith({MessageResult::Cancel}, {}), {kQuestion}, true, {"a"}},
        {"New, changes dropped",
         dirty,
         newWith({MessageResult::No}, {}),
         concat({{kQuestion}, reset, newEvents}),
         false,
         {}},
        {"New, saving cancelled",
         dirty,
         newWith({MessageResult::Yes}, {std::nullopt}),
         {kQuestion, "save-dialog:"},
         true,
         {"a"}},
        {"New, saved first",
         dirty,
         newWith({MessageResult::Yes}, {QString("/d/x.kvlight")}),
         concat({{kQuestion, "save-dialog:", "busy", "idle", "SaveStateChanged", "UndoStateChanged",
                  "FileSaved:/d/x.kvlight<"},
                 reset,
                 newEvents}),
         false,
         {}},
        {"Save as, unnamed",
         dirty,
         [](Document& t) {
             // Without a path SaveHistory has to ask for one, so it shows the same dialog as
             // SaveHistoryAs.
             t.ui.fileAnswers = {QString("/d/x.kvlight")};
             t.history.SaveHistory();
         },
         {"save-dialog:", "busy", "idle", "SaveStateChanged", "UndoStateChanged", "FileSaved:/d/x.kvlight<"},
         false,
         {"a"}},
        {"Save, named: no dialog",
         savedDocument,
         [](Document& t) {
             // The setup stands at position 1 of 3, so d replaces the undone b and c, which leaves
             // a and d.
             t.Record({"d"});
             // The runner cleared the log before this action, so the events of the record just
             // made have to be dropped here.
             t.log.clear();
             t.history.SaveHistory();
         },
         {"busy", "idle", "SaveStateChanged", "UndoStateChanged", "FileSaved:/d/doc.kvlight</d/doc.kvlight"},
         false,
         {"a", "d"}},
        {"Save fails",
         dirty,
         [](Document& t) {
             // A save code other than zero makes the write fail. The document must then stay
             // dirty, and no save event may follow the error box.
             t.files.saveCode = 1;
             t.ui.fileAnswers = {QString("/d/x.kvlight")};
             EXPECT_FALSE(t.history.SaveHistoryAs());
             // The chosen path is taken over only after a successful write; otherwise the next
             // SaveHistory would write to it without asking.
             EXPECT_EQ(t.history.savePath(), "");
         },
         {"save-dialog:", "busy", "idle", "box:Error!:Can't save the file."},
         true,
         {"a"}},
        {"the question on a named document still shows the dialog",
         savedDocument,
         [](Document& t) {
             t.Record({"d"});
             t.log.clear();
             // Yes leads to the dialog, which has no answer queued and so counts as cancelled.
             // That makes the exit fail with the changes kept.
             t.ui.boxAnswers = {MessageResult::Yes};
             EXPECT_FALSE(t.history.ExitHistory());
         },
         {kQuestion, "save-dialog:/d/doc.kvlight"},
         true,
         {"a", "d"}},
        {"Open, dialog cancelled",
         kNothing,
         [](Document& t) { EXPECT_FALSE(t.history.OpenHistory("")); },
         {"open-dialog"},
         false,
         {}},
        {"Open",
         savedThenNew,
         [](Document& t) {
             // The document is empty and clean at this point, so no question and no undo come
             // before the load. The empty path makes the open ask for a file.
             t.ui.fileAnswers = {QString("/d/doc.kvlight")};
             EXPECT_TRUE(t.history.OpenHistory(""));
         },
         // The redo tail (b, c) is applied and reverted once, unannounced, to check that it fits.
         {"open-dialog", "busy", "Freezing", "ResettingToDefaults", "redo:a", "UndoStateChanged", "Changed",
          "redo:b", "redo:c", "undo:c", "undo:b", "UndoStateChanged", "SaveStateChanged",
          "FileOpened:/d/doc.kvlight", "Unfreezing", "idle"},
         false,
         {"a"}},
        {"Open, question cancelled",
         dirty,
         [](Document& t) { EXPECT_FALSE(t.history.OpenHistory("/d/doc.kvlight")); },
         {kQuestion, "FileOpenFailed:/d/doc.kvlight"},
         true,
         {"a"}},
        {"Open, missing file",
         dirty,
         [](Document& t) {
             // The file is read before the current document is touched, so even after the user
             // agreed to drop the changes, a missing file leaves a applied and the document dirty.
             t.ui.boxAnswers = {MessageResult::No};
             EXPECT_FALSE(t.history.OpenHistory("/d/none"));
         },
         {kQuestion, "busy", "idle", "box:Error!:File not found.", "FileOpenFailed:/d/none"},
         true,
         {"a"}},
    });
}

TEST_F(HistoryTest, DialogsOfferTheFilterAndEveryFile) {
    // One cancelled answer for each of the two dialogs. The document is clean, so opening asks no
    // question first.
    ui.fileAnswers = {std::nullopt, std::nullopt};
    history.OpenHistory("");
    history.SaveHistoryAs();
    ASSERT_EQ(ui.dialogs.size(), 2u);
    for (const auto& request : ui.dialogs)
        EXPECT_EQ(request.filter, "KVLight Programs (*.kvlight);;All Files (*)");
}

// The dialogs start from the current document: Open in its folder, Save As
// on its own name; with none the user interface picks the folder.
TEST_F(HistoryTest, DialogsStartFromTheCurrentDocument) {
    // Answers are used in the order of the calls below: the open is cancelled, the save succeeds,
    // and the last two are cancelled, which leaves the saved path as the current document.
    ui.fileAnswers = {std::nullopt, QString("/d/sub/doc.kvlight"), std::nullopt, std::nullopt};
    history.OpenHistory("");
    ASSERT_TRUE(history.SaveHistoryAs());
    history.OpenHistory("");
    history.SaveHistoryAs();
    ASSERT_EQ(ui.dialogs.size(), 4u);
    EXPECT_EQ(ui.dialogs[0].initialPath, "");
    EXPECT_EQ(ui.dialogs[1].initialPath, "");
    EXPECT_EQ(ui.dialogs[2].initialPath, "/d/sub");
    EXPECT_EQ(ui.dialogs[3].initialPath, "/d/sub/doc.kvlight");
    EXPECT_EQ(history.DocumentFolder(), "/d/sub");
}

TEST_F(HistoryTest, SavedDocumentReopensWithItsRedoTailAndStopPoint) {
    Record({"a", "b"});
    // Set at position 2, after a and b. Recording and undoing c then gives three records, position
    // 2 and stop point 2.
    history.SetUndoStopPoint();
    Record({"c"});
    history.Undo(false);
    ui.fileAnswers = {QString("/d/doc.kvlight")};
    ASSERT_TRUE(history.SaveHistoryAs());
    using testkit::Line;
    // After the format name the header holds the record count 3, the position 2 and the stop point
    // 2. The undone c is written as well, or the redo after reopening would have nothing to apply.
    EXPECT_EQ(files.files["/d/doc.kvlight"],
              std::vector<Line>(
                  {{u"KVLight", u"3", u"2", u"2", u"2"}, {u"Step", u"a"}, {u"Step", u"b"}, {u"Step", u"c"}}));

    // Empties the document first, so what the checks below find must come from the file.
    ASSERT_TRUE(history.NewHistory());
    ASSERT_TRUE(history.OpenHistory("/d/doc.kvlight"));
    EXPECT_EQ(model.applied, std::vector<QString>({"a", "b"}));
    EXPECT_EQ(history.Length(), 3);
    // Position 2 equals the stop point 2, so undo is refused although a and b are applied.
    EXPECT_FALSE(history.CanUndo()) << "the stop point came back";
    EXPECT_FALSE(history.SaveDirty());
    EXPECT_EQ(history.GetCaption("KVLight", true), "KVLight - doc.kvlight");
    history.Redo(false);
    EXPECT_EQ(model.applied, std::vector<QString>({"a", "b", "c"}));
    EXPECT_TRUE(history.SaveDirty());

    // New resets past the stored stop point.
    ui.boxAnswers = {MessageResult::No};
    // The redo above made the document dirty, so New asks and needs the queued No. Undoing a and b
    // here goes below the stop point, which CanUndo would not allow.
    ASSERT_TRUE(history.NewHistory());
    EXPECT_TRUE(model.applied.empty());
    EXPECT_EQ(history.Length(), 0);
}

// Editors redraw on each notification: the replay of a whole document is one step.
TEST_F(HistoryTest, OpenReplaysEveryRecordBeforeOneNotification) {
    // Three records with position 3 and stop point 0: all are applied and there is no redo tail to
    // try out.
    files.files["/d/three.kvlight"] = {
        {u"KVLight", u"3", u"3", u"0", u"2"}, {u"Step", u"a"}, {u"Step", u"b"}, {u"Step", u"c"}};
    log.clear();
    ASSERT_TRUE(history.OpenHistory("/d/three.kvlight"));
    // Three redos share a single UndoStateChanged and Changed pair. The second UndoStateChanged
    // belongs to the end of the open, together with SaveStateChanged.
    EXPECT_EQ(log, Log({"busy", "Freezing", "ResettingToDefaults", "redo:a", "redo:b", "redo:c",
                        "UndoStateChanged", "Changed", "UndoStateChanged", "SaveStateChanged",
                        "FileOpened:/d/three.kvlight", "Unfreezing", "idle"}));
    EXPECT_EQ(model.applied, std::vector<QString>({"a", "b", "c"}));
}

TEST_F(HistoryTest, UndoAfterOpenMarksTheDocumentModified) {
    SaveDocumentWithRedoTail();
    ASSERT_TRUE(history.OpenHistory("/d/doc.kvlight"));
    history.Redo(false);
    // Redo and undo return to position 1, where the file was saved, yet the document counts as
    // modified: the dirty state is not worked out from the position.
    history.Undo(false);
    EXPECT_TRUE(history.SaveDirty());
    EXPECT_EQ(history.GetCaption("KVLight", false), "KVLight - /d/doc.kvlight*");
}

TEST_F(HistoryTest, CaptionShowsNameAndModifiedMark) {
    EXPECT_EQ(history.GetCaption("KVLink", false), "KVLink");
    Record({"a"});
    EXPECT_EQ(history.GetCaption("KVLink", true), "KVLink*");
    // The spaces around the path must be trimmed, as the captions below show none. The dot in the
    // folder name checks that the short name begins after the last slash.
    ui.fileAnswers = {QString("  /home/u/my.dir/c.kvlight  ")};
    ASSERT_TRUE(history.SaveHistoryAs());
    // True shows the file name alone and false the whole path. The modified mark is gone because
    // the save succeeded.
    EXPECT_EQ(history.GetCaption("Program 1", true), "Program 1 - c.kvlight");
    EXPECT_EQ(history.GetCaption("P", false), "P - /home/u/my.dir/c.kvlight");
}

TEST_F(HistoryTest, ThrowingRecordsLeaveNothingFrozenOrHalfDone) {
    // With b quietly undone this is a clean document at position 1 of 2, so a lost redo tail or a
    // wrongly set dirty state would show.
    Record({"a", "b"}, true);
    history.Undo(true);
    log.clear();
    // The record is applied before it is stored. Dropping the redo tail or moving the position
    // before that would lose b when the step throws.
    EXPECT_THROW(history.Record(std::make_shared<Step>(model, "throw-redo")), std::runtime_error);
    EXPECT_EQ(log, Log({"Freezing", "redo:throw-redo", "Unfreezing"}));
    EXPECT_EQ(history.Length(), 2) << "the redo tail is kept";
    EXPECT_TRUE(history.CanRedo());
    EXPECT_FALSE(history.SaveDirty());

    // Applies b again, so the new record goes to the end at position 3 of 3 and no redo tail is
    // left to blur the check below.
    history.Redo(true);
    Record({"throw-undo"});
    log.clear();
    EXPECT_THROW(history.Undo(false), std::runtime_error);
    EXPECT_EQ(log, Log({"Filtering:undo:throw-undo", "Freezing", "undo:throw-undo", "Unfreezing"}));
    // The position moves only after a successful undo, so the record that threw still counts as
    // applied and is not offered for redo.
    EXPECT_TRUE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());

    // Later batches still draw: the freeze count is back at zero.
    log.clear();
    history.Freeze();
    history.Unfreeze();
    EXPECT_EQ(log, Log({"Freezing", "Unfreezing"}));
}

TEST_F(HistoryTest, RecordThatCannotBeReplayedFailsTheOpenAndKeepsTheOpenDocument) {
    Record({"a", "b"});
    ui.fileAnswers = {QString("/d/doc.kvlight")};
    ASSERT_TRUE(history.SaveHistoryAs());
    Record({"c"});
    // Leaves a dirty document at position 2 of 3 under the path /d/doc.kvlight. A failed open has
    // to bring back each of these.
    history.Undo(false);
    // The damaged record applied (position 2) or in the redo tail (position 1),
    // where a later Redo would meet it.
    files.files["/d/bad.kvlight"] = {
        {u"KVLight", u"2", u"2", u"0", u"2"}, {u"Step", u"x"}, {u"Step", u"throw-redo"}};
    files.files["/d/tail.kvlight"] = {
        {u"KVLight", u"3", u"1", u"0", u"2"}, {u"Step", u"x"}, {u"Step", u"y"}, {u"Step", u"throw-redo"}};
    ui.boxAnswers = {MessageResult::No};
    // The damaged record lies beyond the stored position 1, so only the trial run of the redo tail
    // can find it. Without that run the open would succeed and a later redo would fail.
    EXPECT_FALSE(history.OpenHistory("/d/tail.kvlight"));
    EXPECT_EQ(ui.boxTexts.back(), "Can't understand the file format (deserialization error).");
    EXPECT_EQ(model.applied, std::vector<QString>({"a", "b"}));
    EXPECT_EQ(history.Length(), 3);
    // The failed open used up the first answer, and the document is still dirty, so the next open
    // asks again.
    ui.boxAnswers = {MessageResult::No};
    log.clear();
    EXPECT_FALSE(history.OpenHistory("/d/bad.kvlight"));

    EXPECT_EQ(model.applied, std::vector<QString>({"a", "b"}));
    EXPECT_EQ(history.Length(), 3);
    EXPECT_TRUE(history.CanRedo());
    EXPECT_EQ(history.savePath(), "/d/doc.kvlight");
    EXPECT_TRUE(history.SaveDirty());
    EXPECT_FALSE(ui.busy);
    EXPECT_EQ(ui.boxTexts.back(), "Can't understand the file format (deserialization error).");
    EXPECT_EQ(log.back(), "FileOpenFailed:/d/bad.kvlight");
    // Each freeze begun during the failed open must be ended, or editors would stay frozen.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Freezing"),
              std::count(log.begin(), log.end(), "Unfreezing"));
    // Shows that the kept redo record still works on the restored model and is not merely counted.
    history.Redo(false);
    EXPECT_EQ(model.applied, std::vector<QString>({"a", "b", "c"}));
}

namespace {

// Assertion boxes go to the document's user interface for the test's length.
struct AssertingHistoryTest : HistoryTest {
    AssertingHistoryTest() { app::KVDebug::Attach(&ui, nullptr); }
    // Runs before the base classes are destroyed, so the assertion code lets go of ui while it
    // still exists.
    ~AssertingHistoryTest() override { app::KVDebug::Attach(nullptr, nullptr); }
};

} // namespace

TEST_F(AssertingHistoryTest, FreezeGuardEndsTheFreezeOfAnAbandonedHandler) {
    const std::string box = "box:KVLink?:Assertion failed.";
    const struct {
        bool quick;
        Log abandoned;
    } cases[] = {
        {false, {"Freezing", "redo:a", "UndoStateChanged", "SaveStateChanged", "Changed", box, "Unfreezing"}},
        // A quick freeze is not counted: the edit inside it freezes on its own.
        {true,
         {"Freezing", "Freezing", "redo:a", "UndoStateChanged", "SaveStateChanged", "Unfreezing", "Changed",
          box, "Unfreezing:quick"}},
    };
    for (const auto& c : cases) {
        log.clear();
        // The failed assertion leaves the handler by an exception, which RunHandler catches, so
        // the test goes on after it.
        app::KVDebug::RunHandler([&] {
            // Its destructor ends the freeze while the exception unwinds. The box is shown at the
            // assertion itself, which is why it is logged before Unfreezing.
            History::FreezeGuard frozen(history, c.quick);
            Record({"a"});
            app::KVDebug::Assert(false);
            // Must not be reached: its redo entry would appear in the log and fail the comparison.
            Record({"never"});
        });
        EXPECT_EQ(log, c.abandoned) << c.quick;

        // The count is back at zero: the next edit freezes and unfreezes again.
        log.clear();
        Record({"b"});
        EXPECT_EQ(
            log, Log({"Freezing", "redo:b", "UndoStateChanged", "SaveStateChanged", "Unfreezing", "Changed"}))
            << c.quick;
    }
}

TEST_F(AssertingHistoryTest, FreezeGuardSurvivesAnUnfreezingHandlerThatAssertsWhileUnwinding) {
    // The guard's destructor sends Unfreezing, so this slot asserts while the first assertion is
    // still unwinding. An exception leaving the destructor at that moment would terminate the
    // program.
    QObject::connect(&history, &History::Unfreezing, [](bool) { app::KVDebug::Assert(false, "redraw"); });
    app::KVDebug::RunHandler([&] {
        History::FreezeGuard frozen(history);
        app::KVDebug::Assert(false, "edit");
    });
    // Both boxes appear, the edit's first and then the one from the redraw, so the second failure
    // is still reported although its exception may not travel further.
    EXPECT_EQ(ui.boxTexts,
              std::vector<QString>({"Assertion failed.\n\nedit", "Assertion failed.\n\nredraw"}));
}
