// Documents through real record files written and read by libKVLib.so.

#include "testkit/documents/DocumentTestSupport.h"
#include "testkit/files/TempFolder.h"

#include "app/core/base/system/File.h"
#include "app/core/binding/KVLibBinding.h"
#include "app/core/documents/KVIO.h"
#include "app/core/documents/KVIOReader.h"
#include "app/core/documents/KVIOWriter.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using app::History;
using app::MessageResult;
using testkit::Step;

namespace {

using Line = std::vector<std::u16string>;

std::string OutDir() {
    const char* dir = std::getenv("KVLINK_OUT_DIR");
    return dir ? dir : "";
}

// Reads in binary mode, so the result can be compared byte for byte or cut short to make a damaged
// file.
std::string ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const char* const kBadFormat = "Can't understand the file format.";
const char* const kNewer = "This file was made with a newer version of the program.\r\n\r\n"
                           "You will need to get the new version to view it.";

// Holds the binding in a base class of its own so that it can be constructed before the editor
// that uses it.
struct RealLibrary {
    app::KVLibBinding link{nullptr, OutDir()};
};

// Bases are built in the order listed: RealLibrary must stand before Editor, whose constructor is
// given link. Swapping them would hand over a binding that does not exist yet.
struct DocumentFileTest : ::testing::Test, RealLibrary, testkit::Editor {
    // Must be declared before folder, whose initializer asks it for the path.
    testkit::TempFolder temp{"kvdoc"};
    std::filesystem::path folder = temp.FsPath();

    DocumentFileTest() : testkit::Editor(link) {}

    QString Path(const char* name) const { return QString::fromStdString((folder / name).string()); }

    // Writes the lines as a record file; a line may even have no argument.
    void WriteFile(const QString& path, const std::vector<Line>& lines) {
        // The library collects one pending file and one pending line behind the binding. Both are
        // cleared before use, so nothing left by an earlier writer gets into this file.
        link.SerWriteClear();
        for (const Line& line : lines) {
            link.SerLineClear();
            // Argument 0 is the record name and the fields follow. For an empty line the loop does
            // nothing and a line without arguments is added, which the damaged-file cases need.
            for (size_t i = 0; i < line.size(); ++i)
                link.SerLineArgSet(static_cast<int32_t>(i), line[i]);
            link.SerWriteAddLine();
        }
        // ASSERT_EQ needs a void function, and it leaves this function alone: a failed save is
        // recorded but the calling test goes on.
        ASSERT_EQ(link.SerWriteSave(path.toStdString()), 0);
        link.SerWriteClear();
    }
    // Reads a file back in the shape WriteFile takes, with the name that ReadArray puts in its out
    // parameter as the first element and the fields after it. Tests can so compare whole files
    // with ==.
    std::vector<Line> ReadFile(const QString& path) {
        app::KVIOReader reader(link);
        EXPECT_EQ(reader.Load(path), 0);
        std::vector<Line> lines;
        while (reader.More()) {
            QString name;
            QStringList fields = reader.ReadArray(name);
            Line line{name.toStdU16String()};
            for (const QString& f : fields)
                line.push_back(f.toStdU16String());
            lines.push_back(line);
        }
        return lines;
    }
};

// Puts the header in front of steps named s1, s2 and so on. The number is written as a single
// character, so steps must not exceed 9. The header's own count is independent of it, which lets
// the cases make the two disagree.
std::vector<Line> Document(Line header, int steps) {
    std::vector<Line> lines{std::move(header)};
    for (int i = 1; i <= steps; ++i)
        lines.push_back({u"Step", u"s" + std::u16string(1, static_cast<char16_t>(u'0' + i))});
    return lines;
}

} // namespace

