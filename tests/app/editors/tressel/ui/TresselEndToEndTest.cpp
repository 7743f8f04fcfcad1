// The Tressel editor in the real main window over the real libKVLib.so: the
// library finds the simulated adapter in a fake sysfs tree and talks to the
// simulated Tressel controller on a pseudo-terminal. The window is put
// together as KVLink.bin does, with its list of editors, and with the product
// table of a build that admits the Tressel's vendor prefix.

#include "app/core/base/system/IProcessLauncher.h"
#include "app/core/binding/KVLibBinding.h"
#include "app/core/host/KVInterface.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/startup/Program.h"
#include "app/editors/tressel/TresselDocument.h"
#include "app/editors/tressel/TresselUndoablePWMChange.h"
#include "app/editors/tressel/ui/TresselControl.h"
#include "app/main/Editors.h"
#include "app/ui/CaptionFit.h"
#include "app/ui/ProductEditorFactory.h"
#include "app/ui/main/MainForm.h"
#include "platform/Clock.h"
#include "platform/RegistryStore.h"
#include "testkit/app/MainWindowRig.h"
#include "testkit/files/TempFolder.h"
#include "testkit/qt/EventWait.h"
#include "testkit/qt/MainProgramProcess.h"
#include "testkit/qt/QtTestApp.h"
#include "testkit/sim/SimulatedAdapter.h"
#include "testkit/sim/handlers/TresselHandler.h"
#include "testkit/tressel/TresselFixture.h"
#include "testkit/ui/RecordingUi.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace app;
using Bytes = std::vector<uint8_t>;

namespace {

// The main program as KVLink.bin puts it together, over the given product table.
struct MainProgram : testkit::MainWindowRig {
    MainProgram(const QString& registryPath, const KVProductList& products,
                const QString& switches = QString())
        : MainWindowRig(registryPath, products, switches, RegisterEditors) {}
    TresselControl* Tressel() const { return Shown<TresselControl>(); }
};

class TresselEndToEndTest : public testing::Test {
protected:
    static void SetUpTestSuite() { testkit::EnsureQApplication(); }
    TresselEndToEndTest() : adapter(Options()) {
        adapter.Product().AddHandler(controller);
        adapter.Export();
    }
    static testkit::SimOptions Options() {
        testkit::SimOptions options;
        options.deviceMajor = 100;
        options.deviceMinor = 1;
        return options;
    }
    QString Path(const char* name) const { return QString::fromStdString(folder.File(name)); }
    Bytes Stored(int program) {
        return adapter.Product().Core().WithLock([&] { return controller->StoredProgram(program); });
    }
    void Store(int program, Bytes bytes) {
        adapter.Product().Core().WithLock([&] { controller->SetProgram(program, std::move(bytes)); });
    }

    // A Tressel document holding bytes, saved as the editor saves it.
    QString WriteDocument(const QString& name, const std::vector<int>& bytes) {
        MainProgram writer(Path("writer-registry"), testkit::tressel::TresselProducts());
        TresselDocument model(*writer.link, writer.ui);
        for (int byte : bytes) {
            auto change = std::make_shared<TresselUndoablePWMChange>();
            change->Initialize(model, byte);
            model.ProgramHistory(0).Record(change, true);
        }
        const QString path = QString::fromStdString(folder.File(name.toStdString()));
        writer.ui.saveAnswers.push_back(path);
        model.SaveToDisk(0);
        EXPECT_TRUE(writer.ui.boxes.empty());
        return path;
    }

