// The light editor in the real main window over the real libKVLib.so: a
// light document given on the command line is edited through the editor's
// widgets, saved, reopened, and programmed into a simulated KVLight
// controller found through a fake sysfs tree; what the controller holds is
// decoded and compared with the program.

#include "app/core/base/system/IProcessLauncher.h"
#include "app/core/binding/KVLibBinding.h"
#include "app/core/documents/History.h"
#include "app/core/documents/KVIOWriter.h"
#include "app/core/host/KVInterface.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVProductList.h"
#include "app/core/startup/Program.h"
#include "app/light/LightProgram.h"
#include "app/light/changes/KVLightUndoableTextChange.h"
#include "app/light/changes/KVLightUndoableTrackChange.h"
#include "app/light/editor/ui/KVLightControl.h"
#include "app/light/ui/KVLightElementPanel.h"
#include "app/light/ui/KVLightScrollableTracks.h"
#include "app/light/ui/KVLightTrack.h"
#include "app/light/ui/KVLightTrackElement.h"
#include "app/main/Editors.h"
#include "app/ui/ProductEditorFactory.h"
#include "app/ui/controls/TripPointControl.h"
#include "app/ui/main/MainForm.h"
#include "platform/Clock.h"
#include "platform/RegistryStore.h"
#include "testkit/app/MainWindowRig.h"
#include "testkit/files/TempFolder.h"
#include "testkit/lighteditor/LightEditorFixture.h"
#include "testkit/lightprogram/LightProgramFixture.h"
#include "testkit/qt/EventWait.h"
#include "testkit/qt/QtTestApp.h"
#include "testkit/random/ScriptedRandom.h"
#include "testkit/sim/SimulatedAdapter.h"
#include "testkit/sim/handlers/LightControllerHandler.h"
#include "testkit/sim/handlers/LightMemoryDecoder.h"
#include "testkit/ui/RecordingUi.h"
#include "tests/app/light/editor/ui/LightControlFixture.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace app;
using lighteditortest::TypeAndLeave;

namespace {

// KVLink.bin as its main() puts it together, with every registered editor.
struct MainProgram : testkit::MainWindowRig {
    MainProgram(const QString& registryPath, const QString& document)
        : MainWindowRig(registryPath, KVProducts::ProductList(), Startup::ArgumentText({document}),
                        RegisterEditors),
          documentPath(parsed.documentPath) {}
    KVLightControl* Light() const { return Shown<KVLightControl>(); }

    QString documentPath;
};

// A document with a few segments on two channels, as an earlier run saved it.
void WriteStartingDocument(const QString& path) {
    testkit::LightEditor writer;
    auto add = [&](int32_t channel, bool onState, int32_t index, int32_t brightness, double time,
                   const char* function, int32_t brightness2) {
        auto change = std::make_shared<KVLightUndoableTrackChange>();
        change->Initialize(writer.program, true, channel, onState, index, brightness, time,
                           QString::fromLatin1(function), brightness2);
        writer.history.Record(change);
    };
    add(1, false, 1, 40, 0.5, "", 0);
    add(1, false, 2, 90, 1.25, "P", 20);
    add(1, true, 1, 100, 0.3, "", 0);
    add(2, false, 1, 60, 2.0, "PT", 10);
    add(5, true, 1, 0, 0.7, "", 0); // binary
    auto color = std::make_shared<KVLightUndoableTextChange>();
    color->Initialize(writer.program, 2, QStringLiteral("Light Color"), QStringLiteral("FF8000"));
    writer.history.Record(color);
    writer.ui.saveAnswers.push_back(path);
    ASSERT_TRUE(writer.history.SaveHistoryAs());
}

class LightEditorEndToEndTest : public testing::TestWithParam<uint8_t> {
protected:
    static void SetUpTestSuite() { testkit::EnsureQApplication(); }
    LightEditorEndToEndTest() : adapter(Options(GetParam(), light)) { adapter.Export(); }

    static testkit::SimOptions Options(uint8_t minor,
                                       const std::shared_ptr<testkit::LightControllerHandler>& light) {
        testkit::SimOptions options;
        options.deviceMajor = 1;
        options.deviceMinor = minor;
        options.handlers = {light};
        return options;
    }
    QString Path(const char* name) const { return QString::fromStdString(folder.File(name)); }
    // The main program started on the starting document, its window shown and active.
    std::unique_ptr<MainProgram> Start() {
        WriteStartingDocument(Path("start.kvlight"));
        auto main = std::make_unique<MainProgram>(Path("registry"), Path("start.kvlight"));
        main->form->Initialize(main->documentPath);
        main->form->show();
        main->form->activateWindow();
        return main;
    }
    testkit::LightControllerMemory Memory() {
        return adapter.Product().Core().WithLock([this] { return light->Memory(); });
    }

