// The EEPROM editor in the real main window over the real libKVLib.so: the
// library finds the simulated adapter in a fake sysfs tree and talks to the
// simulated product's EEPROM on a pseudo-terminal. Rows are typed in as a
// user does, programmed, read back, saved and reopened.

#include "app/core/base/system/IProcessLauncher.h"
#include "app/core/binding/KVLibBinding.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVProductList.h"
#include "app/core/startup/Program.h"
#include "app/editors/eeprom/EEPROMDocument.h"
#include "app/editors/eeprom/ui/EEPROMEditorControl.h"
#include "app/editors/eeprom/ui/EEPROMEntryRow.h"
#include "app/main/Editors.h"
#include "app/ui/ProductEditorFactory.h"
#include "app/ui/controls/BinHexTextBox.h"
#include "app/ui/main/MainForm.h"
#include "platform/Clock.h"
#include "platform/RegistryStore.h"
#include "testkit/app/MainWindowRig.h"
#include "testkit/files/TempFolder.h"
#include "testkit/qt/EventWait.h"
#include "testkit/qt/QtTestApp.h"
#include "testkit/sim/SimulatedAdapter.h"
#include "testkit/sim/handlers/EepromHandler.h"
#include "testkit/ui/RecordingUi.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace app;
using testkit::SimPacket;

namespace {

// Drives the editor through its widgets and checks the outcome in three places: the document, the
// recorded messages and beeps, and the simulated product's memory and received packets. Start sets
// up the adapter and calls Open, which builds the program, link and window and waits for the
// connection; Open can be called again to load a saved file against the same adapter. Type stands
// for filling a box and leaving it, since the value is committed on focus-out. Tests then press
// Program or Read and compare, and some first install a handler or fault to make the product
// misbehave.
void Type(QWidget* box, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(box))
        edit->setText(text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
}

// The value is the text typed in the notation named by type, and it may hold more or fewer bytes
// than length says.
struct Row {
    int address;
    int length;
    const char* type;
    const char* value;
};

// The range from from to from + count must lie inside memory, as nothing here checks it.
std::vector<uint8_t> Bytes(const std::vector<uint8_t>& memory, int from, int count) {
    return std::vector<uint8_t>(memory.begin() + from, memory.begin() + from + count);
}

// The EEPROM product (device type 255.1) behind a native adapter, and the
// main program started in EEPROM mode.
class EEPROMEndToEnd : public ::testing::Test {
protected:
    EEPROMEndToEnd() { testkit::EnsureQApplication(); }
    // The form goes first because it was built on references to the program, link and editors. The
    // device is closed while the adapter still exists, since adapter is declared before library
    // and so is destroyed after it.
    ~EEPROMEndToEnd() override {
        form.reset();
        if (library)
            library->CloseDevice();
    }

