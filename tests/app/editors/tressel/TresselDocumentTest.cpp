// The Tressel editor's logic over the link fake in virtual time: its two
// documents, the guards around a transfer and the controller's refusals.

#include "app/editors/tressel/TresselDocument.h"
#include "app/core/base/debug/KVDebug.h"
#include "app/editors/tressel/TresselUndoablePWMChange.h"
#include "testkit/tressel/TresselFixture.h"

#include <gtest/gtest.h>

using namespace app;
using testkit::Bytes;
using testkit::Line;
using testkit::tressel::Document;
using testkit::tressel::TresselServices;

namespace {

// KVBuffer counts its bytes from 1, so the loop runs from 1 through Length(); an empty buffer
// gives an empty vector. The result holds ints so that it compares directly with the number lists
// in the tests.
std::vector<int> Bytes32(const KVBuffer& buffer) {
    std::vector<int> bytes;
    for (int32_t i = 1; i <= buffer.Length(); ++i)
        bytes.push_back(buffer.Data(i));
    return bytes;
}

// Each test queues the dialog answers in s.ui, runs one command of the model, then looks at the
// program's bytes, the recorded boxes and what the simulated controller was asked. Files are lines
// kept in s.api.files, keyed by path, so nothing touches the disk.
class TresselDocumentTest : public testing::Test {
protected:
    // Without this connection the controller's replies would reach the link but not the model, and
    // each exchange would end in its timeout.
    TresselDocumentTest() : model(s.link, s.ui) {
        // The editor host hands every packet to the editor.
        QObject::connect(&s.link, &KVCommLink::PacketReceived, &model, &TresselDocument::ProcessPacket);
    }

    // The answer has to be queued before the call, because LoadFromDisk asks for the path while it
    // runs. Calling LoadFromDisk with nothing queued acts as a cancelled dialog.
    void Open(int32_t program, const std::string& path) {
        s.ui.openAnswers.push_back(QString::fromStdString(path));
        model.LoadFromDisk(program);
    }
    // The lines come back as a copy. If the save wrote nothing under this path, the lookup creates
    // an empty entry, so the comparison fails on empty lines instead of crashing.
    std::vector<Line> Save(int32_t program, const std::string& path) {
        s.ui.saveAnswers.push_back(QString::fromStdString(path));
        model.SaveToDisk(program);
        return s.api.files[path];
    }
    std::vector<QString> BoxTexts() const {
        std::vector<QString> texts;
        for (const testkit::RecordedBox& box : s.ui.boxes)
            texts.push_back(box.text);
        return texts;
    }