    testkit::TempFolder folder{"light-e2e"};
    std::shared_ptr<testkit::LightControllerHandler> light =
        std::make_shared<testkit::LightControllerHandler>();
    testkit::SimulatedAdapter adapter;
};

TEST_P(LightEditorEndToEndTest, EditsSavesReopensAndProgramsTheController) {
    const uint8_t minor = GetParam();
    const std::unique_ptr<MainProgram> started = Start();
    MainProgram& main = *started;
    KVLightControl* editor = main.Light();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.form.get()));
    EXPECT_TRUE(main.form->windowTitle().contains(QStringLiteral("start.kvlight")));
    LightProgram& program = editor->Model();
    ASSERT_EQ(program.Track(1).GetTrackCount(), 2);
    EXPECT_EQ(program.LightColor(2), 0xFF8000u);
    // Zoomed to fit once the window had its size: the longer shown track fills the view.
    KVLightScrollableTracks* tracks = editor->Tracks();
    EXPECT_GT(tracks->track(1)->ContentWidth(), tracks->VisibleWidth() / 2);
    EXPECT_LE(tracks->track(1)->ContentWidth(), tracks->VisibleWidth());

    // Through the widgets: a copy of segment 2 inserted before it, a segment
    // on a binary track, settings on two channels and the transmitter range.
    tracks->SetSelectedIndex(1);
    tracks->track(1)->SetSelectedIndex(2);
    editor->InsertButton()->click();
    tracks->SetSelectedIndex(11);
    editor->AddButton()->click();
    editor->Clipboard_Copy();
    tracks->SetSelectedIndex(12);
    editor->Clipboard_Paste();
    TypeAndLeave(editor->ChannelMaxCurrent(), QStringLiteral("180"));
    editor->TabStrip()->setCurrentIndex(2);
    editor->AdvancedButton()->click();
    TypeAndLeave(editor->ChannelHysteresis(), QStringLiteral("7"));
    TypeAndLeave(editor->ChannelTurnOffPoint(), QStringLiteral("12"));
    QTest::mouseClick(editor->ChannelNoSignalBottomTrack(), Qt::LeftButton);
    editor->TabStrip()->setCurrentIndex(7);
    TypeAndLeave(editor->TransmitterRangeMin(), QStringLiteral("1000"));
    TypeAndLeave(editor->TransmitterRangeMax(), QStringLiteral("1950"));
    EXPECT_TRUE(main.ui.boxes.empty());
    ASSERT_EQ(program.Track(1).GetTrackCount(), 3);
    EXPECT_EQ(program.Track(1).GetTrack(2).functionCode(), QStringLiteral("P"));
    EXPECT_EQ(program.Track(12).GetTrackCount(), 1);
    EXPECT_EQ(program.MaxCurrent(1), 180);
    EXPECT_EQ(program.Hysteresis(3), 7);
    EXPECT_EQ(program.NoSignal(3), 1);
    EXPECT_EQ(program.XMitMax(), 1950);

    // Saved and reopened through the library's record files.
    const std::string edited = testkit::Snapshot(program);
    main.ui.saveAnswers.push_back(Path("edited.kvlight"));
    ASSERT_TRUE(editor->HistoryObject()->SaveHistoryAs());
    ASSERT_TRUE(editor->HistoryObject()->NewHistory());
    ASSERT_NE(testkit::Snapshot(program), edited);
    main.form->OpenFile(Path("edited.kvlight"));
    EXPECT_EQ(testkit::Snapshot(program), edited);
    EXPECT_EQ(main.Light(), editor);

    // A damaged document leaves the open one as it was.
    QFile damaged(Path("damaged.kvlight"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a record file");
    damaged.close();
    main.form->OpenFile(Path("damaged.kvlight"));
    EXPECT_EQ(main.ui.boxes.size(), 1u);
    EXPECT_EQ(testkit::Snapshot(program), edited);
    EXPECT_TRUE(main.form->windowTitle().contains(QStringLiteral("edited.kvlight")));
    main.ui.boxes.clear();

    // Programmed with the editor's button; the questions of type 1.1 about
    // proportional segments are answered with their default.
    editor->ProgramButton()->click();
    EXPECT_FALSE(main.ui.busy);
    EXPECT_FALSE(main.link->MaintainConnection());
    const auto decoded = minor == 1 ? testkit::LightMemoryDecoder::Decode(Memory())
                                    : testkit::LightMemoryDecoder::DecodeImage(adapter.Product().Eeprom());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, testkit::Expected(program, minor == 2));
}

