// The light editor in the real main window over the real libKVLib.so, as a
// user opens documents into it and edits with the keyboard: every way of
// opening fits the document as the command line does, an open builds the
// track views once for the segments the document ends with, and the segment
// commands select the same segment whatever key reached them.

#include "app/core/documents/History.h"
#include "app/core/host/MRUList.h"
#include "app/core/link/KVProductList.h"
#include "app/core/startup/Startup.h"
#include "app/light/LightProgram.h"
#include "app/light/editor/ui/KVLightControl.h"
#include "app/light/ui/KVLightScrollableTracks.h"
#include "app/light/ui/KVLightTrack.h"
#include "app/light/ui/KVLightTrackElement.h"
#include "app/main/Editors.h"
#include "app/ui/main/MainForm.h"
#include "testkit/app/MainWindowRig.h"
#include "testkit/files/TempFolder.h"
#include "testkit/lighteditor/LightEditorFixture.h"
#include "testkit/qt/QtTestApp.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace app;

namespace {

constexpr int32_t kSimulatorTab = 9;

// KVLink.bin's window as its main() makes it; documentPath is the command
// line's document (empty for none). The window is shown and active.
struct Window : testkit::MainWindowRig {
    Window(const QString& registryPath, const QString& documentPath)
        : MainWindowRig(registryPath, KVProducts::ProductList(),
                        documentPath.isEmpty() ? QString() : Startup::ArgumentText({documentPath}),
                        RegisterEditors) {
        form->Initialize(parsed.documentPath);
        form->resize(1000, 700);
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QCoreApplication::processEvents();
    }
    KVLightControl& Light() const {
        auto* light = Shown<KVLightControl>();
        EXPECT_NE(light, nullptr);
        return *light;
    }
    float Zoom() const { return Light().Tracks()->TimeScale(); }
    QAction* Item(const char* name) const { return form->Item(QLatin1String(name)); }
};

// A document of the given segments on channel 1's bottom track (track 1,
// shown on "Channel 1").
void WriteDocument(const QString& path, const std::vector<double>& times) {
    testkit::LightEditor writer;
    for (double time : times) {
        const int32_t index = writer.document.AddSegment(1, 0, true);
        writer.document.RecordTime(1, index, time);
    }
    writer.ui.saveAnswers.push_back(path);
    ASSERT_TRUE(writer.history.SaveHistoryAs());
}

class LightEditorWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() { testkit::EnsureQApplication(); }
    QString Path(const char* name) const { return QString::fromStdString(folder.File(name)); }

    testkit::TempFolder folder{"light-window"};
};

// --- zoom to fit on every open -------------------------------------------------

// How a document reaches a running window.
using Open = std::function<void(Window&, const QString& path)>;

const Open kByRecentFile = [](Window& w, const QString& path) {
    w.form->RecentFiles()->AddFile(path);
    ASSERT_FALSE(w.form->RecentFileItems().isEmpty());
    w.form->RecentFileItems().first()->trigger();
};
const Open kByHandOver = [](Window& w, const QString& path) {
    w.form->HandOver(path);
    QCoreApplication::processEvents();
};
const Open kByOpenDialog = [](Window& w, const QString& path) {
    w.ui.openAnswers.push_back(path);
    w.Item("mnuFileOpen")->trigger();
};

struct ZoomCase {
    const char* name;
    // What the window shows before the document is opened, from the start
    // (empty: no document; "long": the long document, opened and fitted).
    const char* before;
    bool newFirst;      // File > New before the open
    bool fromSimulator; // opened on the "Simulator" tab, then back to "Channel 1"
    Open open;
    const char* document; // "short" or "long"
};