    // Declared before the model, which is built on its link and ui: it must exist first and be
    // destroyed last.
    TresselServices s;
    TresselDocument model;
};

TEST_F(TresselDocumentTest, EachProgramKeepsItsOwnDocumentAndUndoHistory) {
    EXPECT_FALSE(s.link.MaintainConnection());
    s.api.files["/docs/a.Tressel"] = Document({7, 0, 255});
    s.controller.handler.SetProgram(1, {9, 8});
    s.PlugIn();

    Open(0, "/docs/a.Tressel");
    model.Download(1);
    EXPECT_EQ(Bytes32(model.Program(0)), (std::vector<int>{7, 0, 255}));
    EXPECT_EQ(Bytes32(model.Program(1)), (std::vector<int>{9, 8}));
    // Opening and downloading both record one undoable change per byte: three for {7, 0, 255}, two
    // for {9, 8}.
    EXPECT_EQ(model.ProgramHistory(0).Length(), 3);
    EXPECT_EQ(model.ProgramHistory(1).Length(), 2);
    EXPECT_FALSE(model.ProgramHistory(1).SaveDirty()); // what the controller holds is no edit
    EXPECT_EQ(model.FrameCaption(0), "Program 1 - a.Tressel");
    EXPECT_EQ(model.FrameCaption(1), "Program 2");

    // One record per byte, under the Tressel header.
    EXPECT_EQ(Save(1, "/docs/b.Tressel"), Document({9, 8}));
    EXPECT_EQ(model.FrameCaption(1), "Program 2 - b.Tressel");
    EXPECT_TRUE(s.ui.saveRequests.back().filter.startsWith("Tressel Programs (*.Tressel)"));

    // Reopening into program 1 replaces its bytes only.
    Open(0, "/docs/b.Tressel");
    EXPECT_EQ(Bytes32(model.Program(0)), (std::vector<int>{9, 8}));
    EXPECT_EQ(Bytes32(model.Program(1)), (std::vector<int>{9, 8}));
    // The same check the other way round: loading program 2 must not touch program 1. Index 0 is
    // the program that captions call "Program 1".
    Open(1, "/docs/a.Tressel");
    EXPECT_EQ(Bytes32(model.Program(0)), (std::vector<int>{9, 8}));
    EXPECT_EQ(Bytes32(model.Program(1)), (std::vector<int>{7, 0, 255}));

    // Undoing one program's history leaves the other alone, once that
    // program is the current one.
    EXPECT_EQ(model.currentProgram(), 1);
    model.LoadFromDisk(0); // the dialog is cancelled; program 1 is the current one now
    EXPECT_EQ(model.currentProgram(), 0);
    // One step back takes off the last byte loaded, so {9, 8} becomes {9}.
    model.ProgramHistory(0).Undo(false);
    EXPECT_EQ(Bytes32(model.Program(0)), (std::vector<int>{9}));
    EXPECT_EQ(Bytes32(model.Program(1)), (std::vector<int>{7, 0, 255}));
    EXPECT_TRUE(s.ui.boxes.empty());
}

// The seconds are the byte count divided by 50: 125 bytes give 2.50, and 3001 bytes give 60.02,
// with no carry into minutes.
TEST_F(TresselDocumentTest, InfoShowsTheLengthInSecondsAtFiftySamplesPerSecond) {
    const struct {
        int bytes;
        const char* text;
    } cases[] = {{0, "0.00 seconds"}, {1, "0.02 seconds"}, {125, "2.50 seconds"}, {3001, "60.02 seconds"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        s.api.files["/docs/p.Tressel"] = Document(std::vector<int>(static_cast<size_t>(c.bytes), 1));
        Open(1, "/docs/p.Tressel");
        EXPECT_EQ(model.InfoCaption(1), c.text);
    }
}

TEST_F(TresselDocumentTest, HandMadeRecordsFailTheOpenAndKeepTheProgram) {
    const char16_t* const kBadRecord = u"Can't understand the file format (deserialization error).";
    const struct {
        const char* name;
        Line record;
        const char16_t* message; // null: the record is taken
    } cases[] = {
        {"above a byte", {u"TresselPWM", u"256"}, kBadRecord},
        {"negative", {u"TresselPWM", u"-1"}, kBadRecord},
        {"no field", {u"TresselPWM"}, kBadRecord},
        {"rounds into range", {u"TresselPWM", u"254.5"}, nullptr},
        {"other case", {u"TresselPwm", u"5"}, u"Can't understand the file format (unrecognized prefix)."},
    };
    s.api.files["/docs/good.Tressel"] = Document({1, 2});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.ui.boxes.clear();
        Open(0, "/docs/good.Tressel");
        std::vector<Line> lines = Document({3});
        lines[1] = c.record;
        s.api.files["/docs/bad.Tressel"] = lines;
        Open(0, "/docs/bad.Tressel");
        if (c.message == nullptr) {
            EXPECT_EQ(Bytes32(model.Program(0)), (std::vector<int>{254}));
            EXPECT_TRUE(s.ui.boxes.empty());
            continue;
        }
        // An assertion that stops the test, because the next check indexes the first box.
        ASSERT_EQ(s.ui.boxes.size(), 1u);
        EXPECT_EQ(s.ui.boxes[0].text, QString::fromStdU16String(c.message));
        EXPECT_EQ(Bytes32(model.Program(0)), (std::vector<int>{1, 2}));
        EXPECT_EQ(model.FrameCaption(0), "Program 1 - good.Tressel");
    }
}

// The start request carries the length in two bytes, so 65535 is the largest it can state and
// 65536 would wrap to 0.
TEST_F(TresselDocumentTest, UploadBeyondTheLengthBytesIsRefusedBeforeAnythingIsSent) {
    s.PlugIn();
    s.api.files["/docs/long.Tressel"] = Document(std::vector<int>(65536, 4));
    Open(0, "/docs/long.Tressel");
    model.Upload(0);
    ASSERT_EQ(s.ui.boxes.size(), 1u);
    EXPECT_EQ(s.ui.boxes[0].text, "This program is 65536 bytes long; the Tressel takes at most 65535 bytes.");
    EXPECT_EQ(s.ui.boxes[0].title, "Error");
    // The controller is plugged in, yet not even a packet to connect has gone out: the length is
    // checked before the link is used.
    EXPECT_TRUE(s.api.sent.empty());
    EXPECT_FALSE(s.ui.busy);

    // The longest program that fits goes out whole.
    model.RemoveBlock();
    // One byte has been taken off the 65536, which brings the program exactly to the limit.
    model.Upload(0);
    // Still the one box from the refused upload; the second upload adds none.
    EXPECT_EQ(s.ui.boxes.size(), 1u);
    ASSERT_FALSE(s.controller.requests.empty());
    // Program 0, then the length with its low byte first: 255 + 255 * 256 = 65535.
    EXPECT_EQ(s.controller.requests.front().payload, (Bytes{0, 255, 255}));
    EXPECT_EQ(s.controller.handler.StoredProgram(0), Bytes(65535, 4));
}

TEST_F(TresselDocumentTest, CancellingTheSaveQuestionLeavesTheProgramAlone) {
    s.controller.handler.SetProgram(0, {5, 6, 7});
    s.PlugIn();
    // Recording this change leaves program 0 holding the byte 42 and its history dirty, which is
    // what makes Download ask about saving.
    auto change = std::make_shared<TresselUndoablePWMChange>();
    change->Initialize(model, 42);
    model.ProgramHistory(0).Record(change); // an edit not saved yet
    s.ui.boxAnswers.push_back(MessageResult::Cancel);

    model.Download(0);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"Changes have been made. Would you like to save them?"});
    EXPECT_EQ(Bytes32(model.Program(0)), (std::vector<int>{42}));
    EXPECT_TRUE(model.ProgramHistory(0).SaveDirty());
    // The question comes before any request, so cancelling must also leave no connection held and
    // no busy state behind.
    EXPECT_TRUE(s.controller.requests.empty());
    EXPECT_FALSE(s.link.MaintainConnection());
    EXPECT_FALSE(s.ui.busy);
}