// The reader shares a repeated record name between lines; each line must still get its own.
// Units that look like byte-order marks are text like any other.
TEST_F(DocumentFileTest, ReaderGivesEveryLineItsOwnNameAndFields) {
    // Covers a name that returns after a different one, an empty name, and a record with one empty
    // field beside a record with no field at all; the last two must stay distinct.
    const std::vector<Line> lines = {
        {u"Step", u"1"},
        {u"Step", u"2", u"\u20ac wide"},
        {u"Other"},
        {u"Step"},
        {u"", u"x"},
        {u"Step", u""},
        {u"\uFEFFStep", u"\uFEFFmark", u"\uFFFEswapped"},
    };
    WriteFile(Path("names.kvl"), lines);
    EXPECT_EQ(ReadFile(Path("names.kvl")), lines);
}

// The header holds the number of records, the position, the stop point and the format version.
// Five records with two undone give position 3, and the stop point set after two records gives 2.
TEST_F(DocumentFileTest, SavedDocumentReopensWithPositionRedoTailAndStopPoint) {
    Record({"a", "b"});
    history.SetUndoStopPoint();
    Record({"c", "d", "e"});
    history.Undo(false);
    history.Undo(false);
    const QString path = Path("five.kvlight");
    // The recording UI hands this path to the save dialog, so it has to be set before
    // SaveHistoryAs.
    ui.fileAnswers = {path};
    ASSERT_TRUE(history.SaveHistoryAs());
    EXPECT_EQ(ReadFile(path), std::vector<Line>({{u"KVLight", u"5", u"3", u"2", u"2"},
                                                 {u"Step", u"a"},
                                                 {u"Step", u"b"},
                                                 {u"Step", u"c"},
                                                 {u"Step", u"d"},
                                                 {u"Step", u"e"}}));

    ui.boxAnswers = {MessageResult::No};
    ASSERT_TRUE(history.NewHistory());
    ASSERT_TRUE(history.OpenHistory(path));
    // Loading applies records up to the saved position; d and e are kept for redo.
    EXPECT_EQ(model.applied, std::vector<QString>({"a", "b", "c"}));
    EXPECT_EQ(history.Length(), 5);
    EXPECT_EQ(history.savePath(), path);
    EXPECT_FALSE(history.SaveDirty());
    // One undo moves from position 3 to 2, which is the restored stop point, so undo ends there.
    history.Undo(false);
    EXPECT_FALSE(history.CanUndo()) << "the stop point came back";
    // Three redos lead from position 2 to 5, through the two records that were never applied on
    // loading.
    history.Redo(false);
    history.Redo(false);
    history.Redo(false);
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(model.applied, std::vector<QString>({"a", "b", "c", "d", "e"}));
}

TEST_F(DocumentFileTest, MarkerLinesLoadInEveryEditorAndAreWrittenBack) {
    const QString path = Path("marker.kvlight");
    WriteFile(path,
              {{u"KVLight", u"3", u"3", u"0", u"2"}, {u"Marker", u"Nothing"}, {u"Step", u"a"}, {u"Marker"}});
    ASSERT_TRUE(history.OpenHistory(path));
    EXPECT_EQ(model.applied, std::vector<QString>({"a"}));
    // The first undo takes back the last marker and the second takes back step a, which leaves the
    // position at 1, as the header written below shows.
    history.Undo(false);
    history.Undo(false);
    EXPECT_TRUE(model.applied.empty());
    const QString again = Path("again.kvlight");
    ui.fileAnswers = {again};
    ASSERT_TRUE(history.SaveHistoryAs());
    // The last marker was read without a field and is written with "Nothing", so saving brings
    // both markers to the same form.
    EXPECT_EQ(ReadFile(again), std::vector<Line>({{u"KVLight", u"3", u"1", u"0", u"2"},
                                                  {u"Marker", u"Nothing"},
                                                  {u"Step", u"a"},
                                                  {u"Marker", u"Nothing"}}));
}