    // By default the product's memory is 1024 bytes of 0xFF, so a byte that no write touched is
    // easy to recognise.
    void Start(std::vector<uint8_t> eeprom = std::vector<uint8_t>(1024, 0xFF), const QString& document = {}) {
        testkit::SimOptions options;
        options.deviceMajor = 255;
        options.deviceMinor = 1;
        options.eeprom = std::move(eeprom);
        adapter = std::make_unique<testkit::SimulatedAdapter>(options);
        // The adapter has to be exported before Open, because the library created there looks for
        // it.
        adapter->Export();
        Open(document);
    }
    // A main window as the program starts it, with the document given on its command line.
    void Open(const QString& document) {
        // Users are released before what they refer to: the form holds the link and program, and
        // the link holds the program's startup settings and the library.
        form.reset();
        link.reset();
        program.reset();
        // The assignment below constructs the new binding before it destroys the old one, so the
        // old device has to be closed explicitly beforehand.
        if (library)
            library->CloseDevice();
        library = std::make_unique<KVLibBinding>(&ui, std::getenv("KVLINK_OUT_DIR"));
        program = std::make_unique<Program>(ui, *library, clock, launcher, registry);
        program->startup().ParseCommandLine(document.isEmpty() ? QStringLiteral("-eeprom") : document);
        link = std::make_unique<KVCommLink>(*library, KVProducts::ProductList(), program->startup(), clock,
                                            sleeper);
        // The factory needs its editors before the form is built with it and asked for the EEPROM
        // one.
        RegisterEditors(editors);
        form = std::make_unique<MainForm>(*program, *link, editors);
        form->Initialize(document);
        form->resize(900, 600);
        form->show();
        // Looked up again on each Open, as the pointer from an earlier window is no longer valid
        // once that form is reset.
        editor = dynamic_cast<EEPROMEditorControl*>(form->UI());
        ASSERT_NE(editor, nullptr);
        // The link connects while events are processed, so a test may press Program or Read right
        // after Start returns.
        ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return link->IsConnected(); }));
    }
    void AddRows(const std::vector<Row>& rows) {
        for (const Row& r : rows) {
            editor->NewVariableButton()->click();
            // Entries are numbered from 1 and a new one gets the highest number, whatever its
            // address and place on screen.
            EEPROMEntryRow* row = editor->EntryAsControl(editor->EntryCount());
            Type(row->txtAddress(), QString::number(r.address));
            Type(row->txtLength(), QString::number(r.length));
            // The type is committed before the value, because the value's text is read in the
            // chosen notation. The combo box is not a QLineEdit, so the next call ignores its
            // empty text and merely sends the focus-out.
            row->ctlContents()->cmbDataType()->setCurrentText(r.type);
            Type(row->ctlContents()->cmbDataType(), QString());
            Type(row->ctlContents()->txtData(), r.value);
        }
    }
    std::vector<QString> BoxTexts() const {
        std::vector<QString> texts;
        for (const auto& box : ui.boxes)
            texts.push_back(box.text);
        return texts;
    }
    // Writes travel on channel 0xD1 and reads on 0xD0. The packets keep the order in which the
    // product lists them.
    std::vector<SimPacket> Sent(uint8_t channel) const {
        std::vector<SimPacket> packets;
        for (const SimPacket& p : adapter->Product().Received())
            if (p.channel == channel)
                packets.push_back(p);
        return packets;
    }
    QString Status() const { return editor->ProgrammingLabel()->text(); }
    bool StatusIsRed() const {
        return editor->ProgrammingLabel()->palette().color(QPalette::WindowText) == QColor(255, 0, 0);
    }

    // Members are destroyed in reverse order, so what others refer to stands first: the folder
    // before the registry stored in it, the library before the program and link.
    testkit::TempFolder folder{"eeprom-e2e"};
    platform::RegistryStore registry{folder.File("registry")};
    testkit::RecordingUi ui;
    platform::SteadyClock clock;
    platform::ThreadSleeper sleeper;
    testkit::NoLauncher launcher;
    ProductEditorFactory editors;
    std::unique_ptr<testkit::SimulatedAdapter> adapter;
    std::unique_ptr<KVLibBinding> library;
    std::unique_ptr<Program> program;
    std::unique_ptr<KVCommLink> link;
    std::unique_ptr<MainForm> form;
    // Not owned here; it points at the editor inside form.
    EEPROMEditorControl* editor = nullptr;
};