    testkit::TempFolder folder{"tressel-e2e"};
    testkit::SimulatedAdapter adapter;
    std::shared_ptr<testkit::TresselHandler> controller = std::make_shared<testkit::TresselHandler>();
};

TEST_F(TresselEndToEndTest, ATresselDocumentOpensTheEditorOnlyWhereTheVendorIsAdmitted) {
    const struct {
        const char* vendors;
        bool tressel;
    } cases[] = {{"KV", false}, {"KV,NQ", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vendors);
        const KVProductList products(QString::fromLatin1(c.vendors).split(','));
        const QString document = WriteDocument(QStringLiteral("program.Tressel"), {1, 2});
        MainProgram main(Path("registry"), products);
        main.form->Initialize(document);
        if (!c.tressel) {
            // Not a known document: a normal start, with the light editor.
            EXPECT_EQ(main.Tressel(), nullptr);
            EXPECT_EQ(main.form->Interface().InterfaceClass(), "KVLink.KVLightControl");
            continue;
        }
        ASSERT_NE(main.Tressel(), nullptr);
        EXPECT_EQ(main.form->Interface().InterfaceClass(), "KVLink.TresselControl");
        EXPECT_EQ(main.form->HistoryObject(), nullptr);
        // The Options menu carries the editor's item.
        QStringList items;
        for (QAction* action : main.form->findChildren<QAction*>(QStringLiteral("mnuOptionsList")))
            items << action->text();
        EXPECT_EQ(items, QStringList{"Configure &Controller..."});
        EXPECT_TRUE(main.ui.boxes.empty());
    }
}

// A document given on the command line (as the file manager gives it) or
// handed over by a second start goes into Program 1, as Load from Disk puts
// it there; one that cannot be opened says so; a window whose editor keeps
// no documents says that it did not open it.
TEST_F(TresselEndToEndTest, ADocumentGivenFromOutsideOpensInProgramOne) {
    const QString first = WriteDocument(QStringLiteral("first.Tressel"), {5, 6, 7});
    const QString second = WriteDocument(QStringLiteral("second.Tressel"), std::vector<int>(125, 9));
    {
        MainProgram main(Path("registry"), testkit::tressel::TresselProducts());
        main.form->Initialize(first);
        TresselControl* tressel = main.Tressel();
        ASSERT_NE(tressel, nullptr);
        EXPECT_EQ(tressel->Model().Program(0).Length(), 3);
        EXPECT_EQ(tressel->ProgramFrame(0)->title(), "Program 1 - first.Tressel");
        EXPECT_EQ(tressel->ProgramInfo(0)->text(), "0.06 seconds");
        EXPECT_EQ(tressel->Model().Program(1).Length(), 0);
        EXPECT_TRUE(main.ui.boxes.empty());

        // A hand-over opens from the event loop, once the window is free.
        main.form->HandOver(second);
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return tressel->Model().Program(0).Length() == 125; }));
        EXPECT_EQ(tressel->ProgramFrame(0)->title(), "Program 1 - second.Tressel");
        EXPECT_EQ(tressel->ProgramInfo(0)->text(), "2.50 seconds");
        EXPECT_TRUE(main.ui.boxes.empty());

        main.form->HandOver(Path("missing.Tressel"));
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !main.ui.boxes.empty(); }));
        ASSERT_EQ(main.ui.boxes.size(), 1u);
        EXPECT_EQ(main.ui.boxes[0].text, "File not found.");
        EXPECT_EQ(tressel->Model().Program(0).Length(), 125);
    }

    // The start page (the Tressel not admitted, so it stays) keeps no documents.
    const KVProductList shipped(QStringList{QStringLiteral("KV")});
    MainProgram start(Path("registry"), shipped, QStringLiteral("-program"));
    start.form->Initialize(QString());
    start.form->HandOver(first);
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !start.ui.boxes.empty(); }));
    ASSERT_EQ(start.ui.boxes.size(), 1u);
    EXPECT_EQ(start.ui.boxes[0].text, "Can't open \"first.Tressel\" here: this editor takes no documents.");
    EXPECT_EQ(start.ui.boxes[0].title, "Error");
}

// A long file name is shortened in its frame's title, with the whole caption
// in the tooltip: the window keeps its width and the two frames stay equal.
TEST_F(TresselEndToEndTest, ALongFileNameIsShortenedInItsFrameAndKeepsTheLayout) {
    const QString shortName = WriteDocument(QStringLiteral("a.Tressel"), {1, 2});
    const QString longName = WriteDocument(
        QStringLiteral("tug and barge lights at the far end of the long harbour wall, R&D.Tressel"), {3, 4});
    MainProgram main(Path("registry"), testkit::tressel::TresselProducts());
    main.form->Initialize(shortName);
    main.form->show();
    TresselControl* tressel = main.Tressel();
    ASSERT_NE(tressel, nullptr);
    QCoreApplication::processEvents();
    const int windowWidth = main.form->width();
    const int frameWidth = tressel->ProgramFrame(0)->width();
    EXPECT_EQ(tressel->ProgramFrame(0)->title(), "Program 1 - a.Tressel");
    EXPECT_TRUE(tressel->ProgramFrame(0)->toolTip().isEmpty());

    main.form->HandOver(longName);
    const QString caption = "Program 1 - " + QFileInfo(longName).fileName();
    ASSERT_TRUE(
        testkit::ProcessEventsUntil([&] { return tressel->ProgramFrame(0)->FullTitle() == caption; }));
    QCoreApplication::processEvents();
    ElidedTitleFrame* frame = tressel->ProgramFrame(0);
    EXPECT_EQ(main.form->width(), windowWidth);
    EXPECT_EQ(frame->width(), frameWidth);
    EXPECT_EQ(tressel->ProgramFrame(1)->width(), frameWidth);
    EXPECT_EQ(frame->FullTitle(), caption);
    EXPECT_EQ(frame->toolTip(), caption);
    EXPECT_TRUE(frame->title().startsWith("Program 1 - ")) << frame->title().toStdString();
    EXPECT_TRUE(frame->title().endsWith(".Tressel")) << frame->title().toStdString();
    // A file name's "&" is shown, not taken for a mnemonic.
    EXPECT_TRUE(frame->title().contains("&&")) << frame->title().toStdString();
    EXPECT_FALSE(QString(frame->title()).remove("&&").contains('&')) << frame->title().toStdString();
    EXPECT_LE(CaptionFit::Shortfall(*frame), 1.0);
    EXPECT_TRUE(main.ui.boxes.empty());
}

