// The EEPROM document: text forms of the fields, one record per row
// message, exact undo of added and removed rows, the record layouts in a
// saved document, and hand-made documents that must fail to open.

#include "app/editors/eeprom/EEPROMDocument.h"
#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/values/KVLib.h"
#include "testkit/documents/ChainingInsertOrder.h"
#include "testkit/documents/RecordFileFake.h"
#include "testkit/ui/RecordingUi.h"

#include <gtest/gtest.h>

using namespace app;
using testkit::Line;

namespace {

// The message box text expected when a record of a document cannot be read or applied.
const QString kBadRecord = "Can't understand the file format (deserialization error).";

// A copy of one row's values, with the bytes as hex text, so that rows can be compared as a whole
// and kept after the document has changed.
struct Fields {
    int32_t address;
    int32_t length;
    QString comments;
    QString hex;
    QString type;
    bool operator==(const Fields&) const = default;
};

// Lets a failed comparison print the rows in readable form instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Fields& f) {
    return out << f.address << "/" << f.length << " '" << f.comments.toStdString() << "' "
               << f.hex.toStdString() << " " << f.type.toStdString();
}

// Holds a document with a recording user interface and an in-memory file store. Assertions are
// routed to the same recorder, so a test can look for them among the boxes. The destructor
// detaches it before the members go, otherwise the debug module would keep a pointer to a
// destroyed object.
struct EEPROMDocumentTest : ::testing::Test {
    EEPROMDocumentTest() { KVDebug::Attach(&ui, nullptr); }
    ~EEPROMDocumentTest() override { KVDebug::Attach(nullptr, nullptr); }

    // Row numbers start at 1, as in the document's own Entry.
    Fields Row(int32_t i) const {
        const EEPROMEntry& e = document.Entry(i);
        return {e.Address(), e.Length(), e.Comments(), KVLib::BytesToHex(e.DataValue()), e.DataType()};
    }
    std::vector<Fields> Rows() const {
        std::vector<Fields> rows;
        for (int32_t i = 1; i <= document.EntryCount(); ++i)
            rows.push_back(Row(i));
        return rows;
    }
    // A row edit as the row reports it.
    void Report(int32_t i, const QString& message, const QVariant& value = QVariant()) {
        // The entry is passed as the sender, which tells the document the row that the message is
        // about.
        document.MyMessenger().Notify(message, &document.Entry(i), value);
    }
    // Makes six history records: one for the new row and one for each field message, even when the
    // reported value equals the one already there. Tests that count records or saved lines rely on
    // this.
    void AddRow(const Fields& f) {
        document.NewVariable();
        // A new row goes to the end of the list, so the count is also its index.
        const int32_t i = document.EntryCount();
        Report(i, "AddressChanged", f.address);
        Report(i, "LengthChanged", f.length);
        Report(i, "CommentsChanged", f.comments);
        Report(i, "DataValueChanged", QVariant::fromValue(KVLib::HexToBytes(f.hex)));
        Report(i, "DataTypeChanged", f.type);
    }
    bool AssertionShown() const {
        return std::any_of(ui.boxes.begin(), ui.boxes.end(),
                           [](const auto& box) { return box.text.startsWith("Assertion failed."); });
    }

    // The document takes both of the objects above it by reference, so they must be declared
    // first: they are then built before it and destroyed after it.
    testkit::RecordingUi ui;
    testkit::RecordFileFake files;
    EEPROMDocument document{ui, files};
};

TEST_F(EEPROMDocumentTest, NewVariableTakesTheNextFreeAddress) {
    document.NewVariable();
    document.NewVariable();
    EXPECT_EQ(Rows(), (std::vector<Fields>{{0, 1, "", "", "Integer (U8)"}, {1, 1, "", "", "Integer (U8)"}}));
    document.SetData(1, "Address", "10");
    document.SetData(1, "Length", "6");
    document.NewVariable();
    // Row 1 now ends at 10 + 6 = 16, beyond row 2 at address 1, so the new row starts there.
    EXPECT_EQ(document.Entry(3).Address(), 16);
    EXPECT_TRUE(document.history().SaveDirty());
}