TEST_F(EEPROMEndToEnd, ProgramsInListOrderWithTheLengthQuestionsThenSavesAndReopens) {
    Start();
    AddRows({
        {0, 4, "Hex", "01020304"},
        {2, 2, "Hex", "AABB"},          // overlaps the first and is written after it
        {16, 4, "Integer (U8)", "7 8"}, // padded
        {32, 2, "Hex", "0102030405"},   // cut
        {40, 3, "Hex", "0A"},           // written as it is
    });
    // One answer for each row whose byte count differs from its length, in list order: pad row 3,
    // cut row 5 bytes to 2 in row 4, and leave row 5 at its single byte.
    ui.boxAnswers = {MessageResult::Yes, MessageResult::Yes, MessageResult::No};
    ui.beeps.clear();
    editor->ProgramButton()->click();

    ASSERT_EQ(BoxTexts(),
              (std::vector<QString>{"2 bytes supplied in a 4 byte field.\n\nPad the end with zeros?",
                                    "5 bytes supplied in a 2 byte field.\n\nRemove bytes from the end?",
                                    "1 bytes supplied in a 3 byte field.\n\nPad the end with zeros?"}));
    for (const auto& box : ui.boxes) {
        EXPECT_EQ(box.title, "Wrong Length");
        EXPECT_EQ(box.icon, MessageIcon::None);
        EXPECT_EQ(box.buttons, MessageButtons::YesNo);
        // The busy state has to be lifted while a question waits for the user.
        EXPECT_FALSE(box.busyWhenShown);
    }
    EXPECT_EQ(Status(), "Programmed.");
    EXPECT_FALSE(StatusIsRed());
    // One beep for each of the five entries and one for the finished run.
    EXPECT_EQ(ui.beeps, std::vector<BeepKind>(6, BeepKind::Default));
    EXPECT_FALSE(ui.busy);
    const std::vector<uint8_t> memory = adapter->Product().Eeprom();
    // The first entry writes 01 02 03 04 and the second then replaces bytes 2 and 3 with AA BB.
    // Written the other way round, 03 04 would remain. The trailing 0xFF shows that nothing ran
    // past the field.
    EXPECT_EQ(Bytes(memory, 0, 5), (std::vector<uint8_t>{0x01, 0x02, 0xAA, 0xBB, 0xFF}));
    EXPECT_EQ(Bytes(memory, 16, 5), (std::vector<uint8_t>{7, 8, 0, 0, 0xFF}));
    EXPECT_EQ(Bytes(memory, 32, 3), (std::vector<uint8_t>{1, 2, 0xFF}));
    // The answer was No, so one byte is written and the other two of the field keep their 0xFF.
    EXPECT_EQ(Bytes(memory, 40, 3), (std::vector<uint8_t>{0x0A, 0xFF, 0xFF}));
    // The first write goes to the first entry, the overlapping one's after it.
    const std::vector<SimPacket> writes = Sent(0xD1);
    ASSERT_FALSE(writes.empty());
    // A write's payload starts with the address, low byte first, followed by the data: here
    // address 0 and the value 0x01.
    EXPECT_EQ(writes.front().payload, (std::vector<uint8_t>{0, 0, 0x01}));

    // Any edit clears the status line.
    Type(editor->EntryAsControl(1)->txtComments(), "first");
    EXPECT_EQ(Status(), "");

    const QString path = QString::fromStdString(folder.File("settings.cor_eeprom"));
    ui.saveAnswers = {path};
    ASSERT_TRUE(editor->HistoryObject()->SaveHistoryAs());

    Open(path);
    ASSERT_EQ(editor->EntryCount(), 5);
    EXPECT_EQ(editor->Document().Data(1, "Comments"), "first");
    EXPECT_EQ(editor->Document().Data(3, "Data Value"), "0708");
    EXPECT_EQ(editor->Document().Data(3, "Data Type"), "Integer (U8)");
    // The answers about length change what is written to the device, not the document, so all five
    // bytes are still there and row 3 keeps its unpadded 0708.
    EXPECT_EQ(editor->Document().Data(4, "Data Value"), "0102030405");
    EXPECT_TRUE(editor->Entry(2).AddressConflicts());
    EXPECT_EQ(editor->EntryAsControl(2)->ctlContents()->Text(), "AABB");
    EXPECT_FALSE(editor->HistoryObject()->SaveDirty());
}

TEST_F(EEPROMEndToEnd, ProgramTakesTheValueBeingTypedAndRefusesOneThatCannotBeCommitted) {
    Start();
    // Real key and mouse events depend on keyboard focus, which needs an active window.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    AddRows({{0, 1, "Integer (U8)", "7"}, {8, 1, "Integer (U8)", ""}});
    Type(editor->EntryAsControl(2)->txtComments(), "speed");
    QLineEdit* value = editor->EntryAsControl(2)->ctlContents()->txtData();
    // Selecting everything first makes the keys replace the old text. Unlike Type, this sends no
    // focus-out, so the text is still uncommitted when the button is clicked.
    auto typeWithoutLeaving = [value](const QString& text) {
        value->setFocus();
        value->selectAll();
        QTest::keyClicks(value, text);
    };

    // 300 does not fit the field's notation: nothing at all is written.
    typeWithoutLeaving("300");
    ui.boxes.clear();
    QTest::mouseClick(editor->ProgramButton(), Qt::LeftButton);
    ASSERT_EQ(BoxTexts(), (std::vector<QString>{"The value \"300\" of entry 2/2 (\"speed\") is not valid as "
                                                "Integer (U8).\r\n\r\nNothing was programmed."}));
    EXPECT_EQ(ui.boxes[0].title, "Error");
    EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Critical);
    // Entry 1 is valid and comes first, yet it is not written either: the values are checked
    // before the first write.
    EXPECT_TRUE(Sent(0xD1).empty());
    EXPECT_EQ(value->text(), "300");

    // Typed again and not left: programmed as shown.
    typeWithoutLeaving("42");
    ui.boxes.clear();
    QTest::mouseClick(editor->ProgramButton(), Qt::LeftButton);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(Status(), "Programmed.");
    // The decimal 42 was committed by the click and is stored as hex 2A.
    EXPECT_EQ(editor->Document().Data(2, "Data Value"), "2A");
    const std::vector<uint8_t> memory = adapter->Product().Eeprom();
    EXPECT_EQ(Bytes(memory, 0, 1), (std::vector<uint8_t>{7}));
    EXPECT_EQ(Bytes(memory, 8, 1), (std::vector<uint8_t>{42}));
}

