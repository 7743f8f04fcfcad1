// Every editor in the real main window, in normal and in debug mode, at the
// window's first size with the desktop's default font: no caption, button,
// label, group box title or tab may be cut or hidden. The pages are looked at
// as a user first meets them and with the widest values their labels take
// (the light editor with a normal and a proportional segment, on every tab
// and with its advanced options unfolded, with a three-digit block count,
// the relay editor on both tabs, the Tressel editor with a program loaded from
// a file, and every document under a long file name).

#include "app/core/documents/History.h"
#include "app/core/host/KVInterface.h"
#include "app/core/link/KVProductList.h"
#include "app/editors/eeprom/ui/EEPROMEditorControl.h"
#include "app/editors/relay/ui/KVRelayControl.h"
#include "app/editors/tressel/TresselDocument.h"
#include "app/editors/tressel/ui/TresselControl.h"
#include "app/light/document/LightDocument.h"
#include "app/light/editor/ui/KVLightControl.h"
#include "app/light/ui/KVLightElementPanel.h"
#include "app/light/ui/KVLightScrollableTracks.h"
#include "app/light/ui/KVLightTrack.h"
#include "app/light/ui/KVLightTrackElement.h"
#include "app/main/Editors.h"
#include "app/ui/main/MainForm.h"
#include "app/ui/pages/DefaultControl.h"
#include "app/ui/pages/ProgrammerControl.h"
#include "testkit/app/MainWindowRig.h"
#include "testkit/files/TempFolder.h"
#include "testkit/qt/QtTestApp.h"
#include "testkit/qt/TextFit.h"

#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <QTabBar>

#include <gtest/gtest.h>

#include <functional>

using namespace app;