TEST_F(LightEditorWindowTest, EveryOpenFitsTheDocumentAsTheCommandLineDoes) {
    // A 0.01 s segment (fitted: the closest zoom) and a 10 s program (fitted
    // well inside the zoom's range).
    WriteDocument(Path("short.kvlight"), {0.01});
    WriteDocument(Path("long.kvlight"), {2.5, 2.5, 2.5, 2.5});
    auto fittedFromCommandLine = [&](const char* document) {
        Window w(Path("registry-reference"), Path(document));
        return w.Zoom();
    };
    const float shortFit = fittedFromCommandLine("short.kvlight");
    const float longFit = fittedFromCommandLine("long.kvlight");
    ASSERT_EQ(shortFit, 307200.0f); // the closest zoom
    ASSERT_LT(longFit, 2400.0f);

    const ZoomCase cases[] = {
        {"first open by a recent file", "", false, false, kByRecentFile, "short"},
        {"first open by a hand-over", "", false, false, kByHandOver, "short"},
        {"first open by the Open dialog", "", false, false, kByOpenDialog, "long"},
        {"recent file after New", "", true, false, kByRecentFile, "short"},
        {"hand-over after New", "", true, false, kByHandOver, "short"},
        {"short after a fitted long document", "long", false, false, kByRecentFile, "short"},
        {"long after a fitted long document, by hand-over", "long", false, false, kByHandOver, "long"},
        {"hand-over while the simulator is shown", "long", false, true, kByHandOver, "short"},
        {"recent file while the simulator is shown", "", false, true, kByRecentFile, "long"},
    };
    int run = 0;
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString registry = Path("registry") + QString::number(++run);
        Window w(registry, *c.before != '\0' ? Path("long.kvlight") : QString());
        if (c.newFirst)
            w.Item("mnuFileNew")->trigger();
        if (c.fromSimulator)
            w.Light().SelectTab(kSimulatorTab);
        const bool isShort = QLatin1String(c.document) == QLatin1String("short");
        c.open(w, Path(isShort ? "short.kvlight" : "long.kvlight"));
        ASSERT_EQ(w.Light().Model().Track(1).GetTrackCount(), isShort ? 1 : 4);
        if (c.fromSimulator)
            w.Light().SelectTab(1);
        QCoreApplication::processEvents();
        const float expected = isShort ? shortFit : longFit;
        EXPECT_NEAR(w.Zoom(), expected, expected * 0.005);
    }
}

// --- an open builds the views once ------------------------------------------------

// Counts the widgets made as children of the tracks: their segment elements.
class ElementCount : public QObject {
public:
    explicit ElementCount(KVLightControl& light) {
        for (int32_t t = 1; t <= light.Tracks()->TrackCount(); ++t)
            light.Tracks()->track(t)->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded)
            ++made;
        return false;
    }
    int made = 0;
};

// The elements a track holds as children, deleted or not.
std::vector<QPointer<KVLightTrackElement>> ElementsOf(KVLightControl& light) {
    std::vector<QPointer<KVLightTrackElement>> elements;
    for (int32_t t = 1; t <= light.Tracks()->TrackCount(); ++t)
        for (KVLightTrackElement* e :
             light.Tracks()->track(t)->findChildren<KVLightTrackElement*>(Qt::FindDirectChildrenOnly))
            elements.emplace_back(e);
    return elements;
}