// In the main window the click's press commits the typed address before the
// button sees it; the rows re-sort only once the button is released, so the
// "x" the user pressed removes its own entry.
TEST_F(EEPROMEndToEnd, AClickThatCommitsATypedAddressRemovesTheRowClicked) {
    Start();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    AddRows({{0, 1, "Integer (U8)", "1"}, {1, 1, "Integer (U8)", "2"}, {2, 1, "Integer (U8)", "3"}});
    QLineEdit* address = editor->EntryAsControl(1)->txtAddress();
    address->setFocus();
    address->selectAll();
    QTest::keyClicks(address, "50");
    QPushButton* remove = editor->EntryAsControl(2)->RemoveButton();
    const QPoint aim = remove->mapTo(form.get(), remove->rect().center());
    // The press goes to the window rather than to the button, so that Qt picks the widget under
    // the point and moves the focus as for a real click. The point was computed beforehand and
    // therefore hits the right button only if the rows stay in place.
    QTest::mousePress(form->windowHandle(), Qt::LeftButton, {}, aim);
    QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, aim);
    QCoreApplication::processEvents();

    ASSERT_EQ(editor->EntryCount(), 2);
    EXPECT_EQ(editor->Document().Data(1, "Address"), "50");
    // The entry with value 2 is gone and the one with 3 has moved up to number 2. Entry 1 keeps
    // its number although its address now sorts last.
    EXPECT_EQ(editor->Document().Data(2, "Data Value"), "03");
    // One record for the address, one for the removal: undone in turn.
    editor->HistoryObject()->Undo(false);
    EXPECT_EQ(editor->EntryCount(), 3);
    EXPECT_EQ(editor->Document().Data(2, "Data Value"), "02");
    editor->HistoryObject()->Undo(false);
    EXPECT_EQ(editor->Document().Data(1, "Address"), "0");
}