// Numbers are held within 0 to 65535, and text that is no number gives 0. Halves go to the even
// neighbour: 2.5 becomes 2, but 3.5 becomes 4. Comments keep their blanks, hex is shown in
// capitals, and an empty data type reads back as the default. The cases run on one row, each
// overwriting the field before it is read.
TEST_F(EEPROMDocumentTest, FieldsInTheirTextForms) {
    document.NewVariable();
    struct Case {
        const char* field;
        const char* text;
        const char* shown;
    } cases[] = {
        {"Address", "0012", "12"},
        {"Address", "70000", "65535"},
        {"Address", "-3", "0"},
        {"Address", "2.5", "2"},
        {"Address", "3.5", "4"},
        {"Address", "abc", "0"},
        {"Length", "-3", "0"},
        {"Length", "65536", "65535"},
        {"Comments", " a, b ", " a, b "},
        {"Data Value", "01ab", "01AB"},
        {"Data Value", "", ""},
        {"Data Type", "Hex", "Hex"},
        {"Data Type", "", "Integer (U8)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        document.SetData(1, c.field, c.text);
        EXPECT_EQ(document.Data(1, c.field), c.shown);
    }
    const Fields before = Row(1);
    // The field is called "Data Value"; an unknown name such as "Value" changes nothing and reads
    // as empty.
    document.SetData(1, "Value", "99");
    EXPECT_EQ(Row(1), before);
    EXPECT_EQ(document.Data(1, "Value"), "");
    // The hex form reads bytes 1 and up.
    EXPECT_EQ(document.Entry(1).DataValue().LowerBound(), 0);
}

TEST_F(EEPROMDocumentTest, EachRowMessageIsOneUndoableRecord) {
    AddRow({0, 1, "", "", "Integer (U8)"});
    // Adding the row has already made records, so the later counts are taken relative to this
    // length.
    const int32_t start = document.history().Length();
    struct Case {
        const char* message;
        QVariant value;
        Fields after;
    } cases[] = {
        {"AddressChanged", 7, {7, 1, "", "", "Integer (U8)"}},
        {"LengthChanged", 3, {7, 3, "", "", "Integer (U8)"}},
        {"CommentsChanged", QString("mode"), {7, 3, "mode", "", "Integer (U8)"}},
        {"DataValueChanged",
         QVariant::fromValue(ByteArray::FromBytes({1, 171})),
         {7, 3, "mode", "01AB", "Integer (U8)"}},
        {"DataTypeChanged", QString("Binary"), {7, 3, "mode", "01AB", "Binary"}},
    };
    // seen[0] is the row before the first edit and seen[k] the row after k edits. After five edits
    // the first undo must therefore give seen[4], and the fifth seen[0].
    std::vector<Fields> seen{Row(1)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Report(1, c.message, c.value);
        EXPECT_EQ(Row(1), c.after);
        seen.push_back(Row(1));
    }
    EXPECT_EQ(document.history().Length(), start + 5);
    // A message the document does not know must leave no record, or an undo step would do nothing
    // visible.
    Report(1, "SomethingElse", 1);
    EXPECT_EQ(document.history().Length(), start + 5);
    for (int k = 4; k >= 0; --k) {
        document.history().Undo(false);
        EXPECT_EQ(Row(1), seen[k]);
    }
}

TEST_F(EEPROMDocumentTest, UndoingARemovalRestoresTheRowExactlyInItsPlace) {
    // Row 1 covers addresses 0 to 3 and row 2 covers 2 to 3, so these two conflict while row 3
    // stands apart. Removing the middle row shows whether undo puts it back at its index and not
    // at the end.
    const std::vector<Fields> rows = {{0, 4, "first", "00010203", "Hex"},
                                      {2, 2, "second, overlapping", "0A0B", "ANSI"},
                                      {9, 1, "", "FF", "Binary"}};
    for (const Fields& f : rows)
        AddRow(f);
    ASSERT_EQ(Rows(), rows);
    Report(2, "Removing");
    EXPECT_EQ(Rows(), (std::vector<Fields>{rows[0], rows[2]}));
    // Conflict flags follow the list: row 1 is free once the overlapping row has gone, and both
    // are marked again after the undo.
    EXPECT_FALSE(document.Entry(1).AddressConflicts());
    document.history().Undo(false);
    EXPECT_EQ(Rows(), rows);
    EXPECT_TRUE(document.Entry(1).AddressConflicts());
    EXPECT_TRUE(document.Entry(2).AddressConflicts());
    document.history().Redo(false);
    EXPECT_EQ(Rows(), (std::vector<Fields>{rows[0], rows[2]}));
    // Undoing everything empties the list; redoing everything rebuilds it.
    while (document.history().CanUndo())
        document.history().Undo(false);
    EXPECT_EQ(document.EntryCount(), 0);
    while (document.history().CanRedo())
        document.history().Redo(false);
    // The removal is the last record, so redoing everything ends with two rows, not three.
    EXPECT_EQ(Rows(), (std::vector<Fields>{rows[0], rows[2]}));
}

// The display order is separate from the list index that records use. Addresses 5, 1, 5, 3 belong
// to rows 1 to 4; sorted they give rows 2, 4, 3, 1, with row 3 ahead of row 1 because it was added
// later at the same address.
TEST_F(EEPROMDocumentTest, RowsAreOrderedByAddressWithEqualAddressesLatestFirst) {
    for (int32_t address : {5, 1, 5, 3})
        AddRow({address, 1, "", "", ""});
    // Translates the display order back into list indexes, so that the expectations can name rows.
    auto shown = [&] {
        std::vector<int32_t> list;
        for (const auto& e : document.DisplayOrder())
            list.push_back(document.IndexOf(e.get()));
        return list;
    };
    EXPECT_EQ(shown(), (std::vector<int32_t>{2, 4, 3, 1}));
    // The new address moves the row to the end of the display, yet its index stays 2; records that
    // name it by index remain valid.
    Report(2, "AddressChanged", 100);
    EXPECT_EQ(shown(), (std::vector<int32_t>{4, 3, 1, 2}));
    EXPECT_EQ(document.Entry(2).Address(), 100);
}

TEST_F(EEPROMDocumentTest, SavedRecordsHaveTheirFieldLayoutAndOpenToTheSameRows) {
    AddRow({0, 4, "a|b", "0102", "Hex"});
    AddRow({300, 2, "", "", ""});
    Report(2, "Removing");
    const std::vector<Fields> rows = Rows();
    ui.saveAnswers = {QString("/d/e.cor_eeprom")};
    ASSERT_TRUE(document.history().SaveHistoryAs());

    const std::vector<Line>& lines = files.files.at("/d/e.cor_eeprom");
    // One header line and 13 records: six for each added row and one for the removal.
    ASSERT_EQ(lines.size(), 14u);
    auto text = [](const Line& line) {
        QStringList list;
        for (const auto& arg : line)
            list << QString::fromStdU16String(arg);
        return list;
    };
    // The first two numbers are the count of records in the document and how many of them are
    // applied; here nothing has been undone, so both are 13.
    EXPECT_EQ(text(lines[0]), (QStringList{"CorEEPROM", "13", "13", "0", "1"}));
    // An added row is stored as index, address, length, comments, value and data type. An empty
    // type stands for the default.
    EXPECT_EQ(text(lines[1]), (QStringList{"CorEEPROMListAdd", "1", "0", "1", "", "", ""}));
    EXPECT_EQ(text(lines[2]), (QStringList{"CorEEPROMText", "1", "Address", "0", "0"}));
    EXPECT_EQ(text(lines[3]), (QStringList{"CorEEPROMText", "1", "Length", "1", "4"}));
    EXPECT_EQ(text(lines[4]), (QStringList{"CorEEPROMText", "1", "Comments", "", "a|b"}));
    EXPECT_EQ(text(lines[5]), (QStringList{"CorEEPROMText", "1", "Data Value", "", "0102"}));
    // A text record holds the row index, the field name, the old text and the new text, which lets
    // it be played in both directions.
    EXPECT_EQ(text(lines[6]), (QStringList{"CorEEPROMText", "1", "Data Type", "Integer (U8)", "Hex"}));
    // The removal carries the contents of the row, not just its index, so that undo can rebuild
    // it.
    EXPECT_EQ(text(lines[13]), (QStringList{"CorEEPROMListRemove", "2", "300", "2", "", "", "Integer (U8)"}));

    // Opened in a second document with its own recorder, so nothing left in the first one can make
    // the comparison succeed.
    testkit::RecordingUi otherUi;
    EEPROMDocument reopened(otherUi, files);
    ASSERT_TRUE(reopened.history().OpenHistory("/d/e.cor_eeprom"));
    ASSERT_EQ(reopened.EntryCount(), 1);
    const EEPROMEntry& e = reopened.Entry(1);
    EXPECT_EQ((Fields{e.Address(), e.Length(), e.Comments(), KVLib::BytesToHex(e.DataValue()), e.DataType()}),
              rows[0]);
    EXPECT_FALSE(reopened.history().SaveDirty());
    // The history comes back with the rows: undoing the stored removal brings the second row back.
    reopened.history().Undo(false);
    EXPECT_EQ(reopened.EntryCount(), 2);
}

// Builds one record line in the form the file store holds, a list of UTF-16 texts.
Line MakeLine(const QStringList& args) {
    Line line;
    for (const QString& arg : args)
        line.push_back(arg.toStdU16String());
    return line;
}

// Each file has a valid addition followed by one bad record, so the open fails after a record that
// could be applied. Bad contents must end in the ordinary error box, not in an assertion, and the
// document already open must keep its row.
TEST_F(EEPROMDocumentTest, HandMadeRecordsThatCannotApplyFailTheOpenWithoutAnAssertion) {
    const QStringList add = {"CorEEPROMListAdd", "1", "0", "1", "", "", ""};
    // Indexes are judged against the single row made by the first record: text records may name
    // row 1, and an addition may use 1 or 2, so 3 is past the end. Data type names must match in
    // case, hence "hex" fails where "Hex" is accepted. Hex text needs an even number of digits.
    struct Case {
        const char* name;
        QStringList record;
    } cases[] = {
        {"unknown data type", {"CorEEPROMListAdd", "1", "0", "1", "", "", "Float"}},
        {"value not hex", {"CorEEPROMListAdd", "1", "0", "1", "", "0G", ""}},
        {"value of odd length", {"CorEEPROMText", "1", "Data Value", "", "ABC"}},
        {"old value not hex", {"CorEEPROMText", "1", "Data Value", "zz", "00"}},
        {"unknown data type in a text record", {"CorEEPROMText", "1", "Data Type", "Hex", "hex"}},
        {"text record past the list", {"CorEEPROMText", "2", "Comments", "", "x"}},
        {"text record before the list", {"CorEEPROMText", "0", "Comments", "", "x"}},
        {"removal past the list", {"CorEEPROMListRemove", "3", "0", "1", "", "", ""}},
        {"addition past the end", {"CorEEPROMListAdd", "3", "0", "1", "", "", ""}},
        {"too few fields", {"CorEEPROMListAdd", "1", "0", "1", "", ""}},
    };
    AddRow({4, 2, "kept", "0102", "Hex"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files.files["/d/bad.cor_eeprom"] = {MakeLine({"CorEEPROM", "2", "2", "0", "1"}), MakeLine(add),
                                            MakeLine(c.record)};
        ui.boxes.clear();
        // Opening asks about the unsaved row first; No discards it, and the answer is supplied
        // anew for each open.
        ui.boxAnswers = {MessageResult::No}; // the unsaved document
        EXPECT_FALSE(document.history().OpenHistory("/d/bad.cor_eeprom"));
        // Stops here if no box was shown, since the next line reads the last one.
        ASSERT_FALSE(ui.boxes.empty());
        EXPECT_EQ(ui.boxes.back().text, kBadRecord);
        EXPECT_FALSE(AssertionShown());
        EXPECT_EQ(Rows(), (std::vector<Fields>{{4, 2, "kept", "0102", "Hex"}}));
    }
}

TEST_F(EEPROMDocumentTest, ALongDocumentIsArrangedOnceWhenOpened) {
    constexpr int kRows = 4000;
    std::vector<Line> lines = {
        MakeLine({"CorEEPROM", QString::number(kRows), QString::number(kRows), "0", "1"})};
    for (int i = 0; i < kRows; ++i) {
        // Rows of length 2 at addresses 0, 2, 4 and so on touch without overlapping. The last row
        // goes to address 0 and so conflicts with row 1 but not with row 2.
        const int address = i == kRows - 1 ? 0 : 2 * i; // the last overlaps the first
        lines.push_back(MakeLine(
            {"CorEEPROMListAdd", QString::number(i + 1), QString::number(address), "2", "", "", ""}));
    }
    files.files["/d/long.cor_eeprom"] = lines;
    int arrangements = 0;
    // Connected before the open, so each arrangement made while the records are read would be
    // counted; 4000 additions must lead to a single one.
    QObject::connect(&document, &EEPROMDocument::Arranged, [&] { ++arrangements; });
    ASSERT_TRUE(document.history().OpenHistory("/d/long.cor_eeprom"));
    EXPECT_EQ(document.EntryCount(), kRows);
    EXPECT_EQ(arrangements, 1);
    EXPECT_TRUE(document.Entry(1).AddressConflicts());
    EXPECT_FALSE(document.Entry(2).AddressConflicts());
    EXPECT_TRUE(document.Entry(kRows).AddressConflicts());
    // Rows 1 and 4000 share address 0, and among equal addresses the later row comes first.
    EXPECT_EQ(document.DisplayOrder().front().get(), &document.Entry(kRows));
}

// A crafted document chooses the list index of every added field so that a
// list balanced by fixed pseudo-random priorities becomes a chain: it opened
// in quadratic time and, at this size, overflowed the stack.
TEST_F(EEPROMDocumentTest, ADocumentThatChoosesItsInsertOrderOpens) {
    constexpr uint32_t kRows = 160000;
    std::vector<Line> lines = {
        MakeLine({"CorEEPROM", QString::number(kRows), QString::number(kRows), "0", "1"})};
    const std::vector<uint32_t> positions = testkit::ChainingInsertOrder(kRows);
    // Positions count from 0 and record indexes from 1, hence the added 1. The comment of each row
    // holds its place in the insert order, which identifies the row later whatever its index.
    for (uint32_t k = 0; k < kRows; ++k)
        lines.push_back(MakeLine(
            {"CorEEPROMListAdd", QString::number(positions[k] + 1), "0", "1", QString::number(k), "", ""}));
    files.files["/d/chain.cor_eeprom"] = std::move(lines);
    ASSERT_TRUE(document.history().OpenHistory("/d/chain.cor_eeprom"));
    ASSERT_EQ(document.EntryCount(), static_cast<int32_t>(kRows));
    // The field added last sits at the index its record named.
    EXPECT_EQ(document.Entry(static_cast<int32_t>(positions.back()) + 1).Comments(),
              QString::number(kRows - 1));
}

} // namespace

TEST_F(EEPROMDocumentTest, CheckingTheRedoTailAndFailedOpensChangeNothing) {
    // A redo tail whose stored old values are not what its redo replaces (a
    // document made elsewhere): the open checks it and leaves the row as the
    // applied record made it; the same tail before a record that cannot apply
    // fails the open and leaves the open document as it was.
    const QStringList applied = {"CorEEPROMListAdd", "1", "4", "2", "kept", "0102", "Hex"};
    const Fields kept{4, 2, "kept", "0102", "Hex"};
    // Each tail states an old value that differs from the row it meets: the comments record claims
    // "other" where the row has "kept", and the address record claims 30 where it has 4.
    const struct {
        const char* name;
        QStringList tail;
    } cases[] = {
        {"comments", {"CorEEPROMText", "1", "Comments", "other", "new"}},
        {"address", {"CorEEPROMText", "1", "Address", "30", "40"}},
        {"length", {"CorEEPROMText", "1", "Length", "9", "1"}},
        {"value", {"CorEEPROMText", "1", "Data Value", "FFFF", "00"}},
        {"data type", {"CorEEPROMText", "1", "Data Type", "ANSI", "Binary"}},
        {"removal", {"CorEEPROMListRemove", "1", "7", "1", "gone", "AA", "ANSI"}},
    };
    AddRow({1, 1, "open", "05", "Hex"});
    const std::vector<Fields> open = Rows();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two records of which one is applied, so the second forms the redo tail.
        files.files["/d/tail.cor_eeprom"] = {MakeLine({"CorEEPROM", "2", "1", "0", "1"}), MakeLine(applied),
                                             MakeLine(c.tail)};
        // The last record names row 9, which does not exist. It lies in the tail and is not
        // applied by the open, so it is found only if the tail is checked as well.
        files.files["/d/damaged.cor_eeprom"] = {MakeLine({"CorEEPROM", "3", "1", "0", "1"}),
                                                MakeLine(applied), MakeLine(c.tail),
                                                MakeLine({"CorEEPROMText", "9", "Comments", "", "x"})};
        ui.boxAnswers = {MessageResult::No};
        // The damaged file comes first, while the document still holds the row that `open` was
        // taken from.
        EXPECT_FALSE(document.history().OpenHistory("/d/damaged.cor_eeprom"));
        EXPECT_EQ(Rows(), open);
        ui.boxAnswers = {MessageResult::No};
        ASSERT_TRUE(document.history().OpenHistory("/d/tail.cor_eeprom"));
        EXPECT_EQ(Rows(), std::vector<Fields>{kept});
        // The undo must go by the row as the redo found it: in the comments case the redo sets
        // "new" and the undo returns "kept", not the stored "other". In the removal case the row
        // comes back with address 4, not 7.
        document.history().Redo(false);
        document.history().Undo(false);
        EXPECT_EQ(Rows(), std::vector<Fields>{kept}) << "undo puts back what the redo replaced";
        // Back to the open document of the next case.
        ui.boxAnswers = {MessageResult::No};
        ASSERT_TRUE(document.history().NewHistory());
        AddRow({1, 1, "open", "05", "Hex"});
    }
}
