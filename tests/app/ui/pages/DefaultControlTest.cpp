/*
 * Tests the start page inside a real KVInterface host: what it shows, how it keeps its frame
 * centred, and what a click on each picture or the logo leads to. A click on a product picture
 * travels from the page through the interface changer to the host, which raises
 * InterfaceSwapRequested; the fixture answers that signal in place of the main window. The page is
 * held by a QPointer, so a test can see when the deferred deletion has really happened. Logo
 * clicks end in the URL recorder instead.
 */
#include "app/ui/pages/DefaultControl.h"
#include "app/core/host/KVInterface.h"
#include "app/ui/controls/HyperlinkControl.h"
#include "testkit/link/LinkHarness.h"
#include "testkit/qt/QtTestApp.h"
#include "testkit/urls/UrlRecorder.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

using namespace app;

namespace {

// Member order matters: host is built from the link that harness owns, so harness has to come
// first.
class DefaultControlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testkit::EnsureQApplication(); }
    DefaultControlTest() {
        // The host replaces the page the way the main window does: detach
        // now, delete later.
        QObject::connect(&host, &KVInterface::InterfaceSwapRequested,
                         [this](IProductEditor*& ui, const QString& newClass) {
                             swaps << newClass;
                             if (ui == page.data()) {
                                 page->hide();
                                 // The request arrives while a mouse event is still being handled
                                 // inside the page. Deleting at once would destroy the widget
                                 // under its own handler, so deletion waits for the event loop.
                                 page->deleteLater();
                                 // ui is a reference to the host's own pointer; clearing it here
                                 // tells the host that the old editor is gone.
                                 ui = nullptr;
                             }
                         });
        ShowPage();
    }
    // A new start page, shown by the host as its editor.
    void ShowPage() {
        QPixmap logo(240, 90);
        logo.fill(Qt::darkBlue);
        page = new DefaultControl(*harness.link, logo);
        host.SelectUI("KVLink.DefaultControl");
        host.SetEditor(page, "KVLink.DefaultControl");
        page->SetInterfaceChanger(&host.InterfaceChanger());
        // Requests recorded while the page was being set up are dropped, so swaps holds just what
        // the test causes.
        swaps.clear();
    }
    // The page has no parent to delete it. After a swap the QPointer is already null, and deleting
    // null does nothing.
    ~DefaultControlTest() override { delete page.data(); }

    static void Click(QWidget* widget) {
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // On release the set of held buttons is empty, as the left button has just gone up.
        // sendEvent() delivers directly, so the effects are there when Click returns.
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }

    testkit::LinkHarness harness;
    KVInterface host{*harness.link};
    QPointer<DefaultControl> page;
    QStringList swaps;
    testkit::UrlRecorder urls;
};

TEST_F(DefaultControlTest, ShowsBothProductFamiliesAndKeepsTheLinkSayingHello) {
    EXPECT_TRUE(harness.link->MaintainConnection());
    EXPECT_EQ(page->KVLightPicture()->pixmap().size(), QSize(307, 201));
    EXPECT_EQ(page->NubblePicture()->pixmap().size(), QSize(213, 201));
    EXPECT_EQ(page->KVLightLabel()->text(), "KVLight");
    EXPECT_EQ(page->NubbleLabel()->text(), "Nubble/Brontle");
    EXPECT_EQ(page->HelperLabel()->text(),
              "Please plug in a supported Corvane Engineering product, or choose one from below:");
    EXPECT_EQ(page->Logo()->pixmap().size(), QSize(240, 90));
    EXPECT_TRUE(page->UnloadUI());
}

TEST_F(DefaultControlTest, TheFrameStaysCentred) {
    page->show();
    const QSize frame = page->MainFrame()->size();
    // The last size is 10 narrower than the frame, which puts its x at -10 / 2 = -5: the frame
    // overhangs both sides equally instead of sticking to the left edge.
    for (const QSize size : {QSize(1000, 700), QSize(800, 500), QSize(frame.width() - 10, 300)}) {
        page->resize(size);
        EXPECT_EQ(page->MainFrame()->pos(),
                  QPoint((size.width() - frame.width()) / 2, (size.height() - frame.height()) / 2));
    }
    for (QWidget* part :
         std::initializer_list<QWidget*>{page->Logo(), page->HelperLabel(), page->KVLightPicture(),
                                         page->NubblePicture(), page->NubbleLabel()})
        EXPECT_TRUE(page->MainFrame()->rect().contains(part->geometry())) << part->metaObject()->className();
}

TEST_F(DefaultControlTest, ClickingAPictureReplacesThePageWithThatEditor) {
    struct Case {
        // A pointer to the getter, not to the label, because the second case runs against a newly
        // made page.
        QLabel* (DefaultControl::*picture)() const;
        const char* editorClass;
    };
    for (const Case c : {Case{&DefaultControl::NubblePicture, "KVLink.KVRelayControl"},
                         Case{&DefaultControl::KVLightPicture, "KVLink.KVLightControl"}}) {
        // The first case ends with the page deleted, so the next one needs a new page.
        if (page.isNull())
            ShowPage();
        Click((page->*c.picture)());
        EXPECT_EQ(swaps, QStringList{c.editorClass});
        EXPECT_EQ(host.InterfaceClass(), c.editorClass);
        // No event loop runs in the test, so the pending deleteLater() has to be carried out
        // explicitly.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(page.isNull());
    }
}

TEST_F(DefaultControlTest, TheLogoOpensTheMakersSite) {
    Click(page->Logo());
    EXPECT_EQ(urls.opened, QStringList{HyperlinkControl::kMakerWebAddress});
    EXPECT_TRUE(swaps.isEmpty());
}

} // namespace