TEST_F(LightEditorWindowTest, AnOpenBuildsTheViewsOnceAndFreesRemovedElementsAtOnce) {
    // 20 rounds of 30 segments added and removed one by one on two tracks,
    // then the 3 segments the document ends with.
    const QString heavy = Path("heavy.kvlight");
    {
        testkit::LightEditor writer;
        for (int round = 0; round < 20; ++round) {
            for (int32_t track : {1, 3}) {
                for (int i = 0; i < 30; ++i)
                    writer.document.AddSegment(track, 0, true);
                for (int i = 30; i >= 1; --i)
                    writer.document.DeleteSegments(track, {i});
            }
        }
        for (int i = 0; i < 3; ++i)
            writer.document.AddSegment(3, 0, true);
        writer.ui.saveAnswers.push_back(heavy);
        ASSERT_TRUE(writer.history.SaveHistoryAs());
    }
    WriteDocument(Path("five.kvlight"), {0.5, 0.5, 0.5, 0.5, 0.5});

    Window w(Path("registry"), Path("five.kvlight"));
    KVLightControl& light = w.Light();
    const std::vector<QPointer<KVLightTrackElement>> before = ElementsOf(light);
    ASSERT_EQ(before.size(), 5u);

    ElementCount count(light);
    w.form->OpenFile(heavy);
    ASSERT_EQ(light.Model().SegmentCount(), 3);
    // One element for each segment the document ends with, none for the
    // 1,200 inserted and removed on the way.
    EXPECT_EQ(count.made, 3);
    // The previous document's elements are gone without a turn of the event loop.
    for (const QPointer<KVLightTrackElement>& e : before)
        EXPECT_TRUE(e.isNull());
    EXPECT_EQ(ElementsOf(light).size(), 3u);
    EXPECT_EQ(light.Tracks()->track(3)->GetTrackCount(), 3);
    EXPECT_EQ(light.Tracks()->track(3)->GetTrack(3)->Geometry().left,
              light.Tracks()->track(3)->GetTrackWidth(1) * 2);

    // Undoing the last records outside the open removes their elements at once too.
    const std::vector<QPointer<KVLightTrackElement>> shown = ElementsOf(light);
    w.ui.boxAnswers.assign(3, MessageResult::Yes); // "Switch Channels" to channel 2
    for (int i = 0; i < 3; ++i)
        w.Item("mnuEditUndo")->trigger();
    EXPECT_EQ(light.Model().SegmentCount(), 0);
    for (const QPointer<KVLightTrackElement>& e : shown)
        EXPECT_TRUE(e.isNull());
}

// --- the segment commands select the next segment ---------------------------------

struct CommandCase {
    const char* name;
    std::function<void(Window&)> run;
};

TEST_F(LightEditorWindowTest, EveryDeleteCommandSelectsTheNextSegmentWhateverKeyRanIt) {
    WriteDocument(Path("three.kvlight"), {0.5, 0.6, 0.7});
    const CommandCase cases[] = {
        {"Ctrl+X",
         [](Window& w) { QTest::keyClick(w.form->windowHandle(), Qt::Key_X, Qt::ControlModifier); }},
        {"Edit > Cut", [](Window& w) { w.Item("mnuEditCut")->trigger(); }},
        {"Del", [](Window& w) { QTest::keyClick(w.form->windowHandle(), Qt::Key_Delete); }},
        {"Edit > Delete", [](Window& w) { w.Item("mnuEditDelete")->trigger(); }},
        {"the Delete button", [](Window& w) { w.Light().DeleteButton()->click(); }},
    };
    int run = 0;
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        Window w(Path("registry") + QString::number(++run), Path("three.kvlight"));
        KVLightControl& light = w.Light();
        // Segment 2 of channel 1's bottom track selected, with the focus, as a click leaves it.
        light.Tracks()->SetSelectedIndex(1);
        light.Tracks()->track(1)->SetSelectedIndex(2);
        light.FocusOn(1, false, 2);
        ASSERT_TRUE(light.Clipboard_CanCut().value_or(false));

        c.run(w);
        ASSERT_EQ(light.Model().Track(1).GetTrackCount(), 2);
        EXPECT_DOUBLE_EQ(light.Model().Track(1).GetTrack(2).time(), 0.7);
        KVLightTrack* track = light.Tracks()->track(1);
        EXPECT_EQ(track->SelectedIndexCount(), 1);
        EXPECT_EQ(track->SelectedIndex(), 2);
        EXPECT_TRUE(light.InsertButton()->isEnabled());
        EXPECT_TRUE(light.DeleteButton()->isEnabled());
        EXPECT_TRUE(w.Item("mnuEditCut")->isEnabled());
    }
}

} // namespace
