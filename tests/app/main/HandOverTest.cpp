// A second start's document waits for the window. In the real main window
// with the real dialogs (offscreen) over the real libKVLib.so, a command shows
// its modal dialog; while it is up, a second start hands over document B. B
// must not open before the dialog is answered, the command must act on the
// document it began with (A), and B must open afterwards, whole.

#include "app/core/documents/History.h"
#include "app/core/link/KVProductList.h"
#include "app/core/startup/Program.h"
#include "app/editors/relay/KVRelayDocument.h"
#include "app/editors/relay/ui/KVRelayControl.h"
#include "app/light/LightProgram.h"
#include "app/light/changes/KVLightUndoableTextChange.h"
#include "app/light/editor/ui/KVLightControl.h"
#include "app/main/Editors.h"
#include "app/ui/QtUi.h"
#include "app/ui/main/MainForm.h"
#include "testkit/app/MainWindowRig.h"
#include "testkit/files/TempFolder.h"
#include "testkit/qt/EventWait.h"
#include "testkit/qt/QtTestApp.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

using namespace app;

namespace {

// The main window as KVLink.bin puts it together, with the program's own
// message boxes and file dialogs.
struct QtWindow {
    QtWindow(const QString& registryPath, const QString& commandLine)
        : library(&ui, testkit::MainWindowRig::OutFolder()), registry(registryPath.toStdString()),
          program(ui, library, clock, launcher, registry) {
        parsed = program.startup().ParseCommandLine(commandLine);
        link = std::make_unique<KVCommLink>(library, KVProducts::ProductList(), program.startup(), clock,
                                            sleeper);
        RegisterEditors(editors);
        form = std::make_unique<MainForm>(program, *link, editors);
        ui.SetParent(form.get());
    }
    ~QtWindow() {
        form.reset();
        library.CloseDevice();
    }
    QtWindow(const QtWindow&) = delete;
    QtWindow& operator=(const QtWindow&) = delete;

    History& Document() const { return *form->HistoryObject(); }
    void Run(const char* item) const { form->Item(QLatin1String(item))->trigger(); }

    QtUi ui;
    KVLibBinding library;
    platform::SteadyClock clock;
    platform::ThreadSleeper sleeper;
    testkit::NoLauncher launcher;
    platform::RegistryStore registry;
    Program program;
    CommandLine parsed;
    std::unique_ptr<KVCommLink> link;
    ProductEditorFactory editors;
    std::unique_ptr<MainForm> form;
};

// A window with recorded boxes, to write the documents the test starts from.
struct Writer : testkit::MainWindowRig {
    Writer(const QString& registryPath, const QString& commandLine)
        : MainWindowRig(registryPath, KVProducts::ProductList(), commandLine, RegisterEditors) {
        form->Initialize(parsed.documentPath);
    }
    void SaveAs(const QString& path) {
        ui.saveAnswers.push_back(path);
        ASSERT_TRUE(form->HistoryObject()->SaveHistoryAs());
    }
};

KVRelayControl& Relay(QtWindow& w) {
    return *dynamic_cast<KVRelayControl*>(w.form->UI());
}

void RecordLightSetting(KVLightControl& editor, int32_t channel, const QString& name, const QString& value) {
    auto change = std::make_shared<KVLightUndoableTextChange>();
    change->Initialize(editor.Model(), channel, name, value);
    editor.HistoryObject()->Record(change);
}

struct Context {
    QtWindow& w;
    QString a, b;  // the window's document and the handed-over one
    QString typed; // the name typed into a Save As dialog
};

struct HeldCase {
    const char* name;
    const char* extension;
    // Writes documents A and B.
    std::function<void(Writer& writer, const QString& a, const QString& b)> write;
    // After A has opened: makes what the command needs.
    std::function<void(Context&)> prepare;
    // The command that shows the dialog (returns once it is answered).
    const char* item;
    // Answers the dialog.
    std::function<void(QWidget& dialog, Context&)> answer;
    // What the command did to A, checked before B opens.
    std::function<void(Context&)> check;
};

void Accept(QWidget& dialog, QMessageBox::StandardButton button) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    ASSERT_NE(box, nullptr) << dialog.metaObject()->className();
    box->button(button)->click();
}

int32_t RelayTripPoint(QtWindow& w) {
    return Relay(w).Model().settings().tripPoint;
}

void WriteRelays(Writer& writer, const QString& a, const QString& b) {
    auto* relay = writer.Shown<KVRelayControl>();
    ASSERT_NE(relay, nullptr);
    relay->Model().CommitTripPoint(72);
    writer.SaveAs(a);
    relay->Model().CommitTripPoint(30);
    writer.SaveAs(b);
}

