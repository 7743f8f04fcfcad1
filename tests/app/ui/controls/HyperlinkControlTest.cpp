/*
 * Tests a link that changes colour with the pointer and opens an address when clicked, and the
 * About window that contains one. The cursor position and the mouse events are set separately,
 * because the link also checks on a timer whether the pointer is still over it, and a test must be
 * able to move the pointer without the label hearing of it. Timer ticks are sent by hand instead
 * of being waited for. Opened addresses are read from the UrlRecorder in each fixture.
 */
#include "app/ui/controls/HyperlinkControl.h"
#include "app/ui/main/AboutForm.h"
#include "testkit/qt/QtTestApp.h"
#include "testkit/urls/UrlRecorder.h"

#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTimerEvent>

#include <gtest/gtest.h>

using namespace app;

namespace {

QColor Blue() {
    return QColor(0, 0, 255);
}

class HyperlinkControlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testkit::EnsureQApplication(); }
    void SetUp() override {
        window.resize(400, 200);
        // The window is the parent and deletes the link, so the fixture keeps a plain pointer.
        link = new HyperlinkControl(&window);
        link->move(20, 20);
        window.show();
    }
    QColor Colour() const { return link->Label()->palette().color(QPalette::WindowText); }
    void PointAt(QPoint local) { QCursor::setPos(link->mapToGlobal(local)); }
    void Mouse(QEvent::Type type, QPoint local) {
        // Qt reports the buttons still held after the event, so a release names the left button as
        // its cause but none as held.
        QMouseEvent event(type, local, link->mapToGlobal(local), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        // Sent to the inner label, which is the part the pointer meets.
        QApplication::sendEvent(link->Label(), &event);
    }
    void Tick() {
        // QTimer acts only on an event with its own id, so the running timer's id is used. This
        // spares waiting out the 50 ms interval.
        QTimerEvent tick(link->HighlightTimerHack()->timerId());
        QApplication::sendEvent(link->HighlightTimerHack(), &tick);
    }

    QWidget window;
    HyperlinkControl* link = nullptr;
    testkit::UrlRecorder urls;
};

TEST_F(HyperlinkControlTest, HighlightFollowsThePointerAndTheButton) {
    EXPECT_EQ(Colour(), Blue());
    EXPECT_EQ(link->HighlightTimerHack()->interval(), 50);
    // The cursor is placed before the event is sent, so that both agree on the pointer being
    // inside.
    PointAt({3, 3});
    Mouse(QEvent::MouseMove, {3, 3});
    EXPECT_EQ(Colour(), QColor(255, 0, 0));
    EXPECT_EQ(link->Label()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(link->HighlightTimerHack()->isActive());
    Mouse(QEvent::MouseButtonPress, {3, 3});
    EXPECT_TRUE(link->pressed());
    EXPECT_EQ(Colour(), QColor(0x9F, 0, 0x9F));
    // The pointer leaves without a move over the label: the next tick notices.
    PointAt({-30, 100});
    EXPECT_EQ(Colour(), QColor(0x9F, 0, 0x9F));
    Tick();
    // The tick finds the pointer outside, puts back colour and cursor, and stops the timer, as
    // there is nothing left to watch.
    EXPECT_EQ(Colour(), Blue());
    EXPECT_EQ(link->Label()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(link->HighlightTimerHack()->isActive());
    // Released away from the label: no click.
    Mouse(QEvent::MouseButtonRelease, {-30, 100});
    EXPECT_FALSE(link->pressed());
    EXPECT_TRUE(urls.opened.isEmpty());
}

TEST_F(HyperlinkControlTest, AClickOpensTheCaptionOrTheMakersAddress) {
    PointAt({3, 3});
    Mouse(QEvent::MouseButtonPress, {3, 3});
    Mouse(QEvent::MouseButtonRelease, {3, 3});
    EXPECT_EQ(Colour(), QColor(255, 0, 0)); // still over it
    link->SetCaption("https://example.org/manual");
    Mouse(QEvent::MouseButtonRelease, {3, 3}); // a release alone is no click
    Mouse(QEvent::MouseButtonPress, {3, 3});
    Mouse(QEvent::MouseButtonRelease, {3, 3});
    // Two entries for three releases: the first click opened the default caption, the lone release
    // nothing, the last click the new caption.
    EXPECT_EQ(urls.opened, (QStringList{HyperlinkControl::kMakerWebAddress, "https://example.org/manual"}));
}

TEST_F(HyperlinkControlTest, OnlyPropertiesThatDifferFromTheirDefaultsAreSaved) {
    EXPECT_TRUE(link->WriteProperties().isEmpty());
    EXPECT_EQ(link->Caption(), HyperlinkControl::kMakerWebAddress);
    link->SetBackColor(0x00FFFF);
    link->SetCaption("https://example.org/");
    const QVariantMap saved = link->WriteProperties();
    EXPECT_EQ(saved.value("BackColor").toUInt(), 0x00FFFFu);
    EXPECT_EQ(saved.value("Caption").toString(), "https://example.org/");
    HyperlinkControl loaded;
    loaded.ReadProperties(saved);
    EXPECT_EQ(loaded.BackColor(), 0x00FFFFu);
    // The low byte is red, so 0x00FFFF means full red and green with no blue, which is yellow.
    EXPECT_EQ(loaded.palette().color(QPalette::Window), QColor(255, 255, 0));
    EXPECT_EQ(loaded.Caption(), "https://example.org/");
    // Reading an empty set must bring the defaults back, not keep the values read before.
    loaded.ReadProperties({});
    EXPECT_TRUE(loaded.WriteProperties().isEmpty());
}

class AboutFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testkit::EnsureQApplication(); }
    testkit::UrlRecorder urls;
};

