// The relay editor in the real main window over the real libKVLib.so: the
// library finds the simulated adapter in a fake sysfs tree and talks to a
// simulated relay switch (device 2.1, its settings in its EEPROM) on a
// pseudo-terminal, stepped by the window's own timer.

#include "app/core/base/system/IProcessLauncher.h"
#include "app/core/binding/KVLibBinding.h"
#include "app/core/documents/History.h"
#include "app/core/host/KVInterface.h"
#include "app/core/link/EditorClasses.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVProductList.h"
#include "app/core/startup/Program.h"
#include "app/core/startup/Startup.h"
#include "app/editors/relay/KVRelayDocument.h"
#include "app/editors/relay/KVRelayImage.h"
#include "app/editors/relay/ui/KVRelayControl.h"
#include "app/ui/ProductEditorFactory.h"
#include "app/ui/main/CoreEditors.h"
#include "app/ui/main/DebugForm.h"
#include "app/ui/main/MainForm.h"
#include "platform/Clock.h"
#include "platform/RegistryStore.h"
#include "testkit/app/MainWindowRig.h"
#include "testkit/files/TempFolder.h"
#include "testkit/qt/EventWait.h"
#include "testkit/qt/MainProgramProcess.h"
#include "testkit/qt/QtTestApp.h"
#include "testkit/sim/SimulatedAdapter.h"
#include "testkit/ui/RecordingUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace app;

namespace {

const std::vector<uint8_t> kDeviceImage{178, 25, 0, 1,
                                        1,   0,  1}; // 70 %, 10 %, LED below, relay above and lost

std::vector<uint8_t> Head(const std::vector<uint8_t>& eeprom) {
    return std::vector<uint8_t>(eeprom.begin(), eeprom.begin() + KVRelayImage::kLength);
}

// The main program as KVLink.bin puts it together, with the relay editor.
struct MainProgram : testkit::MainWindowRig {
    MainProgram(const QString& registryPath, const QString& commandLine)
        : MainWindowRig(registryPath, KVProducts::ProductList(), commandLine,
                        [](ProductEditorFactory& editors) {
                            RegisterCoreEditors(editors);
                            editors.Register<KVRelayControl>(EditorClasses::kKVRelayControl);
                        }) {}
    KVRelayControl* Relay() const { return Shown<KVRelayControl>(); }
    bool ReachesTheRelayEditor() {
        return testkit::ProcessEventsUntil([this] { return Relay() != nullptr; });
    }
};

class RelayEndToEndTest : public testing::Test {
protected:
    static void SetUpTestSuite() { testkit::EnsureQApplication(); }
    RelayEndToEndTest() : adapter(Options()) { adapter.Export(); }

    static testkit::SimOptions Options() {
        testkit::SimOptions options;
        options.deviceMajor = 2;
        options.deviceMinor = 1;
        std::copy(kDeviceImage.begin(), kDeviceImage.end(), options.eeprom.begin());
        return options;
    }
    QString Path(const char* name) const { return QString::fromStdString(folder.File(name)); }

    testkit::TempFolder folder{"relay-e2e"};
    testkit::SimulatedAdapter adapter;
};

TEST_F(RelayEndToEndTest, ProgramModeReadsProgramsAndSavesTheSwitchSettings) {
    MainProgram main(Path("registry"), QStringLiteral("-program"));
    main.form->Initialize(QString());
    ASSERT_TRUE(main.ReachesTheRelayEditor());
    KVRelayControl* relay = main.Relay();
    EXPECT_EQ(main.form->Interface().InterfaceClass(), "KVLink.KVRelayControl");
    EXPECT_TRUE(main.form->windowTitle().contains("Nubble/Brontle"));

    relay->ReadButton()->click();
    EXPECT_EQ(relay->ProgrammingLabel()->text(), "Settings read.");
    EXPECT_EQ(KVRelayImage::Encode(relay->Model().settings()).ToString(), "178 25 0 1 1 0 1");
    EXPECT_EQ(relay->HistoryObject()->Length(), 5);
    EXPECT_FALSE(relay->HistoryObject()->SaveDirty());

    relay->OptRelay(2)->click(); // relay on below the trip point too
    relay->ProgramButton()->click();
    EXPECT_EQ(relay->ProgrammingLabel()->text(), "Programmed.");
    EXPECT_EQ(Head(adapter.Product().Eeprom()), (std::vector<uint8_t>{178, 25, 0, 1, 1, 1, 1}));
    EXPECT_TRUE(main.ui.boxes.empty());

    // Saved through the library's record files, then reopened.
    const KVRelaySettings programmed = relay->Model().settings();
    main.ui.saveAnswers.push_back(Path("switch.relay"));
    ASSERT_TRUE(relay->HistoryObject()->SaveHistoryAs());
    ASSERT_TRUE(relay->HistoryObject()->NewHistory());
    ASSERT_EQ(relay->Model().settings(), KVRelaySettings());
    main.form->OpenFile(Path("switch.relay"));
    EXPECT_EQ(relay->Model().settings(), programmed);

    // A switch that no longer answers its EEPROM reads.
    adapter.Product().SetHandler(
        [](const testkit::SimPacket& p, std::vector<testkit::SimPacket>&) { return p.channel == 0xD0; });
    relay->ReadButton()->click();
    ASSERT_EQ(main.ui.boxes.size(), 1u);
    EXPECT_EQ(main.ui.boxes[0].text, "Read timed out.");
    EXPECT_EQ(relay->ProgrammingLabel()->text(), "Read failed!");
    EXPECT_EQ(relay->ProgrammingLabel()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(relay->Model().settings(), programmed);
}

TEST_F(RelayEndToEndTest, ProgramTakesTheHysteresisBeingTyped) {
    MainProgram main(Path("registry"), QStringLiteral("-program"));
    main.form->Initialize(QString());
    ASSERT_TRUE(main.ReachesTheRelayEditor());
    main.form->show();
    main.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.form.get()));
    KVRelayControl* relay = main.Relay();