TEST_F(EEPROMEndToEnd, ReadingRecordsOnlyTheEntriesThatDifferAsUndoableEdits) {
    std::vector<uint8_t> eeprom(1024, 0xFF);
    for (int i = 0; i < 4; ++i)
        eeprom[i] = static_cast<uint8_t>(i + 1);
    eeprom[10] = 5;
    eeprom[11] = 6;
    Start(eeprom);
    AddRows({{0, 4, "Hex", "01020304"}});
    const QString path = QString::fromStdString(folder.File("read.cor_eeprom"));
    ui.saveAnswers = {path};
    ASSERT_TRUE(editor->HistoryObject()->SaveHistoryAs());
    const int32_t saved = editor->HistoryObject()->Length();

    // The device holds what the document says: nothing to record.
    editor->ReadSettingsButton()->click();
    EXPECT_EQ(Status(), "Read.");
    EXPECT_EQ(editor->HistoryObject()->Length(), saved);
    EXPECT_FALSE(editor->HistoryObject()->SaveDirty());

    // These become entries 2 to 5: one that differs from the device, one that would end at 65537,
    // one that gets no answer, and one after the failures to show that the run goes on.
    AddRows(
        {{10, 2, "Hex", ""}, {65534, 4, "Hex", ""}, {0x300, 1, "Hex", "00"}, {20, 1, "Integer (U8)", "1"}});
    // The product never answers a read of 0x300.
    adapter->Product().SetHandler([](const SimPacket& request, std::vector<SimPacket>&) {
        // Returning true claims the request, and with no reply added the read times out. The
        // address comes low byte first, so 0x00 0x03 is 0x300.
        return request.channel == 0xD0 && request.payload.size() == 3 && request.payload[0] == 0x00 &&
               request.payload[1] == 0x03;
    });
    const int32_t before = editor->HistoryObject()->Length();
    ui.boxes.clear();
    ui.beeps.clear();
    editor->ReadSettingsButton()->click();

    EXPECT_EQ(Status(), "Reading failed!");
    EXPECT_TRUE(StatusIsRed());
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{"Entry 3/5 runs past the last EEPROM address (65535).",
                                                "Read timed out."}));
    // Entries 1 and 2 succeed, 3 and 4 fail, 5 succeeds, and the last beep reports the run as
    // failed.
    EXPECT_EQ(ui.beeps,
              (std::vector<BeepKind>{BeepKind::Default, BeepKind::Default, BeepKind::Exclamation,
                                     BeepKind::Exclamation, BeepKind::Default, BeepKind::Exclamation}));
    // Nothing was asked of the device for the entry past the end.
    for (const SimPacket& read : Sent(0xD0))
        EXPECT_NE(read.payload[1], 0xFF);
    // Entries 2 and 5 get a record each. Entry 1 already matches, and the two failed entries keep
    // their values.
    EXPECT_EQ(editor->HistoryObject()->Length(), before + 2);
    EXPECT_EQ(editor->Document().Data(2, "Data Value"), "0506");
    EXPECT_EQ(editor->Document().Data(5, "Data Value"), "FF");
    EXPECT_EQ(editor->EntryAsControl(5)->ctlContents()->Text(), "255");
    EXPECT_EQ(editor->Document().Data(4, "Data Value"), "00");
    // Each read value is its own record, so one undo takes back entry 5 alone.
    editor->HistoryObject()->Undo(false);
    EXPECT_EQ(editor->Document().Data(5, "Data Value"), "01");
    EXPECT_FALSE(ui.busy);
}

TEST_F(EEPROMEndToEnd, OneFailingEntryAmongGoodOnesFailsTheRunButNotTheOthers) {
    Start();
    // The 600 hex digits make 300 bytes, equal to the field's length, so no length question comes
    // up. The pointer into the temporary text stays valid until the AddRows call has ended.
    AddRows({{0, 1, "Hex", "11"},
             {100, 300, "Hex", QString(600, '0').toLatin1().constData()},
             {0x50, 1, "Hex", "22"},
             {8, 1, "Hex", "33"}});
    // The product acknowledges writes to 0x50 without keeping them.
    adapter->Product().SetHandler([](const SimPacket& request, std::vector<SimPacket>& replies) {
        if (request.channel != 0xD1 || request.payload.size() < 2 || request.payload[0] != 0x50)
            return false;
        // The empty reply acknowledges the write while the memory keeps its 0xFF, so the
        // comparison with 0x22 fails. Returning false above leaves other requests to the product's
        // normal handling.
        replies.push_back({0x51, {}});
        return true;
    });
    editor->ProgramButton()->click();

    EXPECT_EQ(Status(), "Programming failed!");
    EXPECT_TRUE(StatusIsRed());
    EXPECT_EQ(BoxTexts(),
              (std::vector<QString>{
                  "Entry 2/4 has 300 bytes: at most 255 bytes can be exchanged with the device at "
                  "once. Split it into smaller entries.",
                  "The EEPROM written does not match the EEPROM read.\n\nYou may want to try "
                  "programming again."}));
    const std::vector<uint8_t> memory = adapter->Product().Eeprom();
    EXPECT_EQ(memory[0], 0x11);
    EXPECT_EQ(memory[8], 0x33);
    EXPECT_EQ(memory[100], 0xFF);
    // Nothing was sent for the 300 bytes at 100.
    for (const SimPacket& write : Sent(0xD1)) {
        // The other three entries lie at 0, 0x50 (80) and 8, so a write with a high address byte
        // or a low byte of 100 or more could only belong to the refused entry.
        EXPECT_EQ(write.payload[1], 0);
        EXPECT_LT(write.payload[0], 100);
    }
    EXPECT_FALSE(ui.busy);
}