TEST_F(DocumentFileTest, HeaderVariantsThatLoad) {
    struct Case {
        const char* name;
        std::vector<Line> lines;
        std::vector<QString> applied;
        int length;
    };
    // Header numbers are read from the start of the text and rounded: " 3abc" gives 3 records,
    // "2.5" gives position 2, the empty stop point gives 0 and "2.0" gives version 2. Lines after
    // the stated count are ignored, so five lines with count 2 give a length of 2.
    const std::vector<Case> cases = {
        {"exactly four fields", Document({u"KVLight", u"2", u"2", u"0", u"2"}, 2), {"s1", "s2"}, 2},
        {"further fields ignored", Document({u"KVLight", u"1", u"1", u"0", u"2", u"x", u"y"}, 1), {"s1"}, 1},
        {"older version", Document({u"KVLight", u"1", u"1", u"0", u"1"}, 1), {"s1"}, 1},
        {"count 0 ignores the lines", Document({u"KVLight", u"0", u"0", u"0", u"2"}, 3), {}, 0},
        {"count 2 of five lines", Document({u"KVLight", u"2", u"1", u"0", u"2"}, 5), {"s1"}, 2},
        {"numbers at the start, halves to even",
         Document({u"KVLight", u" 3abc", u"2.5", u"", u"2.0"}, 3),
         {"s1", "s2"},
         3},
        {"version far below 32 bits is older",
         Document({u"KVLight", u"1", u"1", u"0", u"-1e12"}, 1),
         {"s1"},
         1},
    };
    for (const Case& c : cases) {
        const QString path = Path("variant.kvlight");
        WriteFile(path, c.lines);
        ui.boxAnswers = {MessageResult::No};
        ASSERT_TRUE(history.OpenHistory(path)) << c.name << ": " << ui.boxTexts.back().toStdString();
        EXPECT_EQ(model.applied, c.applied) << c.name;
        EXPECT_EQ(history.Length(), c.length) << c.name;
    }
}