const HeldCase kCases[] = {
    {"SaveAs", "relay", WriteRelays, [](Context&) {}, "mnuFileSaveAs",
     [](QWidget& dialog, Context& c) {
         auto* files = qobject_cast<QFileDialog*>(&dialog);
         ASSERT_NE(files, nullptr) << dialog.metaObject()->className();
         const QFileInfo typed(c.typed);
         files->setDirectory(typed.absolutePath());
         files->selectFile(typed.fileName());
         // As the user types it into the name box.
         if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
             name->setText(typed.fileName());
         static_cast<QDialog*>(files)->accept();
     },
     [](Context& c) {
         // A's records under the typed name.
         EXPECT_EQ(c.w.Document().savePath(), c.typed);
         EXPECT_EQ(RelayTripPoint(c.w), 72);
         Writer reader(c.typed + ".registry", c.typed);
         ASSERT_NE(reader.Shown<KVRelayControl>(), nullptr);
         EXPECT_EQ(reader.Shown<KVRelayControl>()->Model().settings().tripPoint, 72);
     }},
    {"Open", "relay", WriteRelays, [](Context&) {}, "mnuFileOpen",
     [](QWidget& dialog, Context&) {
         auto* files = qobject_cast<QFileDialog*>(&dialog);
         ASSERT_NE(files, nullptr) << dialog.metaObject()->className();
         files->reject();
     },
     [](Context& c) {
         EXPECT_EQ(c.w.Document().savePath(), c.a);
         EXPECT_EQ(RelayTripPoint(c.w), 72);
     }},
    {"SaveQuestion", "relay", WriteRelays, [](Context& c) { Relay(c.w).Model().CommitTripPoint(55); },
     "mnuFileNew", [](QWidget& dialog, Context&) { Accept(dialog, QMessageBox::No); },
     [](Context& c) {
         EXPECT_TRUE(c.w.Document().savePath().isEmpty());
         EXPECT_EQ(c.w.Document().Length(), 0);
         EXPECT_EQ(RelayTripPoint(c.w), KVRelaySettings().tripPoint);
     }},
    {"MessageBox", "relay", WriteRelays, [](Context&) {}, "mnuHelpTroubleshootingReprogramKVLinkEEPROM",
     [](QWidget& dialog, Context&) { Accept(dialog, QMessageBox::Ok); },
     [](Context& c) {
         EXPECT_EQ(c.w.Document().savePath(), c.a);
         EXPECT_EQ(RelayTripPoint(c.w), 72);
     }},
    // A's last record is on channel 3 while channel 1 is shown: Undo asks.
    {"SwitchChannels", "kvlight",
     [](Writer& writer, const QString& a, const QString& b) {
         auto* light = writer.Shown<KVLightControl>();
         ASSERT_NE(light, nullptr);
         RecordLightSetting(*light, 2, QStringLiteral("Trip Point"), QStringLiteral("60"));
         writer.SaveAs(b);
         RecordLightSetting(*light, 3, QStringLiteral("Trip Point"), QStringLiteral("80"));
         writer.SaveAs(a);
     },
     [](Context&) {}, "mnuEditUndo", [](QWidget& dialog, Context&) { Accept(dialog, QMessageBox::Yes); },
     [](Context& c) {
         auto& light = *dynamic_cast<KVLightControl*>(c.w.form->UI());
         EXPECT_EQ(c.w.Document().savePath(), c.a);
         EXPECT_EQ(light.Model().TripPoint(3), LightProgram::kDefaultTripPoint);
         EXPECT_EQ(light.Model().TripPoint(2), 60);
         EXPECT_TRUE(c.w.Document().CanRedo());
     }},
};

// Names the case in test output.
void PrintTo(const HeldCase& c, std::ostream* os) {
    *os << c.name;
}

class HandOverTest : public testing::TestWithParam<HeldCase> {
protected:
    static void SetUpTestSuite() { testkit::EnsureQApplication(); }
    QString Path(const QString& name) const {
        return QString::fromStdString(folder.File(name.toStdString()));
    }

    testkit::TempFolder folder{"hand-over"};
};

