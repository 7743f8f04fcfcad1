/*
 * Checks a message channel whose listeners reply by writing into the value they are handed, a list
 * of captions that reports selections over that channel, and the conversion between pixels and
 * twips. The fixture attaches a recording UI to the static debug layer before a test and detaches
 * it afterwards. The conversion test needs neither and runs without the fixture.
 */
#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/uiseam/MenuList.h"
#include "app/core/base/uiseam/Messenger.h"
#include "app/core/base/uiseam/Twips.h"
#include "testkit/ui/RecordingUi.h"

#include <gtest/gtest.h>

#include <memory>

using namespace app;

namespace {

class UiSeamTest : public ::testing::Test {
protected:
    void SetUp() override { KVDebug::Attach(&ui, nullptr); }
    // TearDown runs before the fixture's members are destroyed, so the debug layer never keeps the
    // address of a dead recorder.
    void TearDown() override { KVDebug::Attach(nullptr, nullptr); }
    testkit::RecordingUi ui;
};

TEST_F(UiSeamTest, MessengerListenersAnswerThroughTheValue) {
    Messenger messenger;
    QObject source;
    QStringList heard;
    QObject::connect(&messenger, &Messenger::MessageReceived,
                     [&](const QString& message, QObject*& sender, QVariant& value) {
                         heard << message;
                         EXPECT_EQ(sender, &source);
                         value = QStringLiteral("answer");
                     });
    // Starts as an integer, so the text found afterwards can have come from the listener alone.
    QVariant value = 1;
    messenger.Notify("CanPaste", &source, value);
    EXPECT_EQ(value.toString(), "answer");
    // Without a value argument, Notify returns what the listener left behind.
    EXPECT_EQ(messenger.Notify("Update", &source).toString(), "answer");
    EXPECT_EQ(heard, (QStringList{"CanPaste", "Update"}));
}

TEST_F(UiSeamTest, MenuListCountsChangesAndSelectsByCaption) {
    auto messenger = std::make_shared<Messenger>();
    MenuList menu;
    menu.Initialize(messenger);
    int changes = 0;
    QObject::connect(&menu, &MenuList::Changed, [&] { ++changes; });
    menu.Add("Debug dump");
    EXPECT_EQ(menu.count(), 1);
    EXPECT_EQ(menu.Item(1), "Debug dump");
    // Items count from 1, so with one entry both 0 and 2 are out of range.
    EXPECT_THROW(menu.Item(0), AbandonError);
    EXPECT_THROW(menu.Item(2), AbandonError);

    QString selected;
    QObject* from = nullptr;
    QObject::connect(messenger.get(), &Messenger::MessageReceived,
                     [&](const QString& message, QObject*& sender, QVariant& value) {
                         EXPECT_EQ(message, "MenuItemSelected");
                         from = sender;
                         selected = value.toString();
                     });
    menu.SelectItem("Debug dump");
    EXPECT_EQ(selected, "Debug dump");
    EXPECT_EQ(from, &menu);

    menu.Reset();
    // Two signals in total over Add, SelectItem and Reset; an extra one from any of them fails
    // here.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(menu.count(), 0);
}

TEST(Twips, FifteenPerPixel) {
    EXPECT_EQ(Twips::FromPixels(448), 6720);
    EXPECT_EQ(Twips::ToPixels(6720), 448);
    EXPECT_EQ(Twips::ToPixels(225), 15);
    // 7 / 15 is 0.467 and gives 0, while 8 / 15 is 0.533 and gives 1; -8 mirrors this, so the
    // result is the nearest pixel and not a cut-off.
    EXPECT_EQ(Twips::ToPixels(7), 0);
    EXPECT_EQ(Twips::ToPixels(8), 1);
    EXPECT_EQ(Twips::ToPixels(22), 1); // 1.4667
    EXPECT_EQ(Twips::ToPixels(-8), -1);
}

} // namespace