TEST_F(AboutFormTest, TheLayoutFollowsTheLogoHeight) {
    // A logo 1200 twips (80 pixels) high.
    QPixmap logo(300, 80);
    logo.fill(Qt::darkBlue);
    // The window deletes itself when closed. QPointer turns null at that moment, which the last
    // check relies on.
    QPointer<AboutForm> about = new AboutForm(logo, QIcon());
    about->show();
    EXPECT_EQ(about->windowTitle(), "About KVLink");
    EXPECT_EQ(about->Label1()->text(), "KVLink");
    EXPECT_EQ(about->Label4()->text(), "Version: 2.21");
    // Positions are compared in twips, 15 to a pixel. The label at pixel 103 gives 1545, which is
    // 345 below the 1200 of the logo.
    EXPECT_EQ(about->Label1()->y() * 15, 1545);
    EXPECT_EQ(about->Label2()->y() * 15, 2025);
    EXPECT_EQ(about->Label3()->y() * 15, 2265);
    EXPECT_TRUE(about->Label2()->isVisible() && about->Label3()->isVisible());
    const QRect link = about->HyperlinkControl1()->geometry();
    EXPECT_EQ(link.y() * 15, 2625);
    EXPECT_EQ(about->HyperlinkControl1()->Caption(), HyperlinkControl::kMakerWebAddress);
    const QRect button = about->btnOK()->geometry();
    EXPECT_EQ(button.bottom(), link.bottom());
    EXPECT_EQ(about->Label4()->y(), button.y() - 24);
    EXPECT_EQ(about->height() * 15, 3000);
    EXPECT_EQ(about->width() * 15, 6480);

    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // Unlike the link, the logo opens the address on a release alone.
    QApplication::sendEvent(about->Logo(), &release);
    EXPECT_EQ(urls.opened, QStringList{HyperlinkControl::kMakerWebAddress});

    about->btnOK()->click();
    EXPECT_FALSE(about->isVisible());
    // Deletion is deferred to the event loop, which does not run here, so the pending delete
    // events are sent explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(about.isNull()); // OK unloads the window
}

} // namespace
