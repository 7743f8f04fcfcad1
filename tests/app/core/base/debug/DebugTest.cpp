/*
 * Checks how failed assertions, guarded handlers and debug output behave together. A failed
 * assertion shows a box and throws AbandonError; handlers and guarded connections end the
 * operation there, and trace callbacks must not let it out. Debug text passes from KVDebug to the
 * registered debugger, whose signal fills the fixture's list of lines, but only once the attached
 * Startup has been put into debug mode by its command line.
 */
#include "app/core/base/debug/GuardedConnect.h"
#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/debug/KVDebugger.h"
#include "app/core/base/uiseam/Messenger.h"
#include "app/core/startup/Startup.h"
#include "testkit/ui/RecordingUi.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

class DebugTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVDebug::Attach(&ui, &startup);
        KVDebug::RegisterDebugger(&debugger);
        QObject::connect(&debugger, &KVDebugger::WritingLine, [this](const QString& line) { lines << line; });
    }
    void TearDown() override {
        // The debug layer is static, so its pointers to the fixture's members are cleared before
        // those members are destroyed.
        KVDebug::RegisterDebugger(nullptr);
        KVDebug::Attach(nullptr, nullptr);
    }

    testkit::RecordingUi ui;
    Startup startup;
    KVDebugger debugger;
    QStringList lines;
};

TEST_F(DebugTest, AssertShowsItsBoxAndAbandons) {
    struct Case {
        QString message;
        QString text;
    };
    // An empty message leaves the heading alone; otherwise a blank line separates the two.
    const Case cases[] = {{"", "Assertion failed."},
                          {"Index too high", "Assertion failed.\n\nIndex too high"}};
    for (const Case& c : cases) {
        // Clearing the boxes each round lets the count of one below stand for this case alone.
        ui.boxes.clear();
        try {
            KVDebug::Assert(false, c.message);
            // Reached only if the assertion did not throw.
            FAIL() << "no abandon";
        } catch (const AbandonError& e) {
            EXPECT_EQ(e.Text(), c.text);
        }
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, c.text);
        EXPECT_EQ(ui.boxes[0].title, "KVLink");
        EXPECT_EQ(ui.boxes[0].buttons, MessageButtons::Ok);
    }
    KVDebug::Assert(true, "never shown");
    // The one box is left over from the last case, so a passing assertion added none.
    EXPECT_EQ(ui.boxes.size(), 1u);
}

TEST_F(DebugTest, HandlersEndAnAbandonedOperation) {
    int reached = 0;
    KVDebug::RunHandler([&] {
        ++reached;
        KVDebug::Assert(false);
        ++reached;
    });
    // The abandon skips the second increment, and the handler returns normally to this test.
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(ui.boxes.size(), 1u);
    // Only an abandon is absorbed; other exceptions pass through to the caller.
    EXPECT_THROW(KVDebug::RunHandler([] { throw std::runtime_error("not an abandon"); }), std::runtime_error);
}

TEST_F(DebugTest, GuardedConnectionsEndAnAbandonedSlotAndPassTheSignalsArguments) {
    Messenger messenger;
    QObject context;
    QStringList ran;
    // Takes all three arguments and answers through the reference.
    GuardedConnect(&messenger, &Messenger::MessageReceived, &context,
                   [&](const QString& message, QObject*&, QVariant& value) {
                       ran << message;
                       // Set before the assertion fails, so the answer survives the abandon and
                       // Notify returns 7.
                       value = 7;
                       KVDebug::Assert(false);
                       ran << "past the assertion";
                   });
    // Takes only the first; runs although the slot before it was abandoned.
    GuardedConnect(&messenger, &Messenger::MessageReceived, &context,
                   [&](const QString& message) { ran << message + " again"; });
    // A slot may take fewer arguments than the signal sends, down to none.
    GuardedConnect(&messenger, &Messenger::MessageReceived, &context, [&] { ran << "no arguments"; });
    EXPECT_EQ(messenger.Notify("Update", nullptr), QVariant(7));
    // The slots ran in the order they were connected, and the first stopped at its assertion.
    EXPECT_EQ(ran, (QStringList{"Update", "Update again", "no arguments"}));
    EXPECT_EQ(ui.boxes.size(), 1u);
}

TEST_F(DebugTest, DebugPrintReachesTheDebuggerOnlyInDebugMode) {
    KVDebug::DebugPrint("before");
    EXPECT_TRUE(lines.isEmpty());
    startup.ParseCommandLine("-debug");
    KVDebug::DebugPrint("Ready.");
    EXPECT_EQ(lines, QStringList{"Ready."});
    // Debug mode is still on here, but with no debugger registered the text is dropped and the
    // count stays at one.
    KVDebug::RegisterDebugger(nullptr);
    KVDebug::DebugPrint("nobody listens");
    EXPECT_EQ(lines.size(), 1);
}

TEST_F(DebugTest, TraceCallbacksFormatLinkBytes) {
    startup.ParseCommandLine("-debug2");
    const uint8_t bytes[] = {1, 2, 0, 255};
    const uint8_t error = 2;
    Startup::OnDebugReceived(bytes, 2);
    Startup::OnDebugSent(bytes, 4);
    // Starts at the third byte, so the line shows the single value 0.
    Startup::OnDebugSending(bytes + 2, 1);
    Startup::OnDebugLinkError(&error, 1);
    // Lengths of zero and below write no line, so six calls leave four lines.
    Startup::OnDebugReceived(bytes, 0);
    Startup::OnDebugSent(bytes, -1);
    EXPECT_EQ(lines, (QStringList{"DBG: RECV: 1 2", "DBG: SEND: 1 2 0 255", "DBG: SNDT: 0", "DBG: OOB: 2"}));
}

TEST_F(DebugTest, AnAbandonInsideATraceCallbackStaysOutOfTheLibrary) {
    startup.ParseCommandLine("-debug");
    // This second listener fails while the line is being delivered, so the AbandonError starts
    // inside the callback, which must absorb it.
    QObject::connect(&debugger, &KVDebugger::WritingLine, [](const QString&) { KVDebug::Assert(false); });
    const uint8_t byte = 7;
    EXPECT_NO_THROW(Startup::OnDebugReceived(&byte, 1));
}

} // namespace