TEST_F(TresselDocumentTest, ALostLinkEndsTheWaitAtOnce) {
    s.PlugIn();
    // The controller still records the length request but sends no reply, so only the lost link
    // can end the wait early.
    s.controller.handler.SetFault(0xB2, testkit::TresselFault::Silent);
    // The hook already installed is kept and called first, so the simulated controller still sees
    // every packet.
    auto answer = s.api.OnSent;
    uint32_t sentAt = 0;
    s.api.OnSent = [&](const testkit::WirePacket& p) {
        answer(p);
        if (p.channel == 0xB2) {
            // Timing starts at the request itself, so that the time spent connecting does not
            // count against the limit below.
            sentAt = s.clock.Milliseconds();
            s.api.Unplug();
        }
    };
    model.Download(0);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"Download timed out while getting length."});
    ASSERT_EQ(s.controller.requests.size(), 1u);
    // Virtual time: the whole command took a few passes, not the 1000 ms wait.
    EXPECT_LT(s.clock.Milliseconds() - sentAt, 100u);
}

TEST_F(TresselDocumentTest, RepliesAfterTheirWaitChangeNothing) {
    s.controller.handler.SetProgram(0, {1, 2, 3});
    // The length is answered but no chunk is, so the download times out with nothing to keep.
    s.controller.handler.SetFault(0xB3, testkit::TresselFault::Silent);
    s.PlugIn();
    model.Download(0);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"Download timed out."});
    EXPECT_EQ(model.Program(0).Length(), 0);

    // The chunk turns up late, and so does a setting nobody asked for.
    int dialogs = 0;
    QObject::connect(&model, &TresselDocument::ConfigurationRead, [&] { ++dialogs; });
    // A reply comes on the request's channel with the top bit cleared, 0xB3 to 0x33. The payload
    // is program 0, offset 0 in two bytes, then the data 1, 2, 3, which would be a valid chunk if
    // the download were still waiting.
    s.api.Receive(0x33, {0, 0, 0, 1, 2, 3});
    s.api.Receive(0x37, {1});
    s.link.Update();
    s.link.Update();
    EXPECT_EQ(model.Program(0).Length(), 0);
    EXPECT_EQ(model.ProgramHistory(0).Length(), 0);
    EXPECT_EQ(dialogs, 0);
}

TEST_F(TresselDocumentTest, AControllerThatCannotBeReachedEndsTheCommand) {
    const struct {
        const char* name;
        bool plugged;
        uint8_t deviceMajor;
        const char* message;
    } cases[] = {
        {"no adapter", false, 100, "No KVLink is connected."},
        {"another product", true, 2, "Unable to connect to the Tressel."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own services and editor instead of the fixture's, so no box,
        // connection or device version carries over.
        TresselServices services;
        TresselDocument editor(services.link, services.ui);
        services.controller.deviceMajor = c.deviceMajor;
        if (c.plugged)
            services.PlugIn();
        EXPECT_FALSE(editor.WriteOptions(1));
        ASSERT_EQ(services.ui.boxes.size(), 1u);
        EXPECT_EQ(services.ui.boxes[0].text, c.message);
        EXPECT_EQ(services.ui.boxes[0].title, "Error");
        EXPECT_EQ(services.ui.boxes[0].icon, MessageIcon::Critical);
        EXPECT_FALSE(services.ui.boxes[0].busyWhenShown);
        EXPECT_TRUE(services.controller.requests.empty());
        // The product that answered is let go again.
        EXPECT_FALSE(services.link.MaintainConnection());
        // Channel 127 carries the exit request. It must be sent when a product answered, even the
        // wrong one, and cannot be sent when no adapter is there.
        EXPECT_EQ(services.api.SentOn(127).empty(), !c.plugged);
    }
}

} // namespace