    // 150 is beyond the box's limit: the window shows 100 before the switch gets it.
    QLineEdit* box = relay->Hysteresis();
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("150"));
    QTest::mouseClick(relay->ProgramButton(), Qt::LeftButton);
    EXPECT_EQ(relay->ProgrammingLabel()->text(), "Programmed.");
    EXPECT_EQ(relay->Model().settings().hysteresis, 100);
    EXPECT_EQ(box->text(), "100");
    EXPECT_EQ(relay->HistoryObject()->Length(), 1);
    const std::vector<uint8_t> written = Head(adapter.Product().Eeprom());
    QStringList bytes;
    for (uint8_t b : written)
        bytes << QString::number(b);
    EXPECT_EQ(bytes.join(' '), KVRelayImage::Encode(relay->Model().settings()).ToString());
    EXPECT_TRUE(main.ui.boxes.empty());
}

TEST_F(RelayEndToEndTest, ARelayDocumentOpensTheRelayEditor) {
    {
        MainProgram writer(Path("registry"), QString());
        writer.form->Initialize(QString());
        ASSERT_TRUE(writer.ReachesTheRelayEditor()); // the switch identified itself
        writer.Relay()->Model().CommitTripPoint(35);
        writer.ui.saveAnswers.push_back(Path("doc.relay"));
        ASSERT_TRUE(writer.Relay()->HistoryObject()->SaveHistoryAs());
    }
    adapter.Product().Stop(); // no device this time: the document alone chooses the editor

    MainProgram main(Path("registry"), QString());
    main.form->Initialize(Path("doc.relay"));
    ASSERT_NE(main.Relay(), nullptr);
    EXPECT_EQ(main.Relay()->Model().settings().tripPoint, 35);
    EXPECT_TRUE(main.form->windowTitle().contains("doc.relay"));
}

// A product that floods the link with packets, in debug mode with details
// shown: every packet writes lines for the debug window. Read still gets its
// reply, as it does without debug mode, and the lines reach the window's
// view in a few batches, not one change of the view per packet (each costs
// the link a layout while it waits for the reply, more the longer the log).
TEST_F(RelayEndToEndTest, AFloodInDebugModeReachesTheDebugWindowInBatches) {
    std::vector<uint8_t> pattern;
    for (int i = 0; i < 32; ++i) {
        // On the channel the link drops: nobody answers these.
        auto frame =
            testkit::SimulatedProduct::EncodeFrame({1, std::vector<uint8_t>(20, static_cast<uint8_t>(i))});
        pattern.insert(pattern.end(), frame.begin(), frame.end());
    }
    for (const bool debugMode : {false, true}) {
        SCOPED_TRACE(debugMode ? "debug mode" : "normal mode");
        MainProgram main(Path(debugMode ? "registry-debug" : "registry"),
                         debugMode ? QStringLiteral("-debug") : QString());
        // As KVLink.bin sets the link up.
        Startup::RegisterTraceCallbacks(main.library);
        main.link->SetPaintHook([] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
        main.form->Initialize(QString());
        main.form->show();
        ASSERT_TRUE(main.ReachesTheRelayEditor());
        auto* debug = main.form->findChild<DebugForm*>();
        ASSERT_EQ(debug != nullptr, debugMode);
        int viewChanges = 0;
        if (debug) {
            debug->chkShowDetails()->setChecked(true);
            debug->Flush();
            QObject::connect(debug->DebugText()->document(), &QTextDocument::contentsChange,
                             [&viewChanges] { ++viewChanges; });
        }

        adapter.Product().Flood(pattern);
        QElapsedTimer reading;
        reading.start();
        main.Relay()->ReadButton()->click();
        const qint64 elapsed = reading.elapsed();
        adapter.Product().Flood({});
        EXPECT_EQ(main.Relay()->ProgrammingLabel()->text(), "Settings read.");
        EXPECT_TRUE(main.ui.boxes.empty()) << main.ui.boxes.front().text.toStdString();
        if (debug) {
            debug->Flush();
            const QStringList log = debug->DebugText()->toPlainText().split('\n');
            EXPECT_GT(log.count(QStringLiteral("Received packet on channel 1 (length 20).")), 10);
            // One batch per turn of the window's timer, and the last one.
            EXPECT_LE(viewChanges, elapsed / DebugForm::kFlushIntervalMs + 3) << elapsed << " ms";
        }
    }
}

TEST_F(RelayEndToEndTest, KVLinkBinInProgramModeHandsTheSwitchToTheRelayEditor) {
    // The start page keeps saying hello; the relay editor lets the switch go
    // with the exit request.
    testkit::MainProgramProcess program;
    ASSERT_TRUE(program.Start(Path("home"), {"-program"}));
    EXPECT_TRUE(testkit::MainProgramProcess::LetsGo(adapter.Product()));
    EXPECT_GT(adapter.Product().HelloBytes(), 0u);
    EXPECT_TRUE(program.Running());
}

} // namespace