TEST_P(HandOverTest, ADocumentHandedOverDuringADialogOpensOnceItIsAnswered) {
    const HeldCase& c = GetParam();
    const QString ext = QString::fromLatin1(c.extension);
    const QString a = Path("a." + ext);
    const QString b = Path("b." + ext);
    int32_t bLength = 0;
    {
        Writer writer(Path("writer.registry"), Path("new." + ext));
        c.write(writer, a, b);
        writer.form->OpenFile(b);
        bLength = writer.form->HistoryObject()->Length();
    }

    QtWindow w(Path("registry"), a);
    w.form->Initialize(w.parsed.documentPath);
    w.form->show();
    ASSERT_EQ(w.Document().savePath(), a);
    Context context{w, a, b, Path("typed." + ext)};
    c.prepare(context);

    // Drives the dialog from the event loop it runs: hands B over once it is
    // up, lets the loop run a while, then answers it. Any other modal window
    // (B's own save question, opened too early) is noted and cancelled.
    QPointer<QWidget> dialog;
    QElapsedTimer shown;
    QElapsedTimer answeredAt;
    QStringList others;
    QString documentWhileShown;
    bool answered = false;
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return;
        if (answered && modal == dialog) {
            // The answer did not close it: fail rather than hang.
            if (answeredAt.elapsed() > 2000) {
                others << QStringLiteral("the dialog stayed open");
                QTimer::singleShot(0, modal, [modal] { qobject_cast<QDialog*>(modal)->reject(); });
            }
            return;
        }
        if (!dialog) {
            dialog = modal;
            shown.start();
            QTimer::singleShot(0, w.form.get(), [&] { w.form->HandOver(b); });
            return;
        }
        if (modal != dialog) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            others << modal->windowTitle() + (box != nullptr ? ": " + box->text() : QString());
            if (auto* other = qobject_cast<QDialog*>(modal))
                QTimer::singleShot(0, other, [other] { other->reject(); });
            return;
        }
        if (shown.elapsed() < 300)
            return;
        documentWhileShown = w.Document().savePath();
        answered = true;
        answeredAt.start();
        // From a slot of its own: the answer may open another modal window,
        // which this driver then sees.
        QTimer::singleShot(0, dialog, [&] { c.answer(*dialog, context); });
    });
    driver.start();
    w.Run(c.item);
    driver.stop();

    ASSERT_TRUE(answered) << "no dialog was answered";
    EXPECT_TRUE(others.isEmpty()) << others.join(", ").toStdString();
    EXPECT_EQ(documentWhileShown, a);
    c.check(context);

    // Then B opens, as it was saved (after the question about A's unsaved
    // changes, where the command left some).
    QStringList questions;
    QTimer saver;
    saver.setInterval(10);
    QObject::connect(&saver, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box->property("answered").toBool())
            return;
        box->setProperty("answered", true);
        questions << box->text();
        QTimer::singleShot(0, box, [box] { box->button(QMessageBox::No)->click(); });
    });
    saver.start();
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return w.Document().savePath() == b; }));
    saver.stop();
    for (const QString& question : questions)
        EXPECT_EQ(question, "Changes have been made. Would you like to save them?");
    EXPECT_EQ(w.Document().Length(), bLength);
    EXPECT_FALSE(w.Document().CanRedo());
    EXPECT_FALSE(w.Document().SaveDirty());
}

INSTANTIATE_TEST_SUITE_P(Table, HandOverTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HeldCase>& info) {
                             return std::string(info.param.name);
                         });

// Fifty second starts while a dialog is up: one document waits, the newest,
// and it opens once; nothing asks fifty times.
TEST(HandOverBound, OnlyTheNewestWaitingDocumentOpens) {
    testkit::EnsureQApplication();
    testkit::TempFolder folder{"hand-over-bound"};
    const auto path = [&](const std::string& name) { return QString::fromStdString(folder.File(name)); };
    {
        Writer writer(path("writer.registry"), path("new.relay"));
        writer.SaveAs(path("start.relay"));
        for (int i = 0; i < 50; ++i)
            writer.SaveAs(path("doc" + std::to_string(i) + ".relay"));
    }
    QtWindow w(path("registry"), path("start.relay"));
    w.form->Initialize(w.parsed.documentPath);
    w.form->show();
    QStringList opened;
    QObject::connect(&w.Document(), &History::FileOpened, [&](const QString& p) { opened << p; });
    QList<QMessageBox*> boxes; // each box the window showed
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || boxes.contains(box))
            return;
        boxes << box;
        if (boxes.size() == 1) {
            for (int i = 0; i < 50; ++i)
                w.form->HandOver(path("doc" + std::to_string(i) + ".relay"));
            QTimer::singleShot(300, box, [box] { box->button(QMessageBox::Ok)->click(); });
        } else {
            QTimer::singleShot(0, box, [box] { box->reject(); });
        }
    });
    driver.start();
    w.Run("mnuHelpTroubleshootingReprogramKVLinkEEPROM"); // "No KVLink is connected."
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !opened.isEmpty(); }));
    const QElapsedTimer settle = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    driver.stop();
    EXPECT_EQ(opened, QStringList{path("doc49.relay")});
    EXPECT_EQ(boxes.size(), 1);
}

} // namespace