namespace {

// The link reads the start switch when it is made; the editors read the debug
// mode when they are made, so it is switched on after the start switch.
struct Window : testkit::MainWindowRig {
    Window(const QString& registryPath, const KVProductList& products, const char* startSwitch,
           bool debugMode)
        : MainWindowRig(registryPath, products, QString::fromLatin1(startSwitch), RegisterEditors) {
        if (debugMode)
            program.startup().ParseCommandLine(QStringLiteral("-debug"));
    }
};

// The views of an editor a user sees without a product, each walked in turn;
// files go to folder.
using Walk = std::function<void(const QString&)>;
using Views = std::function<void(Window&, const QString& folder, const Walk&)>;

struct EditorCase {
    const char* name;
    const char* startSwitch; // the switch besides the debug mode; "" for none
    const char* document;    // a file name in the test's folder; "" for none
    const char* shownClass;  // the editor class put in place after the start, "" for the started one
    Views views;
};

// Each tab of a strip in turn.
void EachTab(QTabBar* strip, const Walk& walk) {
    for (int i = 0; i < strip->count(); ++i) {
        strip->setCurrentIndex(i);
        walk(strip->tabText(i));
    }
}

// A file name far longer than any caption has room for.
const QString kLongName = QStringLiteral(
    "the lights of the tug boat Mary Ann for the harbour festival parade on the lake, second version, "
    "with the slower blinking at the end of the pier and the brighter stern lamp");

// The window's document saved under a long name: the name shows whole in the
// window's title, and neither cuts a text nor widens the window.
void WalkWithALongName(Window& w, const QString& folder, const QString& extension, const Walk& walk) {
    const int width = w.form->width();
    const QString name = kLongName + "." + extension;
    w.ui.saveAnswers.push_back(folder + "/" + name);
    ASSERT_TRUE(w.form->HistoryObject()->SaveHistoryAs());
    walk("a long document name");
    EXPECT_TRUE(w.form->windowTitle().contains(name)) << w.form->windowTitle().toStdString();
    EXPECT_EQ(w.form->width(), width);
}

template <typename Editor> Editor* Shown(Window& w) {
    auto* editor = w.Shown<Editor>();
    EXPECT_NE(editor, nullptr) << "the window shows " << w.form->Interface().InterfaceClass().toStdString();
    return editor;
}

const EditorCase kEditors[] = {
    {"LightEditor", "", "", "",
     [](Window& w, const QString& folder, const Walk& walk) {
         KVLightControl* light = Shown<KVLightControl>(w);
         if (light == nullptr)
             return;
         // Channel 1's top track holds a normal and a proportional segment,
         // whose editing panels carry the longest captions.
         light->Model().Track(1).AddTrack(1.0, 40);
         light->Model().Track(1).InsertTrack(2, 1.0, 90, QStringLiteral("P"), 20);
         light->Tracks()->ZoomToFit();
         QCoreApplication::processEvents(); // the panels are made when first shown
         for (int32_t index = 1; index <= 2; ++index)
             EXPECT_TRUE(light->Tracks()->track(1)->GetTrack(index)->Panel()->isVisible()) << index;
         EachTab(light->TabStrip(), walk);
         light->AdvancedButton()->click();
         EachTab(light->TabStrip(), [&](const QString& tab) { walk(tab + " (advanced)"); });

         // The block count at three digits, over the budget: after adds, and
         // for such a document opened in the running window. The adds start
         // from a new document: the segments above went into the program
         // without records, and a saved history must match its program.
         light->SelectTab(1);
         w.form->Item(QStringLiteral("mnuFileNew"))->trigger();
         while (light->Tracks()->BlockCount() < 107)
             light->Document().AddSegment(1, 0, true);
         walk("107 blocks after adds");
         const QString path = folder + "/107 blocks.kvlight";
         w.ui.saveAnswers.push_back(path);
         ASSERT_TRUE(w.form->HistoryObject()->SaveHistoryAs());
         w.form->Item(QStringLiteral("mnuFileNew"))->trigger();
         walk("a new document");
         w.form->OpenFile(path);
         ASSERT_EQ(light->Tracks()->BlockCount(), 107);
         walk("a 107-block document opened");
         WalkWithALongName(w, folder, "kvlight", walk);
     }},
    {"RelayEditor", "", "switch.relay", "",
     [](Window& w, const QString& folder, const Walk& walk) {
         if (auto* relay = Shown<KVRelayControl>(w)) {
             EachTab(relay->TabStrip(), walk);
             WalkWithALongName(w, folder, "relay", walk);
         }
     }},
    {"EEPROMEditor", "-eeprom", "", "",
     [](Window& w, const QString& folder, const Walk& walk) {
         if (auto* eeprom = Shown<EEPROMEditorControl>(w)) {
             walk("empty");
             eeprom->NewVariableButton()->click();
             walk("one variable");
             WalkWithALongName(w, folder, "cor_eeprom", walk);
         }
     }},
    {"TresselEditor", "", "prog1.Tressel", "",
     [](Window& w, const QString& folder, const Walk& walk) {
         auto* tressel = Shown<TresselControl>(w);
         if (tressel == nullptr)
             return;
         walk("no program");
         // A program saved and loaded again: its file name joins the frame's
         // title, which may be wider than the buttons the window was sized for.
         const QString path = folder + "/the tug boat's lights.Tressel";
         w.ui.saveAnswers.push_back(path);
         tressel->SaveButton(0)->click();
         w.ui.openAnswers.push_back(path);
         tressel->OpenButton(1)->click();
         walk("programs from a file");

         // A long file name is shortened in the frame's title, whole in its
         // tooltip; the window and the frames keep their sizes.
         const int width = w.form->width();
         const int frameWidth = tressel->ProgramFrame(0)->width();
         const QString longPath = folder + "/" + kLongName + ".Tressel";
         w.ui.saveAnswers.push_back(longPath);
         tressel->SaveButton(0)->click();
         w.ui.openAnswers.push_back(longPath);
         tressel->OpenButton(1)->click();
         walk("a long file name");
         EXPECT_EQ(tressel->ProgramFrame(1)->toolTip(), "Program 2 - " + kLongName + ".Tressel");
         EXPECT_EQ(w.form->width(), width);
         EXPECT_EQ(tressel->ProgramFrame(0)->width(), frameWidth);
         EXPECT_EQ(tressel->ProgramFrame(1)->width(), frameWidth);
     }},
    {"StartPage", "-program", "", "",
     [](Window& w, const QString&, const Walk& walk) {
         if (Shown<DefaultControl>(w) != nullptr)
             walk("start page");
     }},
    {"ProgrammerPage", "-program", "", "KVLink.ProgrammerControl",
     [](Window& w, const QString&, const Walk& walk) {
         if (Shown<ProgrammerControl>(w) != nullptr)
             walk("programmer page");
     }},
};

class EditorTextFitTest : public testing::TestWithParam<std::tuple<int, bool>> {
protected:
    static void SetUpTestSuite() { testkit::EnsureQApplication(); }
    QString Path(const char* name) const { return QString::fromStdString(folder.File(name)); }

    testkit::TempFolder folder{"text-fit"};
};

TEST_P(EditorTextFitTest, EveryTextShowsWholeAtTheFirstWindowSize) {
    const EditorCase& editor = kEditors[std::get<0>(GetParam())];
    const bool debugMode = std::get<1>(GetParam());
    // A build that admits the Tressel's vendor prefix, as its editor needs.
    static const KVProductList products(QStringList{QStringLiteral("KV"), QStringLiteral("NQ")});
    Window w(Path("registry"), products, editor.startSwitch, debugMode);
    w.form->Initialize(*editor.document != '\0' ? Path(editor.document) : QString());
    if (*editor.shownClass != '\0')
        w.form->Interface().SelectUI(QString::fromLatin1(editor.shownClass));
    w.form->show();
    editor.views(w, QString::fromStdString(folder.Path()), [&](const QString& view) {
        SCOPED_TRACE(view.toStdString());
        // As a user sees it: after the layouts' posted requests were served.
        QCoreApplication::processEvents();
        const QStringList cut = testkit::CutTexts(*w.form);
        EXPECT_TRUE(cut.isEmpty()) << "window " << w.form->width() << " x " << w.form->height() << ":\n"
                                   << cut.join('\n').toStdString();
    });
}

INSTANTIATE_TEST_SUITE_P(Editors, EditorTextFitTest,
                         testing::Combine(testing::Range(0, static_cast<int>(std::size(kEditors))),
                                          testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<int, bool>>& info) {
                             return std::string(kEditors[std::get<0>(info.param)].name) +
                                    (std::get<1>(info.param) ? "InDebugMode" : "");
                         });

} // namespace
