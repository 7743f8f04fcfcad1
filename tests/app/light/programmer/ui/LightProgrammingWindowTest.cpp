// The progress window offscreen, following a programmer's events.

#include "testkit/lightprogram/LightProgramFixture.h"

#include "app/light/programmer/LightProgrammingHost.h"
#include "app/light/programmer/ui/KVLightProgramming.h"
#include "app/ui/TitleFit.h"
#include "testkit/link/FakeController.h"
#include "testkit/link/LinkHarness.h"
#include "testkit/qt/QtTestApp.h"
#include "testkit/qt/TextFit.h"
#include "testkit/sim/handlers/EepromHandler.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace app;
using namespace testkit;

namespace {

// Drives the progress window by emitting the programmer's signals by hand and reads its labels,
// bar and button back by object name. The fixture joins one programmer to one shown window, and
// since Qt runs the window's slots inside the emit, a test can check the result on the next line.
// The tests outside the fixture go through the real way in: one lets the host run a whole
// programming over the link fake, the other opens the window over an owner and measures where it
// lands.
class LightProgrammingWindowTest : public testing::Test {
protected:
    LightProgrammingWindowTest() {
        EnsureQApplication();
        // On the heap, because the OK button makes the window delete itself. The application
        // object has to exist first: Qt aborts when a widget is built without one.
        window = new KVLightProgramming;
        window->SetProgrammer(programmer);
        window->show();
    }
    ~LightProgrammingWindowTest() override {
        // The OK test sets this flag once the window has been told to go; the other tests leave
        // the window open, so it is freed here, before the programmer and harness members it uses.
        if (!closed)
            delete window.data();
    }
    // The name must be that of a QLabel inside the window: findChild gives null for an unknown
    // name, and the result is used at once.
    QString Text(const char* name) const { return window->findChild<QLabel*>(name)->text(); }
    int Bar() const { return window->findChild<QProgressBar*>("ProgressBar")->value(); }
    bool OkEnabled() const { return window->findChild<QPushButton*>("OKButton")->isEnabled(); }
    QColor UsedColor() const {
        // WindowText is the palette role a QLabel paints its text with, so this is the colour the
        // user sees.
        return window->findChild<QLabel*>("SegmentsUsedLabel")->palette().color(QPalette::WindowText);
    }

