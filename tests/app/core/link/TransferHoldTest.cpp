// What would change the document or the editor waits while a transfer runs,
// and then runs in the order it came, from the event loop.

#include "app/core/link/TransferHold.h"
#include "app/core/base/debug/KVDebug.h"
#include "testkit/qt/CoreTestApp.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace app;

namespace {

using testkit::EnsureCoreApplication;

TEST(TransferHold, RunsAtOnceWithoutATransferAndAfterItInOrderWithOne) {
    EnsureCoreApplication();
    TransferHold hold;
    std::string log;
    hold.RunOrHold([&] { log += "a"; });
    EXPECT_EQ(log, "a");

    std::optional<TransferHold::Scope> transfer(std::in_place, hold);
    {
        TransferHold::Scope nested(hold); // a read inside Read Settings
        hold.RunOrHold([&] { log += "b"; });
    }
    hold.RunOrHold([&] { log += "c"; });
    QCoreApplication::processEvents();
    EXPECT_EQ(log, "a"); // the outer transfer still runs
    transfer.reset();
    EXPECT_EQ(log, "a"); // not from inside the transfer's own code
    QCoreApplication::processEvents();
    EXPECT_EQ(log, "abc");
    EXPECT_EQ(hold.HeldCount(), 0u);
}

TEST(TransferHold, ActionsArrivingWhileHeldOnesRunKeepTheirPlace) {
    EnsureCoreApplication();
    TransferHold hold;
    std::string log;
    std::optional<TransferHold::Scope> transfer(std::in_place, hold);
    hold.RunOrHold([&] {
        log += "a";
        // Arrives while "a" shows a box (its own event loop).
        hold.RunOrHold([&] { log += "d"; });
        QCoreApplication::processEvents();
        log += "/";
    });
    hold.RunOrHold([&] {
        // A held action that starts a transfer: the rest wait for its end.
        TransferHold::Scope again(hold);
        hold.RunOrHold([&] { log += "e"; });
        log += "b";
    });
    hold.RunOrHold([&] {
        KVDebug::Assert(false, "held"); // an assertion ends this action only
    });
    hold.RunOrHold([&] { log += "c"; });
    transfer.reset();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(log, "a/bcde");
    EXPECT_EQ(hold.HeldCount(), 0u);
}

} // namespace
