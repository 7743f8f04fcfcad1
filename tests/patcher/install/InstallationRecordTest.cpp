/*
 * Checks how an installation record is parsed from the server's bytes, how it is written to and
 * read from the local folder, and how paths that pass through symbolic links are recognised. The
 * server's form can carry a signature after its XML, so parsing has to stop at the end of the root
 * element. The local form is XML alone and keeps just the hash. Tests that touch the disk work in
 * a TempFolder that goes away with its scope.
 */
#include "patcher/install/InstallationRecord.h"
#include "patcher/install/FileEntry.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

using namespace Mirava::Patcher;

namespace {

// Process id and counter make the name unique, so one test can hold two of these at once.
class TempFolder {
public:
    TempFolder()
        : path_(std::filesystem::temp_directory_path() /
                ("kvpatcher-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++))) {
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

TEST(InstallationRecord, ServerRecords) {
    struct Case {
        std::string text;
        bool parses;
        InstallationRecord expected;
    };
    // The length is given because the text begins with a zero byte; without it the string would
    // end there and be empty. The 21 bytes are 4 before the closing tag, 15 for the tag and 2
    // after it.
    const std::string signature("\x00<>\"</Installation>\xff'", 21);
    // The first two rows differ in more than the declaration: Url is reported from a Version
    // without StartupArguments, but stays empty when they are present. A Url on Patch is not
    // taken. Another root, an unclosed root and an empty text fail to parse.
    const Case cases[] = {
        {R"(<Installation><Version Hash="h" StartupArguments="-x" Url="http://u"/></Installation>)",
         true,
         {"h", "", "-x"}},
        {R"(<?xml version="1.0"?><Installation><Version Hash="h" Url="http://u"/><Patch/></Installation>)",
         true,
         {"h", "http://u", ""}},
        {R"(<Installation><Patch Url="http://p"/></Installation>)", true, {}},
        // A signature after the root element is never parsed, whatever bytes it holds.
        {"<!-- c > --><Installation a='>'><Version Hash=\"h\"/></Installation>" + signature,
         true,
         {"h", "", ""}},
        {"<Installation/>" + signature, true, {}},
        {"<Other><Version Hash=\"h\"/></Other>", false, {}},
        {"<Installation><Version Hash=\"h\"/>", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        std::istringstream stream(c.text);
        // The reader has to go back to the start of the stream by itself.
        stream.seekg(5);
        // Filled beforehand to show that all three fields are overwritten, even when parsing
        // fails.
        InstallationRecord record{"old", "old", "old"};
        EXPECT_EQ(ReadInstallationRecord(stream, record), c.parses) << c.text;
        EXPECT_EQ(record.hash, c.expected.hash) << c.text;
        EXPECT_EQ(record.url, c.expected.url) << c.text;
        EXPECT_EQ(record.startupArguments, c.expected.startupArguments) << c.text;
    }
}

TEST(InstallationRecord, LocalRecordIsWrittenWithTwoSpaceIndentAndReadBack) {
    TempFolder folder;
    EXPECT_EQ(ReadLocalInstallation(folder.path()).hash, "");
    ASSERT_TRUE(WriteLocalInstallation(folder.path(), {"abc", "http://ignored", "-ignored"}));
    EXPECT_EQ(ReadFile(folder.path() / "Software Updates" / "Installation.xml"),
              "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n"
              "<Installation>\n"
              "  <Version Hash=\"abc\"/>\n"
              "</Installation>\n");
    InstallationRecord record = ReadLocalInstallation(folder.path());
    EXPECT_EQ(record.hash, "abc");
    EXPECT_EQ(record.url, "");
    EXPECT_EQ(record.startupArguments, "");
}

TEST(InstallationRecord, FailedWriteKeepsTheOldRecord) {
    TempFolder folder;
    ASSERT_TRUE(WriteLocalInstallation(folder.path(), {"old", "", ""}));
    // The temporary file's place is taken by a folder, so the new record cannot be written.
    std::filesystem::create_directories(folder.path() / "Software Updates" / "Installation.xml.tmp" / "x");
    // The new text goes to the .tmp file first, so Installation.xml isn't touched until that has
    // been written.
    EXPECT_FALSE(WriteLocalInstallation(folder.path(), {"new", "", ""}));
    EXPECT_EQ(ReadLocalInstallation(folder.path()).hash, "old");

    // A file where the folder should be.
    TempFolder other;
    std::ofstream(other.path() / "Software Updates") << "x";
    EXPECT_FALSE(WriteLocalInstallation(other.path(), {"new", "", ""}));
}

} // namespace

namespace {

TEST(FileEntryPaths, SymbolicLinksBelowTheRootAreDetected) {
    TempFolder folder;
    TempFolder elsewhere;
    const auto& root = folder.path();
    std::filesystem::create_directories(root / "Data" / "Sub");
    std::filesystem::create_directory_symlink(elsewhere.path(), root / "Linked");
    // The link's target doesn't exist, so a check that follows links would take this for a missing
    // file and let it pass.
    std::filesystem::create_symlink(elsewhere.path() / "file", root / "Data" / "file");
    struct Case {
        const char* relative;
        bool free;
    };
    // Parts of a path that don't exist yet are accepted, as in Missing/deeper/x. A link is refused
    // as the last part as well as on the way.
    const Case cases[] = {
        {"Data/Sub/new.txt", true}, {"Missing/deeper/x", true}, {"Linked/x", false},
        {"Linked", false},          {"Data/file", false},       {"Software Updates/Download/Data/x", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFreeOfSymlinks(root, c.relative), c.free) << c.relative;
}

} // namespace