TEST_F(DocumentFileTest, DamagedFilesFailWithTheirMessageAndKeepTheOpenDocument) {
    const QString good = Path("good.kvlight");
    WriteFile(good, Document({u"KVLight", u"3", u"3", u"0", u"2"}, 3));
    // The good file's bytes are kept so that half of them can serve as the truncated case.
    const std::string goodBytes = ReadBytes(good.toStdString());

    struct Case {
        const char* name;
        // A function makes the file, so a case can write records, write raw bytes, or leave the
        // file missing.
        std::function<void(const QString& path)> make;
        const char* message;
    };
    // The inner lambda keeps its own copy of the lines, because it runs later, in the loop below.
    auto lines = [this](std::vector<Line> l) { return [this, l](const QString& p) { WriteFile(p, l); }; };
    auto bytes = [](std::string b) { return [b](const QString& p) { std::ofstream(p.toStdString()) << b; }; };
    // The 32-bit cases use numbers that would look valid if their upper bits were cut off:
    // 4294967297 is 2^32 + 1 and would pass as 1, and 4294967298 would pass as version 2. They
    // must be refused as too large instead. The three header checks on range are count against
    // lines, position against count, and stop point against position.
    const std::vector<Case> cases = {
        {"missing", [](const QString&) {}, "File not found."},
        {"not bzip2", bytes("KVLight 1 1 0 2\n"), kBadFormat},
        {"truncated", bytes(goodBytes.substr(0, goodBytes.size() / 2)), kBadFormat},
        {"no line at all", lines({}), kBadFormat},
        {"another product's document", lines(Document({u"KVRelay", u"1", u"1", u"0", u"1"}, 1)), kBadFormat},
        {"type code differs in case", lines(Document({u"kvlight", u"1", u"1", u"0", u"2"}, 1)), kBadFormat},
        {"three header fields", lines(Document({u"KVLight", u"1", u"1", u"0"}, 1)), kBadFormat},
        {"header without arguments", lines({{}, {u"Step", u"a"}}), kBadFormat},
        {"newer version", lines(Document({u"KVLight", u"1", u"1", u"0", u"3"}, 1)), kNewer},
        {"count beyond the lines", lines(Document({u"KVLight", u"4", u"1", u"0", u"2"}, 3)), kBadFormat},
        {"negative count", lines(Document({u"KVLight", u"-1", u"0", u"0", u"2"}, 1)), kBadFormat},
        {"position beyond the count", lines(Document({u"KVLight", u"1", u"2", u"0", u"2"}, 2)), kBadFormat},
        {"stop point beyond the position", lines(Document({u"KVLight", u"2", u"1", u"2", u"2"}, 2)),
         kBadFormat},
        {"negative stop point", lines(Document({u"KVLight", u"2", u"1", u"-1", u"2"}, 2)), kBadFormat},
        {"count beyond 32 bits", lines(Document({u"KVLight", u"4294967297", u"1", u"0", u"2"}, 2)),
         kBadFormat},
        {"position beyond 32 bits", lines(Document({u"KVLight", u"2", u"4294967297", u"0", u"2"}, 2)),
         kBadFormat},
        {"version beyond 32 bits", lines(Document({u"KVLight", u"1", u"1", u"0", u"4294967298"}, 1)), kNewer},
        {"version with an exponent beyond 32 bits",
         lines(Document({u"KVLight", u"1", u"1", u"0", u"3e9 b"}, 1)), kNewer},
        {"record line without arguments", lines({{u"KVLight", u"2", u"2", u"0", u"2"}, {u"Step", u"a"}, {}}),
         kBadFormat},
        {"unknown record name",
         lines({{u"KVLight", u"2", u"2", u"0", u"2"}, {u"Step", u"a"}, {u"Bogus", u"b"}}),
         "Can't understand the file format (unrecognized prefix)."},
        {"record rejects its fields", lines({{u"KVLight", u"1", u"1", u"0", u"2"}, {u"Step", u"reject"}}),
         "Can't understand the file format (deserialization error)."},
        {"record throws on its fields", lines({{u"KVLight", u"1", u"1", u"0", u"2"}, {u"Step", u"throw"}}),
         "Can't understand the file format (deserialization error)."},
        {"record with no fields", lines({{u"KVLight", u"1", u"1", u"0", u"2"}, {u"Step"}}),
         "Can't understand the file format (deserialization error)."},
    };

    ASSERT_TRUE(history.OpenHistory(good));
    // Adds an unsaved step, so a failed open has both a loaded document and a pending change to
    // preserve.
    Record({"mine"});
    for (const Case& c : cases) {
        const QString path = Path("damaged.kvlight");
        // Removes the file of the previous case; otherwise "missing" or a case whose writing
        // failed could meet an old file.
        std::filesystem::remove(path.toStdString());
        c.make(path);
        // The document stays unsaved throughout the loop, so the answer is queued again for each
        // attempt.
        ui.boxAnswers = {MessageResult::No};
        log.clear();
        EXPECT_FALSE(history.OpenHistory(path)) << c.name;
        // The failure event must be the last log entry and the message box the one before it, so
        // listeners hear of the failure after the user has been told.
        EXPECT_EQ(log.back(), "FileOpenFailed:" + path.toStdString()) << c.name;
        EXPECT_EQ(ui.boxTexts.back(), c.message) << c.name;
        EXPECT_EQ(log.end()[-2], "box:Error!:" + std::string(c.message)) << c.name;
        // The busy state must also end on the failing path.
        EXPECT_FALSE(ui.busy) << c.name;
        // The old steps and the unsaved one are still applied, which shows that a file failing
        // halfway through its records leaves no trace in the model.
        EXPECT_EQ(model.applied, std::vector<QString>({"s1", "s2", "s3", "mine"})) << c.name;
        EXPECT_EQ(history.savePath(), good) << c.name;
        EXPECT_TRUE(history.SaveDirty()) << c.name;
    }
}