// A document saved below its last record whose redo tail names a segment that
// is not there: the open fails with the document's message, so Redo has
// nothing to apply, and the commands end nothing.
TEST(LightEditorMainWindowTest, ADamagedRedoTailFailsTheOpen) {
    testkit::EnsureQApplication();
    testkit::TempFolder folder{"light-tail"};
    const QString path = QString::fromStdString(folder.File("tail.kvlight"));
    {
        testkit::LightEditor writer;
        KVIOWriter lines(writer.link);
        lines.WriteArray("KVLight", {"3", "1", "0", "2"});
        lines.WriteArray("KVLightTrackInsert", {"1", "0", "1", "50", "1"});
        lines.WriteArray("KVLightTrackInsert", {"1", "0", "2", "60", "1"});
        lines.WriteArray("KVLightTrackInsert", {"1", "0", "9", "70", "1"});
        ASSERT_EQ(lines.Save(path), 0);
    }
    MainProgram main(QString::fromStdString(folder.File("registry")), path);
    main.form->Initialize(main.documentPath);
    KVLightControl* editor = main.Light();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(main.ui.boxes.size(), 1u);
    EXPECT_EQ(main.ui.boxes[0].text,
              QStringLiteral("Can't understand the file format (deserialization error)."));
    EXPECT_EQ(editor->Model().SegmentCount(), 0);

    QAction* redo = main.form->findChild<QAction*>(QStringLiteral("mnuEditRedo"));
    ASSERT_NE(redo, nullptr);
    redo->trigger();
    redo->trigger();
    EXPECT_EQ(editor->Model().SegmentCount(), 0);
    EXPECT_EQ(editor->HistoryObject()->Length(), 0);
}

// Types into box without leaving it: the focus stays there while the user
// clicks a command that takes none.
void TypeWithoutLeaving(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

void ClickTab(QTabBar* tabs, int index) {
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
}

TEST_P(LightEditorEndToEndTest, TheEntryBeingTypedIsProgrammedAndKeptOverTabsAndAdd) {
    const uint8_t minor = GetParam();
    const std::unique_ptr<MainProgram> started = Start();
    MainProgram& main = *started;
    KVLightControl* editor = main.Light();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.form.get()));
    LightProgram& program = editor->Model();
    History& history = *editor->HistoryObject();
    auto programmed = [&] {
        return minor == 1 ? testkit::LightMemoryDecoder::Decode(Memory())
                          : testkit::LightMemoryDecoder::DecodeImage(adapter.Product().Eeprom());
    };

    // Another channel's tab: the typed current is channel 1's, and channel
    // 2's own value is shown.
    TypeWithoutLeaving(editor->ChannelMaxCurrent(), QStringLiteral("200"));
    ClickTab(editor->TabStrip(), 1);
    EXPECT_EQ(program.MaxCurrent(1), 200);
    EXPECT_EQ(editor->ChannelMaxCurrent()->text(), QString::number(program.MaxCurrent(2)));
    ClickTab(editor->TabStrip(), 0);
    EXPECT_EQ(editor->ChannelMaxCurrent()->text(), QStringLiteral("200"));

    // Program with 300 typed: the limit shows, and the controller gets it.
    TypeWithoutLeaving(editor->ChannelMaxCurrent(), QStringLiteral("300"));
    QTest::mouseClick(editor->ProgramButton(), Qt::LeftButton);
    EXPECT_EQ(program.MaxCurrent(1), 250);
    EXPECT_EQ(editor->ChannelMaxCurrent()->text(), QStringLiteral("250"));
    auto decoded = programmed();
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, testkit::Expected(program, minor == 2));

    // The trip point typed and not left.
    TypeWithoutLeaving(editor->TripPoint()->TripPointValue(), QStringLiteral("52"));
    QTest::mouseClick(editor->ProgramButton(), Qt::LeftButton);
    EXPECT_EQ(program.TripPoint(1), 52);
    decoded = programmed();
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, testkit::Expected(program, minor == 2));

    // A segment's brightness typed, then Add: the new segment copies it, and
    // the brightness is the earlier undo step.
    KVLightTrackElement* second = editor->Tracks()->track(1)->GetTrack(2);
    const int32_t before = program.Track(1).GetTrack(2).brightness();
    TypeWithoutLeaving(second->Panel()->TextBox(KVLightElementPanel::BrightnessBox), QStringLiteral("70"));
    const int32_t records = history.Length();
    QTest::mouseClick(editor->AddButton(), Qt::LeftButton);
    ASSERT_EQ(program.Track(1).GetTrackCount(), 3);
    EXPECT_EQ(program.Track(1).GetTrack(2).brightness(), 70);
    EXPECT_EQ(program.Track(1).GetTrack(3).brightness(), 70);
    EXPECT_EQ(history.Length(), records + 2);
    history.Undo(false);
    EXPECT_EQ(program.Track(1).GetTrackCount(), 2);
    EXPECT_EQ(program.Track(1).GetTrack(2).brightness(), 70);
    history.Undo(false);
    EXPECT_EQ(program.Track(1).GetTrack(2).brightness(), before);
}

INSTANTIATE_TEST_SUITE_P(Types, LightEditorEndToEndTest, testing::Values(uint8_t{1}, uint8_t{2}),
                         [](const testing::TestParamInfo<uint8_t>& info) {
                             return "Type1" + std::to_string(info.param);
                         });

} // namespace