    // Declared before the programmer, which is built on its link and user interface and so must be
    // destroyed before it.
    LinkHarness h;
    std::shared_ptr<KVLightProgrammer> programmer = std::make_shared<KVLightProgrammer>(*h.link, h.ui);
    // Turns null by itself when the window is deleted, which is how the OK test sees that it is
    // gone.
    QPointer<KVLightProgramming> window;
    bool closed = false;
};

TEST_F(LightProgrammingWindowTest, StartsConnectingWithOkDisabled) {
    EXPECT_EQ(window->windowTitle(), "Program KVLight");
    EXPECT_EQ(Text("Status"), "Connecting to the KVLight...");
    EXPECT_EQ(Text("Label1"), "Segments Used");
    EXPECT_EQ(Text("Label2"), "Segment Limit");
    EXPECT_EQ(Text("Label3"), "Memory in Use");
    EXPECT_EQ(Bar(), 0);
    EXPECT_FALSE(OkEnabled());
    // Being connected is not an end: the status moves on, but OK stays disabled until one of the
    // end signals arrives.
    emit programmer->Connected();
    EXPECT_EQ(Text("Status"), "Programming, please wait...");
    EXPECT_FALSE(OkEnabled());
}

TEST_F(LightProgrammingWindowTest, EachEndHasItsTextAndEnablesOk) {
    const struct {
        std::function<void(KVLightProgrammer&)> end;
        const char* status;
    } ends[] = {
        {[](KVLightProgrammer& p) { emit p.ProgrammingComplete(); }, "Programming complete."},
        {[](KVLightProgrammer& p) { emit p.ConnectionFailed(); }, "Unable to connect to the KVLight."},
        {[](KVLightProgrammer& p) { emit p.ProgrammingCanceled(); }, "Programming canceled."},
        {[](KVLightProgrammer& p) { emit p.ProgrammingFailed(); }, "Programming failed."},
        {[](KVLightProgrammer& p) { emit p.ProgrammingFailedDueToCodeSpace(107, 106); },
         "The KVLight controller can only hold 106 segments."},
    };
    // Each row gets a programmer and window of its own, so an OK button enabled by one end cannot
    // make the next row pass. The code space row also shows that the status quotes the limit, 106,
    // and not the 107 segments used.
    for (const auto& e : ends) {
        SCOPED_TRACE(e.status);
        auto p = std::make_shared<KVLightProgrammer>(*h.link, h.ui);
        KVLightProgramming w;
        w.SetProgrammer(p);
        e.end(*p);
        EXPECT_EQ(w.findChild<QLabel*>("Status")->text(), e.status);
        EXPECT_TRUE(w.findChild<QPushButton*>("OKButton")->isEnabled());
    }
}

TEST_F(LightProgrammingWindowTest, ConnectionFailureLeavesTheFiguresEmpty) {
    // No ProgrammingStarted came before, and that is the signal that brings the figures, so there
    // is nothing to show.
    emit programmer->ConnectionFailed();
    EXPECT_EQ(Text("SegmentsUsedLabel"), "");
    EXPECT_EQ(Text("SegmentLimitLabel"), "");
    EXPECT_EQ(Text("MemoryInUseLabel"), "");
    EXPECT_EQ(Bar(), 0);
}

TEST_F(LightProgrammingWindowTest, SegmentUseIsShownAndTooManyInRed) {
    const struct {
        int used;
        const char* share;
        QColor color;
    } cases[] = {{12, "11.3%", Qt::black},
                 {53, "50.0%", Qt::black},
                 {106, "100.0%", Qt::black},
                 {107, "100.9%", QColor(255, 0, 0)}};
    // The share is used / limit with one decimal: 12 / 106 is 11.3 %, 107 / 106 is 100.9 %.
    // Exactly 106 of 106 still fits and stays black; red begins one segment later.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.used);
        emit programmer->ProgrammingStarted(c.used, 106);
        EXPECT_EQ(Text("SegmentsUsedLabel"), QString::number(c.used));
        EXPECT_EQ(Text("SegmentLimitLabel"), "106");
        EXPECT_EQ(Text("MemoryInUseLabel"), c.share);
        EXPECT_EQ(UsedColor(), c.color);
    }
    emit programmer->ProgrammingFailedDueToCodeSpace(107, 106);
    EXPECT_EQ(Text("SegmentsUsedLabel"), "107");
    EXPECT_EQ(Text("MemoryInUseLabel"), "100.9%");
    EXPECT_EQ(UsedColor(), QColor(255, 0, 0));

    // The share takes the user's decimal separator.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    emit programmer->ProgrammingStarted(12, 106);
    // The default locale belongs to the whole process, so it is set back before later tests format
    // numbers. The label keeps its comma, as its text was made when the signal arrived.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(Text("MemoryInUseLabel"), "11,3%");
}

// The window as it first shows, then with the widest figures and the
// longest status it can show: every text whole.
TEST_F(LightProgrammingWindowTest, TheWidestFiguresAndStatusShowWhole) {
    auto walk = [this](const char* view) {
        SCOPED_TRACE(view);
        // Changed texts only post a layout request; it has to be handled before the labels have
        // the sizes to measure.
        QCoreApplication::processEvents();
        const QStringList cut = testkit::CutTexts(*window);
        EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
    };
    walk("connecting");
    emit programmer->ProgrammingStarted(106, 106);
    // Set directly, as no progress is signalled here; it gives the bar its widest text.
    window->findChild<QProgressBar*>("ProgressBar")->setValue(100);
    walk("100 %");
    // This signal carries figures of its own and replaces those of the start: 10012 / 106 is
    // 9445.3 %.
    emit programmer->ProgrammingFailedDueToCodeSpace(10012, 106);
    // Asserted, because the last measurement would prove nothing if the wide figure were not on
    // show.
    ASSERT_EQ(Text("MemoryInUseLabel"), "9445.3%");
    walk("far over the limit");
}