TEST_F(EEPROMEndToEnd, AReadReplyOfAnotherLengthFailsItsEntryAndKeepsTheValue) {
    std::vector<uint8_t> eeprom(1024, 0xFF);
    for (int i = 0; i < 4; ++i)
        eeprom[i] = static_cast<uint8_t>(0x11 * (i + 1));
    Start(eeprom);
    // The document differs from the device on purpose: a reply wrongly accepted would change the
    // value and add a record.
    AddRows({{0, 4, "Hex", "01020304"}});
    for (testkit::EepromFault fault :
         {testkit::EepromFault::Long, testkit::EepromFault::Half, testkit::EepromFault::Huge}) {
        SCOPED_TRACE(static_cast<int>(fault));
        adapter->Product().SetEepromFault(fault);
        const int32_t before = editor->HistoryObject()->Length();
        ui.boxes.clear();
        ui.beeps.clear();
        editor->ReadSettingsButton()->click();

        EXPECT_EQ(Status(), "Reading failed!");
        EXPECT_TRUE(StatusIsRed());
        // The read's own message says why, as for any failed exchange.
        EXPECT_EQ(BoxTexts(), std::vector<QString>{"Read timed out."});
        // One beep for the single entry and one for the failed run.
        EXPECT_EQ(ui.beeps, (std::vector<BeepKind>{BeepKind::Exclamation, BeepKind::Exclamation}));
        EXPECT_EQ(editor->Document().Data(1, "Data Value"), "01020304");
        EXPECT_EQ(editor->HistoryObject()->Length(), before);
        EXPECT_FALSE(link->MaintainConnection());
        EXPECT_FALSE(ui.busy);
    }
    // A product that answers properly again is read as usual.
    adapter->Product().SetEepromFault(testkit::EepromFault::None);
    editor->ReadSettingsButton()->click();
    EXPECT_EQ(Status(), "Read.");
    // The same entry now takes the device's bytes, so the failed reads left the link usable.
    EXPECT_EQ(editor->Document().Data(1, "Data Value"), "11223344");
}

TEST_F(EEPROMEndToEnd, ADocumentHandedOverDuringReadSettingsOpensOnceTheReadHasEnded) {
    std::vector<uint8_t> eeprom(1024, 0xFF);
    eeprom[10] = 5;
    eeprom[11] = 6;
    Start(eeprom);
    AddRows({{10, 2, "Hex", "0000"}});
    const QString handedOver = QString::fromStdString(folder.File("handed-over.cor_eeprom"));
    ui.saveAnswers = {handedOver};
    ASSERT_TRUE(editor->HistoryObject()->SaveHistoryAs());
    // The file on disk keeps one entry with 0000, while the open document has two and is about to
    // receive the read values. The checks below tell the two apart by this.
    AddRows({{20, 1, "Hex", "00"}}); // the window's document now has unsaved changes
    // The blocking loops let windows paint, as the program's own hook does.
    link->SetPaintHook([] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });

    // A second start hands its document over as soon as the loop lets events through.
    bool duringTransfer = false;
    // A zero timer fires when events are next processed, which is inside the transfer through the
    // paint hook. The flag records this, as the test would prove nothing if the hand-over came
    // after the read.
    QTimer::singleShot(0, form.get(), [&] {
        duringTransfer = link->InBlockingLoop();
        form->HandOver(handedOver);
    });
    ui.boxes.clear();
    // Queued before the read but meant for the later save question; the check that no box appeared
    // shows that the read did not use it.
    ui.boxAnswers = {MessageResult::No}; // do not save the read values
    editor->ReadSettingsButton()->click();

    ASSERT_TRUE(duringTransfer);
    // The read finished on the document it began with, without a question in between.
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(Status(), "Read.");
    EXPECT_EQ(editor->EntryCount(), 2);
    EXPECT_EQ(editor->Document().Data(1, "Data Value"), "0506");
    EXPECT_EQ(editor->Document().Data(2, "Data Value"), "FF");
    EXPECT_FALSE(link->MaintainConnection());

    // Then the handed-over document opens, after the save question.
    ASSERT_TRUE(testkit::ProcessEventsUntil([&] { return !ui.boxes.empty(); }));
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{"Changes have been made. Would you like to save them?"}));
    EXPECT_EQ(editor->HistoryObject()->savePath(), handedOver);
    ASSERT_EQ(editor->EntryCount(), 1);
    // The value saved before the read, which shows that answering No kept 0506 out of the file.
    EXPECT_EQ(editor->Document().Data(1, "Data Value"), "0000");
    EXPECT_FALSE(editor->HistoryObject()->SaveDirty());
}

} // namespace