TEST_F(DocumentFileTest, FailedSaveSaysSoAndChangesNothing) {
    const QString saved = Path("saved.kvlight");
    Record({"a"});
    ui.fileAnswers = {saved};
    ASSERT_TRUE(history.SaveHistoryAs());
    // Keeps the bytes of the first save, to show later that the failed save did not touch that
    // file.
    const std::string before = ReadBytes(saved.toStdString());
    Record({"b"});
    // Root may write anywhere, so the folder's place is taken by a regular file.
    std::ofstream((folder / "not-a-folder").string()) << "x";
    ui.fileAnswers = {Path("not-a-folder/doc.kvlight")};
    log.clear();
    EXPECT_FALSE(history.SaveHistoryAs());
    EXPECT_EQ(ui.boxTexts.back(), "Can't save the file.");
    // A failed save must not announce itself as saved, so the event is counted over the whole log.
    EXPECT_EQ(
        std::count(log.begin(), log.end(), "FileSaved:" + Path("not-a-folder/doc.kvlight").toStdString()), 0);
    // The document stays tied to the earlier file and still counts as changed, so the next save
    // does not go to the path that failed.
    EXPECT_EQ(history.savePath(), saved);
    EXPECT_TRUE(history.SaveDirty());
    EXPECT_EQ(ReadBytes(saved.toStdString()), before);
}

TEST_F(DocumentFileTest, LargeDocumentOpens) {
    const QString path = Path("large.kvlight");
    constexpr int kRecords = 100000;
    {
        // The writer is confined to this block and is finished with the binding before the history
        // reads through it.
        app::KVIOWriter writer(link);
        writer.WriteArray("KVLight", {QString::number(kRecords), QString::number(kRecords), "0", "2"});
        for (int i = 0; i < kRecords; ++i)
            writer.WriteArray("Marker", {"Nothing"});
        ASSERT_EQ(writer.Save(path), 0);
    }
    ASSERT_TRUE(history.OpenHistory(path));
    EXPECT_EQ(history.Length(), kRecords);
    EXPECT_TRUE(history.CanUndo());

    // A locale that groups thousands and writes decimal commas changes no header number.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Moves the position to 99999, a number that German grouping would write as 99.999.
    history.Undo(false);
    const QString again = Path("again.kvlight");
    ui.fileAnswers = {again};
    // The result is kept and asserted after the locale is restored; asserting here could leave the
    // test early with the German default still set.
    const bool saved = history.SaveHistoryAs();
    QLocale::setDefault(QLocale::c());
    ASSERT_TRUE(saved);
    EXPECT_EQ(ReadFile(again).front(), Line({u"KVLight", u"100000", u"99999", u"0", u"2"}));
}

// Only the forward slash separates folders, so the path with backslashes is one file name with no
// directory. The directory keeps its final slash. The extension is what follows the last dot of
// the file name: "archive.tar.gz" gives "gz", and the dot in the folder "my.dir" does not count.
TEST(KVIO, PathParts) {
    struct Case {
        const char* path;
        const char* directory;
        const char* filename;
        const char* extension;
    };
    const Case cases[] = {
        {"/home/u/c.kvlight", "/home/u/", "c.kvlight", "kvlight"},
        {"/home/u/my.dir/readme", "/home/u/my.dir/", "readme", ""},
        {"plain.Tressel", "", "plain.Tressel", "Tressel"},
        {"/home/u/archive.tar.gz", "/home/u/", "archive.tar.gz", "gz"},
        {"/home/u/", "/home/u/", "", ""},
        {"C:\\docs\\a.kvlight", "", "C:\\docs\\a.kvlight", "kvlight"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::KVIO::GetDirectory(c.path), c.directory) << c.path;
        EXPECT_EQ(app::KVIO::GetFileName(c.path), c.filename) << c.path;
        EXPECT_EQ(app::KVIO::GetExtension(c.path), c.extension) << c.path;
    }
    // The ".bin" ending is dropped whatever its case, and a path without it comes back unchanged.
    EXPECT_EQ(app::KVIO::LauncherPathFor("/opt/kvlink/KVLink.BIN"), "/opt/kvlink/KVLink");
    EXPECT_EQ(app::KVIO::LauncherPathFor("/opt/kvlink/KVLink.bin"), "/opt/kvlink/KVLink");
    EXPECT_EQ(app::KVIO::LauncherPathFor("/opt/kvlink/KVLink"), "/opt/kvlink/KVLink");
    // Ties the test to the name of its executable; renaming the build target means changing this
    // text too.
    EXPECT_TRUE(app::KVIO::OwnExePath().endsWith("/app_document_file_tests"));
}