TEST_F(LightProgrammingWindowTest, OkClosesTheWindowAndLetsTheProgrammerGo) {
    emit programmer->ProgrammingComplete();
    // Watches the programmer without keeping it alive, so after the reset below the window's share
    // is the one that counts.
    std::weak_ptr<KVLightProgrammer> watched = programmer;
    programmer.reset();
    EXPECT_FALSE(watched.expired()) << "the window keeps it for Progress";
    window->findChild<QPushButton*>("OKButton")->click();
    closed = true;
    // A deferred delete waits for the event loop, which does not run here; this delivers it
    // directly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(watched.expired());
}

// A whole type 1.2 run over the link fake, the window opened by the programmer.
TEST(LightProgrammingWindow, Type12SuccessEndsWithTheBarFull) {
    EnsureQApplication();
    LinkHarness h;
    FakeController controller;
    controller.handlers = {std::make_shared<EepromHandler>(std::vector<uint8_t>(256, 0xFF))};
    controller.Attach(h, 1, 2);
    QWidget editor;
    QPointer<KVLightProgramming> shown;
    std::vector<int> bars;
    // The recorder is connected after Open, and Qt calls slots in the order of connection, so it
    // reads the bar after any slot the window connected there has moved it.
    LightProgrammingHost host(*h.link, h.ui, [&](QObject* form, const std::shared_ptr<KVLightProgrammer>& p) {
        KVLightProgramming::Open(form, p);
        shown = editor.findChild<KVLightProgramming*>();
        QObject::connect(p.get(), &KVLightProgrammer::ProgressChanged,
                         [&] { bars.push_back(shown->findChild<QProgressBar*>("ProgressBar")->value()); });
    });
    // Connected before the run starts, since the controller's answers reach the programmer through
    // the host.
    QObject::connect(h.link.get(), &KVCommLink::PacketReceived, &host, &LightProgrammingHost::ProcessPacket);
    testkit::ProgramBuilder b;
    host.ProgramController(&editor, b.program);

    ASSERT_FALSE(shown.isNull()) << "owned by the editor's window";
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->findChild<QLabel*>("Status")->text(), "Programming complete.");
    EXPECT_EQ(shown->findChild<QProgressBar*>("ProgressBar")->value(), 100);
    EXPECT_EQ(shown->findChild<QLabel*>("SegmentsUsedLabel")->text(), "12");
    EXPECT_EQ(shown->findChild<QLabel*>("MemoryInUseLabel")->text(), "11.3%");
    // An empty list counts as sorted, so the next check needs at least one recorded value.
    ASSERT_FALSE(bars.empty());
    EXPECT_TRUE(std::is_sorted(bars.begin(), bars.end()));
}

// The window opens over the main window, as dialogs do, not at the screen's corner.
TEST(LightProgrammingWindow, OpensCentredOverItsOwner) {
    EnsureQApplication();
    LinkHarness h;
    QWidget mainWindow;
    mainWindow.setGeometry(150, 100, 500, 400); // inside the offscreen screen
    mainWindow.show();
    QWidget editor(&mainWindow);
    KVLightProgramming::Open(&editor, std::make_shared<KVLightProgrammer>(*h.link, h.ui));
    auto* shown = editor.findChild<KVLightProgramming*>();
    ASSERT_NE(shown, nullptr);
    // The owner passed in is a child widget, yet the window has to centre on the top-level window
    // around it. Frames are compared, title bars included, and the 10 pixels allowed are the x and
    // y differences added together.
    const QPoint offset = shown->frameGeometry().center() - mainWindow.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 10) << shown->x() << "," << shown->y();
    EXPECT_GE(shown->width(), TitleFit::NeededWidth(*shown)); // "Program KVLight" is not cut
}

} // namespace
