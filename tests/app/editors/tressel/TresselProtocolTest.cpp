// The Tressel transfer protocol over the real libKVLib.so: the library finds
// the simulated adapter in a fake sysfs tree and talks to the simulated
// Tressel controller (device 100.1) on a pseudo-terminal. Each command is
// checked by the requests the controller saw, in order.

#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/uiseam/MenuList.h"
#include "app/core/binding/KVLibBinding.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/startup/Startup.h"
#include "app/editors/tressel/TresselDocument.h"
#include "platform/Clock.h"
#include "testkit/sim/SimulatedAdapter.h"
#include "testkit/sim/handlers/TresselHandler.h"
#include "testkit/tressel/TresselFixture.h"
#include "testkit/ui/RecordingUi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace app;
using testkit::SimPacket;
using testkit::TresselFault;
using Bytes = std::vector<uint8_t>;

namespace {

testkit::SimOptions TresselOptions() {
    testkit::SimOptions options;
    options.deviceMajor = 100;
    options.deviceMinor = 1;
    return options;
}

// Gives first, first + 1 and so on, wrapping after 255: with first 1, the 256th byte is 0 and the
// 300th is 44. Neighbouring bytes differ, so a chunk shifted by a few places shows up in a
// comparison.
Bytes Counting(size_t length, uint8_t first = 1) {
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

// Builds the expected payload of a write request, its program and offset bytes followed by the
// data.
Bytes Concat(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Reads the 1-based buffer into a plain byte vector, so it can be compared with what the
// controller stores.
Bytes Contents(const KVBuffer& buffer) {
    Bytes bytes;
    for (int32_t i = 1; i <= buffer.Length(); ++i)
        bytes.push_back(buffer.Data(i));
    return bytes;
}

// The model's commands run through the real link and library, with real clock and sleeper, against
// the simulated controller. A test sets up the controller, runs one command, then checks the
// requests, the recorded boxes, the progress captions and the program's bytes. Timeouts therefore
// take real time here.
class TresselProtocolTest : public testing::Test {
protected:
    TresselProtocolTest()
        : adapter(TresselOptions()), api(nullptr, std::getenv("KVLINK_OUT_DIR")), model(link, ui) {
        // The controller's handler is in place before the adapter appears in the tree, so the
        // product can answer Tressel requests from the first contact.
        adapter.Product().AddHandler(controller);
        adapter.Export();
        // Failed assertions are shown through the recording ui, which is how the tests can compare
        // their texts.
        KVDebug::Attach(&ui, &startup);
        // The editor host hands every packet to the editor.
        QObject::connect(&link, &KVCommLink::PacketReceived, &model, &TresselDocument::ProcessPacket);
        // The caption is read while the signal is being handled, since later progress replaces it.
        QObject::connect(&model, &TresselDocument::ProgressChanged,
                         [this](int32_t i) { progress.push_back(model.ProgressCaption(i)); });
        link.Update(); // the window's first tick opens the adapter
    }
    // This body runs while all members are still alive. It closes the device and takes back the
    // pointers to ui and startup that KVDebug holds, which would otherwise dangle into the next
    // test.
    ~TresselProtocolTest() override {
        api.CloseDevice();
        KVDebug::Attach(nullptr, nullptr);
    }

    // The Tressel requests the controller has seen since the last call.
    std::vector<SimPacket> TakeRequests() {
        // Only channels 0xB2 to 0xB8 are collected, so hello and exit packets do not disturb the
        // exact comparisons.
        std::vector<SimPacket> requests;
        for (const SimPacket& packet : adapter.Product().Received())
            if (packet.channel >= 0xB2 && packet.channel <= 0xB8)
                requests.push_back(packet);
        // This drops all records, the exit request included. A test that checks Released() must do
        // so before it calls TakeRequests().
        adapter.Product().ClearRecords();
        return requests;
    }
    // Runs f on the controller with the line's lock held.
    template <typename F> auto Controller(F&& f) {
        // The result is returned by value, so what a test compares is a copy and not a reference
        // into the controller used after the lock is gone.
        return adapter.Product().Core().WithLock([&] { return f(*controller); });
    }
    // Empties the list as well, so the next call returns only the boxes shown since.
    std::vector<QString> TakeBoxes() {
        std::vector<QString> texts;
        for (const testkit::RecordedBox& box : ui.boxes)
            texts.push_back(box.text);
        ui.boxes.clear();
        return texts;
    }
    // The command let the controller go with the exit request.
    bool Released() {
        // Both must hold: the link no longer wants the connection, and an exit request on channel
        // 127 is among the records. The records are left as they are.
        if (link.MaintainConnection())
            return false;
        for (const SimPacket& packet : adapter.Product().Received())
            if (packet.channel == 127)
                return true;
        return false;
    }

    testkit::SimulatedAdapter adapter;
    std::shared_ptr<testkit::TresselHandler> controller = std::make_shared<testkit::TresselHandler>();
    KVLibBinding api;
    testkit::RecordingUi ui;
    Startup startup;
    platform::SteadyClock clock;
    platform::ThreadSleeper sleeper;
    // Built from api, startup, clock and sleeper, which have to stay declared above it; the model
    // in turn has to stay below the link.
    KVCommLink link{api, testkit::tressel::TresselProducts(), startup, clock, sleeper};
    TresselDocument model;
    std::vector<QString> progress;
};

TEST_F(TresselProtocolTest, DownloadAsksForTheLengthThenForChunksOf128) {
    const Bytes stored = Counting(300);
    Controller([&](testkit::TresselHandler& c) { c.SetProgram(1, stored); });
    model.Download(1);
    EXPECT_TRUE(Released());
    // A chunk request holds the program, the offset with its low byte first, and the count. The
    // 300 bytes split into 128, 128 and 44, and the last offset, 256, appears as 0, 1.
    EXPECT_EQ(TakeRequests(),
              (std::vector<SimPacket>{
                  {0xB2, {1}}, {0xB3, {1, 0, 0, 128}}, {0xB3, {1, 128, 0, 128}}, {0xB3, {1, 0, 1, 44}}}));
    EXPECT_EQ(Contents(model.Program(1)), stored);
    EXPECT_EQ(model.Program(0).Length(), 0);
    EXPECT_EQ(model.ProgramHistory(1).Length(), 300);
    EXPECT_FALSE(model.ProgramHistory(1).SaveDirty());
    EXPECT_EQ(model.InfoCaption(1), "6.00 seconds");
    // Shown after each chunk with that chunk's offset, then cleared.
    EXPECT_EQ(progress, (std::vector<QString>{"43%", "85%", ""}));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_FALSE(ui.busy);
}

// With length 0 only the length is asked for. The 130 zero bytes take the length and two chunks,
// 128 and 2, and are then treated as an empty program.
TEST_F(TresselProtocolTest, AnEmptyOrAllZeroProgramDownloadsAsEmpty) {
    const struct {
        const char* name;
        Bytes stored;
        size_t requests;
    } cases[] = {{"length 0", {}, 1}, {"all zero", Bytes(130, 0), 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two real bytes are loaded first, so that the empty program afterwards is the work of the
        // second download and not the starting state.
        Controller([](testkit::TresselHandler& h) { h.SetProgram(0, {3, 4}); });
        model.Download(0);
        ASSERT_EQ(model.Program(0).Length(), 2);
        TakeRequests();

        Controller([&](testkit::TresselHandler& h) { h.SetProgram(0, c.stored); });
        model.Download(0);
        EXPECT_EQ(TakeRequests().size(), c.requests);
        EXPECT_EQ(model.Program(0).Length(), 0);
        EXPECT_EQ(model.ProgramHistory(0).Length(), 0);
        EXPECT_TRUE(ui.boxes.empty());
    }
}

// The program gets into the model by a download. The controller's copy is then wiped, so that
// finding the bytes there again proves the upload.
TEST_F(TresselProtocolTest, UploadStartsWritesChunksOf32AndFinishes) {
    const Bytes program = Counting(70, 10);
    Controller([&](testkit::TresselHandler& c) { c.SetProgram(0, program); });
    model.Download(0);
    Controller([](testkit::TresselHandler& c) { c.SetProgram(0, {}); });
    TakeRequests();
    progress.clear();

    model.Upload(0);
    EXPECT_TRUE(Released());
    // The start request names the program and its length, low byte first. Each write names the
    // program and the offset, followed by at most 32 bytes, so 70 bytes go as 32, 32 and 6. The
    // finish request names only the program.
    EXPECT_EQ(TakeRequests(),
              (std::vector<SimPacket>{
                  {0xB4, {0, 70, 0}},
                  {0xB5, Concat({0, 0, 0}, Bytes(program.begin(), program.begin() + 32))},
                  {0xB5, Concat({0, 32, 0}, Bytes(program.begin() + 32, program.begin() + 64))},
                  {0xB5, Concat({0, 64, 0}, Bytes(program.begin() + 64, program.end()))},
                  {0xB6, {0}},
              }));
    EXPECT_EQ(Controller([](testkit::TresselHandler& c) { return c.StoredProgram(0); }), program);
    // The offsets over the length give 32 / 70 = 46% and 64 / 70 = 91%. The chunk at offset 0 adds
    // no entry, and the empty caption is the final clearing.
    EXPECT_EQ(progress, (std::vector<QString>{"46%", "91%", ""}));

    // An empty program goes out as a single zero byte.
    model.Upload(1);
    // Program 1 with length 1, then one zero at offset 0. Since an all-zero program downloads as
    // empty, this stays an empty program on the way back.
    EXPECT_EQ(TakeRequests(), (std::vector<SimPacket>{{0xB4, {1, 1, 0}}, {0xB5, {1, 0, 0, 0}}, {0xB6, {1}}}));
    EXPECT_EQ(Controller([](testkit::TresselHandler& c) { return c.StoredProgram(1); }), Bytes{0});
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(TresselProtocolTest, TheOptionsMenuReadsTheReceiverSettingAndOKWritesIt) {
    Controller([](testkit::TresselHandler& c) { c.SetSetting(2); });
    std::vector<int32_t> read;
    QObject::connect(&model, &TresselDocument::ConfigurationRead,
                     [&](int32_t setting) { read.push_back(setting); });
    ASSERT_EQ(model.OptionsMenu().count(), 1);
    EXPECT_EQ(model.OptionsMenu().Item(1), "Configure &Controller...");

    // The item is picked by its full text, ampersand included, so this must match the caption
    // checked above.
    model.OptionsMenu().SelectItem(QStringLiteral("Configure &Controller..."));
    EXPECT_EQ(read, std::vector<int32_t>{2}); // receiver number 3
    EXPECT_TRUE(Released());
    // Reading the setting takes a request without a payload; the write below carries the setting
    // as its single byte.
    EXPECT_EQ(TakeRequests(), (std::vector<SimPacket>{{0xB7, {}}}));

    EXPECT_TRUE(model.WriteOptions(0));
    EXPECT_EQ(TakeRequests(), (std::vector<SimPacket>{{0xB8, {0}}}));
    EXPECT_EQ(Controller([](testkit::TresselHandler& c) { return c.Setting(); }), 0);
    EXPECT_TRUE(ui.boxes.empty());
}

// Only a download that timed out keeps the bytes that arrived before.
TEST_F(TresselProtocolTest, ADownloadThatTimesOutKeepsWhatArrived) {
    const Bytes stored = Counting(200);
    Controller([&](testkit::TresselHandler& c) {
        c.SetProgram(0, stored);
        // The last argument lets one chunk request through before the silence starts, so the first
        // 128 of the 200 bytes arrive and the other 72 do not.
        c.SetFault(0xB3, TresselFault::Silent, 1);
    });
    model.Download(0);
    EXPECT_EQ(TakeBoxes(), std::vector<QString>{"Download timed out."});
    EXPECT_EQ(Contents(model.Program(0)), Bytes(stored.begin(), stored.begin() + 128));
    EXPECT_TRUE(Released());
}

// A command of the editor.
using Command = std::function<void(TresselDocument&)>;

// The rows share one model. Neither failed download receives a chunk, so the program is still
// empty when the uploads run and goes out as one zero byte in one chunk. That is why completion is
// the third request, after the start and a single write.
TEST_F(TresselProtocolTest, EachUnansweredRequestEndsItsCommandWithItsOwnMessage) {
    const Command download = [](TresselDocument& m) { m.Download(0); };
    const Command upload = [](TresselDocument& m) { m.Upload(0); };
    const struct {
        uint8_t silent;
        Command command;
        const char* message;
        size_t requests; // up to and with the unanswered one: nothing is retried
    } cases[] = {
        {0xB2, download, "Download timed out while getting length.", 1},
        {0xB3, download, "Download timed out.", 2},
        {0xB4, upload, "Upload timed out while starting.", 1},
        {0xB5, upload, "Upload timed out.", 2},
        {0xB6, upload, "Upload timed out during completion.", 3},
        {0xB7, [](TresselDocument& m) { m.ConfigureController(); }, "Couldn't read controller settings.", 1},
        {0xB8, [](TresselDocument& m) { EXPECT_FALSE(m.WriteOptions(1)); },
         "Couldn't write controller settings.", 1},
    };
    Controller([](testkit::TresselHandler& c) { c.SetProgram(0, {1, 2, 3}); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Controller([&](testkit::TresselHandler& h) { h.SetFault(c.silent, TresselFault::Silent); });
        c.command(model);
        // Removed after each row; a controller still silent on 0xB4, for example, would stop the
        // next upload before it reached 0xB5.
        Controller([&](testkit::TresselHandler& h) { h.SetFault(c.silent, TresselFault::None); });
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, c.message);
        EXPECT_EQ(ui.boxes[0].title, "Error");
        EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Critical);
        EXPECT_FALSE(ui.boxes[0].busyWhenShown);
        // Checked ahead of TakeRequests(), which clears the exit request from the records.
        EXPECT_TRUE(Released());
        EXPECT_EQ(TakeRequests().size(), c.requests);
        EXPECT_FALSE(ui.busy);
        ui.boxes.clear();
    }
}

// Checks of the program and offset a reply names are the ones an assertion
// box reports; a reply too short for its fields, or a chunk of another length
// than asked for, is a failed exchange with the message of its own. Whatever
// the chunk, a download whose replies are wrong keeps nothing: the second
// chunk fails after the first has arrived.
TEST_F(TresselProtocolTest, AReplyThatFailsItsChecksIsReportedAndEndsTheTransfer) {
    // In the assertion texts, 51 is the reply channel 0x33, and the last two numbers are what the
    // reply named and what was expected: program 1 for 0, offset 129 for 128. The faulty chunk is
    // the second of 200 bytes, so 72 bytes were asked for.
    const Command download = [](TresselDocument& m) { m.Download(0); };
    const struct {
        uint8_t channel;
        TresselFault fault;
        Command command;
        std::vector<QString> boxes;
    } cases[] = {
        {0xB2,
         TresselFault::WrongProgram,
         download,
         {"Assertion failed.", "Download timed out while getting length."}},
        {0xB2, TresselFault::Short, download, {"Download timed out while getting length."}},
        {0xB3,
         TresselFault::WrongProgram,
         download,
         {"Assertion failed.\n\n51 DD1 1 0", "Download timed out."}},
        {0xB3,
         TresselFault::WrongOffset,
         download,
         {"Assertion failed.\n\n51 DD2 129 128", "Download timed out."}},
        {0xB3,
         TresselFault::Short,
         download,
         {"Download failed: the Tressel sent 0 bytes where 72 were asked for."}},
        {0xB3,
         TresselFault::Padded,
         download,
         {"Download failed: the Tressel sent 1072 bytes where 72 were asked for."}},
        {0xB3,
         TresselFault::Truncated,
         download,
         {"Download failed: the Tressel sent 10 bytes where 72 were asked for."}},
        {0xB7,
         TresselFault::Short,
         [](TresselDocument& m) { m.ConfigureController(); },
         {"Couldn't read controller settings."}},
    };
    const Bytes stored = Counting(200);
    Controller([&](testkit::TresselHandler& c) { c.SetProgram(0, stored); });
    int dialogs = 0;
    QObject::connect(&model, &TresselDocument::ConfigurationRead, [&] { ++dialogs; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.boxes.back().toStdString() + " on " + std::to_string(c.channel));
        // A chunk fault spares the first chunk, so there are received bytes that must be thrown
        // away. The length and the setting are requested once per command, so their fault must hit
        // at once.
        const uint32_t spared = c.channel == 0xB3 ? 1 : 0;
        Controller([&](testkit::TresselHandler& h) { h.SetFault(c.channel, c.fault, spared); });
        c.command(model);
        Controller([&](testkit::TresselHandler& h) { h.SetFault(c.channel, TresselFault::None); });
        EXPECT_EQ(TakeBoxes(), c.boxes);
        EXPECT_TRUE(Released());
        // The settings row is left out because the program still holds the full download that
        // ended the row before it, and reading a setting does not touch it.
        if (c.channel != 0xB7) {
            EXPECT_EQ(model.Program(0).Length(), 0); // nothing of the download was kept
            EXPECT_EQ(model.ProgramHistory(0).Length(), 0);
        }
        // A setting reply that is too short must not announce a setting, so the counter stays at 0
        // through all rows.
        EXPECT_EQ(dialogs, 0);
        EXPECT_FALSE(ui.busy);

        // The editor goes on working.
        model.Download(0);
        // This also prepares the next row: it starts with 200 bytes in the model, so an empty
        // program there shows that the failed download cleared them.
        EXPECT_EQ(Contents(model.Program(0)), stored);
        EXPECT_TRUE(TakeBoxes().empty());
    }
}

} // namespace