TEST_F(TresselEndToEndTest, BothProgramsAreDownloadedSavedReopenedAndUploaded) {
    const Bytes first{10, 20, 30, 40};
    Bytes second(125);
    for (size_t i = 0; i < second.size(); ++i)
        second[i] = static_cast<uint8_t>(255 - i);
    Store(0, first);
    Store(1, second);

    // In program mode the start page follows the product that identifies itself
    // (a normal start shows the light editor, which stays).
    MainProgram main(Path("registry"), testkit::tressel::TresselProducts(), QStringLiteral("-program"));
    main.form->Initialize(QString());
    // The controller identified itself: its editor takes over and lets it go.
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return main.Tressel() != nullptr; }));
    TresselControl* tressel = main.Tressel();

    tressel->DownloadButton(0)->click();
    tressel->DownloadButton(1)->click();
    EXPECT_EQ(tressel->ProgramInfo(1)->text(), "2.50 seconds");
    main.ui.saveAnswers.push_back(Path("first.Tressel"));
    tressel->SaveButton(0)->click();
    main.ui.saveAnswers.push_back(Path("second.Tressel"));
    tressel->SaveButton(1)->click();
    EXPECT_EQ(tressel->ProgramFrame(1)->title(), "Program 2 - second.Tressel");

    // Reopened the other way round, each into its own history, then uploaded.
    Store(0, {});
    Store(1, {});
    main.ui.openAnswers.push_back(Path("second.Tressel"));
    tressel->OpenButton(0)->click();
    main.ui.openAnswers.push_back(Path("first.Tressel"));
    tressel->OpenButton(1)->click();
    TresselDocument& model = tressel->Model();
    EXPECT_EQ(model.ProgramHistory(0).Length(), 125);
    EXPECT_EQ(model.ProgramHistory(1).Length(), 4);
    EXPECT_EQ(tressel->ProgramInfo(0)->text(), "2.50 seconds");
    tressel->UploadButton(0)->click();
    tressel->UploadButton(1)->click();
    EXPECT_EQ(Stored(0), second);
    EXPECT_EQ(Stored(1), first);

    // Undoing program 1's last byte leaves program 2 as it is.
    tressel->OpenButton(0)->click(); // no file chosen: program 1 is the current one again
    model.ProgramHistory(0).Undo(false);
    EXPECT_EQ(model.Program(0).Length(), 124);
    EXPECT_EQ(model.Program(1).Length(), 4);
    EXPECT_EQ(tressel->ProgramFrame(0)->title(), "Program 1 - second.Tressel*");
    EXPECT_TRUE(main.ui.boxes.empty());
}

TEST_F(TresselEndToEndTest, KVLinkBinHandsTheControllerToTheTresselEditorWhereTheVendorIsAdmitted) {
    if (!KVProductList::BuildVendors().contains(QStringLiteral("NQ")))
        GTEST_SKIP() << "this build admits only " << KVProductList::BuildVendors().join(',').toStdString();
    // The start page says hello until the controller identifies itself; the
    // Tressel editor then takes over and lets it go with the exit request.
    testkit::MainProgramProcess program;
    ASSERT_TRUE(program.Start(Path("home"), {"-program"}));
    EXPECT_TRUE(testkit::MainProgramProcess::LetsGo(adapter.Product()));
    EXPECT_TRUE(program.Running());
}

} // namespace
