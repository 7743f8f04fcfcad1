/*
 * These tests drive a settings store that keeps registry-style keys and values in one text file.
 * The fixture gives a test its own temporary folder and a store whose file does not exist yet; a
 * test then either calls the store and checks the bytes on disk, or plants bytes and checks what
 * the store makes of them. The parser is also tested alone, on text in memory. SetValue fails
 * without its key, so the tests create the key first. Values compare as a type plus raw bytes, so
 * the helpers build the exact bytes, terminating NUL included.
 */
#include "platform/RegistryStore.h"

#include "testkit/files/TempFolder.h"
#include "testkit/process/BoundedChild.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::RegistryData;
using platform::RegistryStore;
using platform::RegistryValue;
using testkit::FinishesInChild;

namespace {

const char* kKey = "Software\\Corvane Engineering\\KVLink";

// A missing file gives an empty string, just as an empty file does, because nothing can be copied
// from a stream that failed to open.
std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The unnamed stream is destroyed at the end of the statement, so the bytes are flushed and the
// file is closed before the store looks at it. Missing folders are not created here; callers make
// them first.
void WriteText(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

RegistryValue Value(uint32_t type, std::vector<uint8_t> data) {
    return RegistryValue{type, std::move(data)};
}

// The terminating NUL is part of the stored data: "two" becomes the four bytes 74 77 6f 00. A
// string without its NUL has to be built with Value.
RegistryValue Text(std::string_view s, uint32_t type = platform::RegString) {
    RegistryValue v{type, {s.begin(), s.end()}};
    v.data.push_back(0);
    return v;
}

// Members are destroyed in reverse order, so the store goes before the folder that holds its file.
// Only the temporary folder exists at the start; the first write has to make config and KVLink
// below it.
struct StoreTest : ::testing::Test {
    testkit::TempFolder temp{"kvreg"};
    std::filesystem::path file = temp.FsPath() / "config" / "KVLink" / "registry";
    RegistryStore store{file};
    // A failed ASSERT leaves only this helper; the calling test goes on but is marked as failed.
    // The created flag is not checked here.
    void CreateSettingsKey() {
        bool created = false;
        ASSERT_TRUE(store.CreateKey(kKey, created));
    }
};

} // namespace

TEST_F(StoreTest, WritesTheReadableFileAndReadsEveryValueBack) {
    CreateSettingsKey();
    // The entries fall on both sides of the choice between readable and raw form. Text is quoted
    // only if it is valid UTF-8, ends in its NUL and has no control character; a dword needs
    // exactly four bytes. The rest must come out as hex, or reading back would change the data.
    const std::vector<std::pair<std::string, RegistryValue>> values = {
        {"Update", Value(platform::RegDword, {1, 0, 0, 0})},
        {"MRUList", Value(platform::RegMultiString, {'/', 'h', 'o', 'm', 'e', 0, 0})},
        {"", Text("default value of the key")},
        {"Quote \"and\\ back", Text("say \"hi\" \\o/")},
        {"Umlaut", Text("M\xC3\xBCller")},
        {"Control", Text("a\tb")},
        {"Latin1", Text("M\xFCller")},
        {"NoNul", Value(platform::RegString, {'a', 'b'})},
        {"ShortDword", Value(platform::RegDword, {1, 2})},
        {"Empty", Value(platform::RegBinary, {})},
        {"Odd type", Value(0x2A, {0xFF, 0x00})},
    };
    for (const auto& [name, value] : values)
        ASSERT_TRUE(store.SetValue(kKey, name, value)) << name;

    // Entries appear in the order they were set. A dword is stored little-endian, so 01 00 00 00
    // prints as 00000001. The number in hex(...) is the value type in hexadecimal, as in 2a for
    // 0x2A, and plain hex: stands for binary. The unnamed value is written as @.
    EXPECT_EQ(ReadText(file), "KVLink settings 1\n"
                              "\n"
                              "[HKEY_CURRENT_USER\\Software\\Corvane Engineering\\KVLink]\n"
                              "\"Update\"=dword:00000001\n"
                              "\"MRUList\"=hex(7):2f,68,6f,6d,65,00,00\n"
                              "@=\"default value of the key\"\n"
                              "\"Quote \\\"and\\\\ back\"=\"say \\\"hi\\\" \\\\o/\"\n"
                              "\"Umlaut\"=\"M\xC3\xBCller\"\n"
                              "\"Control\"=hex(1):61,09,62,00\n"
                              "\"Latin1\"=hex(1):4d,fc,6c,6c,65,72,00\n"
                              "\"NoNul\"=hex(1):61,62\n"
                              "\"ShortDword\"=hex(4):01,02\n"
                              "\"Empty\"=hex:\n"
                              "\"Odd type\"=hex(2a):ff,00\n");
    // A second store has seen none of the SetValue calls, so what it returns must come from the
    // file.
    RegistryStore reader(file);
    for (const auto& [name, value] : values)
        EXPECT_EQ(reader.GetValue(kKey, name), value) << name;
}

TEST_F(StoreTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    CreateSettingsKey();
    // Starting from true shows that CreateKey clears the flag for a key that is already there.
    bool created = true;
    EXPECT_TRUE(store.CreateKey("SOFTWARE\\corvane engineering\\kvlink", created));
    EXPECT_FALSE(created);
    ASSERT_TRUE(store.SetValue(kKey, "MRUList", Text("one")));
    ASSERT_TRUE(store.SetValue("software\\CORVANE ENGINEERING\\KVLINK", "MRULIST", Text("two")));
    EXPECT_EQ(store.GetValue(kKey, "mrulist"), Text("two"));
    // The header and the value name keep their first spelling while the data becomes "two". As the
    // value line follows the header directly, the old line was replaced and no second one stands
    // before it.
    EXPECT_NE(ReadText(file).find(
                  "[HKEY_CURRENT_USER\\Software\\Corvane Engineering\\KVLink]\n\"MRUList\"=\"two\"\n"),
              std::string::npos);
    EXPECT_TRUE(store.DeleteValue(kKey, "mRuLiSt"));
    EXPECT_FALSE(store.GetValue(kKey, "MRUList"));
}

TEST_F(StoreTest, KeysBehaveAsRegistryKeys) {
    EXPECT_FALSE(store.KeyExists(kKey)) << "nothing was ever saved";
    EXPECT_FALSE(store.GetValue(kKey, "Update"));
    // This has to be checked before the first successful write, while the file can only come from
    // the reads above.
    EXPECT_FALSE(std::filesystem::exists(file)) << "reading creates nothing";
    EXPECT_FALSE(store.SetValue(kKey, "Update", Text("x"))) << "a value needs its key";

    bool created = false;
    ASSERT_TRUE(store.CreateKey(kKey, created));
    EXPECT_TRUE(created);
    // The parent has no section of its own in the file; it exists because a longer key path starts
    // with it.
    EXPECT_TRUE(store.KeyExists("Software\\Corvane Engineering")) << "a parent exists through its child";
    EXPECT_FALSE(store.DeleteKey("Software\\Corvane Engineering")) << "a key with keys below it stays";
    EXPECT_FALSE(store.DeleteValue(kKey, "missing"));
    EXPECT_TRUE(store.DeleteKey(kKey));
    EXPECT_FALSE(store.KeyExists(kKey));
    // The key is already gone, so a second delete has nothing to remove and reports false.
    EXPECT_FALSE(store.DeleteKey(kKey));

    // An empty path, or a backslash at either end or doubled, leaves an empty path part. A bracket
    // would end the section header early and a line break would split it, so the file could not be
    // read back as written.
    for (const char* bad : {"", "\\Software", "Software\\", "Soft\\\\ware", "Soft]ware", "Soft\nware"})
        EXPECT_FALSE(store.CreateKey(bad, created)) << bad;
    // The key was deleted above. Without it the next SetValue would fail for want of a key, and
    // the line break in the name would go untested.
    CreateSettingsKey();
    EXPECT_FALSE(store.SetValue(kKey, "two\nlines", Text("x")));
}

TEST_F(StoreTest, FolderAndFileArePrivate) {
    CreateSettingsKey();
    struct stat st {};
    ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
    // The mask drops the file type and keeps the permission, set-id and sticky bits, so a stray
    // special bit fails the comparison too.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// The text mixes CRLF and LF, puts spaces around hex bytes, uses both cases of hex digits, leaves
// out blank lines and opens key B twice, the second time as b.
TEST(RegistryText, AcceptsHandEditsInAnyOrder) {
    auto data = RegistryData::Parse("KVLink settings 1\r\n"
                                    "[HKEY_CURRENT_USER\\B]\r\n"
                                    "\"x\"=hex: 01 , 02,0A\r\n"
                                    "\r\n"
                                    "[HKEY_CURRENT_USER\\A]\n"
                                    "@=dword:DEADBEEF\n"
                                    "[HKEY_CURRENT_USER\\b]\n"
                                    "\"y\"=\"\"\n");
    // The lines below dereference the result, so the test must stop here if parsing failed.
    ASSERT_TRUE(data);
    // This value comes from the first B section and the next one from the second, so both sections
    // must be merged into one key.
    EXPECT_EQ(*data->GetValue("B", "X"), Value(platform::RegBinary, {1, 2, 10}));
    EXPECT_EQ(*data->GetValue("b", "y"), Value(platform::RegString, {0}));
    // The digits DEADBEEF are read as a number and stored lowest byte first: EF BE AD DE.
    EXPECT_EQ(*data->GetValue("A", ""), Value(platform::RegDword, {0xEF, 0xBE, 0xAD, 0xDE}));
}

TEST(RegistryText, RejectsWhatIsNotAStore) {
    // This start is valid on its own, so in the cases built on it the value line alone causes the
    // rejection.
    const std::string head = "KVLink settings 1\n[HKEY_CURRENT_USER\\K]\n";
    // One bad line rejects the whole text. A dword takes exactly eight hex digits and a hex byte
    // two, a comma must be followed by another byte, and a backslash followed by n is no accepted
    // escape.
    for (const std::string& text : {
             std::string("KVLink settings 2\n"),
             std::string("Windows Registry Editor Version 5.00\n"),
             std::string("KVLink settings 1\n\"v\"=dword:00000001\n"), // value outside a key
             std::string("KVLink settings 1\n[HKEY_LOCAL_MACHINE\\K]\n"),
             std::string("KVLink settings 1\n[HKEY_CURRENT_USER\\K\n"),
             head + "\"v\"=dword:1\n",
             head + "\"v\"=dword:0000000g\n",
             head + "\"v\"=hex:1,2\n",
             head + "\"v\"=hex:01,\n",
             head + "\"v\"=hex(zz):01\n",
             head + "\"v\"=\"open\n",
             head + "\"v\"=\"bad \\n escape\"\n",
             head + "\"v\"\n",
             head + "v=dword:00000001\n",
             head + "\"v\"=string\n",
         })
        EXPECT_FALSE(RegistryData::Parse(text)) << text;
}

TEST_F(StoreTest, CorruptFileReadsEmptyAndIsKeptAside) {
    std::filesystem::create_directories(file.parent_path());
    // The header and the key line are valid and only the dword is broken, so a parser that kept
    // what it had read so far would wrongly report key K.
    const std::string garbage = "KVLink settings 1\n[HKEY_CURRENT_USER\\K]\n\"v\"=dword:zz\n";
    WriteText(file, garbage);
    EXPECT_FALSE(store.KeyExists("K"));
    EXPECT_FALSE(store.GetValue("K", "v"));
    EXPECT_EQ(ReadText(file), garbage) << "reading leaves the file alone";

    CreateSettingsKey();
    ASSERT_TRUE(store.SetValue(kKey, "Update", Value(platform::RegDword, {0, 0, 0, 0})));
    // Two writes have happened by now. The first moved the corrupt file aside, and the second must
    // leave that copy alone.
    EXPECT_EQ(ReadText(file.string() + ".bad"), garbage);
    EXPECT_TRUE(store.GetValue(kKey, "Update"));
}

TEST_F(StoreTest, UnwritableLocationReportsFailure) {
    // Root may write anywhere, so the folder's place is taken by a regular file.
    std::filesystem::create_directories(file.parent_path().parent_path());
    // With a regular file where the KVLink folder belongs, no folder can be made and no file
    // opened below it, whatever the user's rights.
    WriteText(file.parent_path(), "not a folder");
    // The flag must be cleared on failure as well, so it starts as true.
    bool created = true;
    EXPECT_FALSE(store.CreateKey(kKey, created));
    EXPECT_FALSE(created);
    EXPECT_FALSE(store.SetValue(kKey, "Update", Value(platform::RegDword, {1, 0, 0, 0})));
    EXPECT_FALSE(store.KeyExists(kKey));
}

// Both children change the same file, each under its own value name. A save based on a copy read
// before the other child's last save would drop that child's value, so reading, changing and
// replacing must happen as one locked step.
TEST_F(StoreTest, TwoProcessesWritingAtOnceLoseNoValue) {
    CreateSettingsKey();
    // The count is stored in a single byte, so it must stay at or below 255.
    constexpr int kWrites = 200;
    std::vector<pid_t> children;
    for (std::string name : {"First", "Second"}) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit, so it runs neither the rest of the test program nor the
        // fixture's destructors, which would remove the folder the others still use.
        if (pid == 0) {
            RegistryStore own(file);
            bool ok = true;
            // SetValue stands before ok in the expression, so the remaining writes still run after
            // one has failed.
            for (int i = 1; i <= kWrites; ++i)
                ok =
                    own.SetValue(kKey, name, Value(platform::RegDword, {static_cast<uint8_t>(i), 0, 0, 0})) &&
                    ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Both names must hold the last count, 200. An older number or a missing value would mean that
    // one process undid the other's save.
    for (const char* name : {"First", "Second"})
        EXPECT_EQ(store.GetValue(kKey, name), Value(platform::RegDword, {kWrites, 0, 0, 0})) << name;
}

TEST(RegistryStorePath, FollowsTheConfigFolder) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The text is copied because setenv may invalidate the pointer from getenv. Afterwards old is
    // only tested for null, to tell an unset variable from an empty one.
    std::string saved = old ? old : "";
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/root";
    ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(RegistryStore::DefaultPath(), "/tmp/cfg/KVLink/registry");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    ::setenv("HOME", "/home/u", 1);
    // A relative XDG_CONFIG_HOME is ignored, and the path falls back to .config under HOME.
    EXPECT_EQ(RegistryStore::DefaultPath(), "/home/u/.config/KVLink/registry");
    // The environment belongs to the whole process, so later tests would otherwise see these
    // paths.
    if (old)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", home.c_str(), 1);
}

namespace {

// Splits the number lowest byte first, so 0xabcd becomes CD AB 00 00.
RegistryValue Dword(uint32_t n) {
    return Value(platform::RegDword, {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                                      static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)});
}

} // namespace

TEST_F(StoreTest, AHundredThousandValuesAreParsedOnceAndReadCheaply) {
    // Half in one key (each value used to be compared with every earlier
    // one), half spread over keys of their own (each key likewise).
    constexpr int kHalf = 50000;
    // The file is built as text because SetValue saves on each call, which would mean a hundred
    // thousand saves.
    std::string text = "KVLink settings 1\n\n[HKEY_CURRENT_USER\\Big]\n";
    for (int i = 0; i < kHalf; ++i)
        text += "\"Value" + std::to_string(i) + "\"=dword:0000abcd\n";
    for (int i = 0; i < kHalf; ++i)
        text += "\n[HKEY_CURRENT_USER\\Keys\\K" + std::to_string(i) + "]\n\"v\"=\"x\"\n";
    std::filesystem::create_directories(file.parent_path());
    WriteText(file, text);

    // The processor-time bound is a safety net some hundred times above the
    // linear cost; quadratic parsing, or parsing on every read, exceeds it.
    EXPECT_TRUE(FinishesInChild(20, 120, [&] {
        RegistryStore own(file);
        // The lookups use the last entry of each half in another letter case, a parent known only
        // through its children, and Value50000, one past the end.
        bool ok = own.GetValue("Big", "value49999") == Dword(0xabcd) &&
                  own.GetValue("Keys\\K49999", "V") == Text("x") && own.KeyExists("Keys") &&
                  !own.GetValue("Big", "Value50000");
        // A read of an unchanged file costs a look at the file, not a parse.
        for (int i = 0; ok && i < 2000; ++i)
            ok = own.GetValue("Big", "Value" + std::to_string(i)).has_value();
        // A change made by another writer is seen at the next read.
        RegistryStore other(file);
        // By now own has read the file many times, so it returns 7 only if it notices that the
        // file was replaced.
        ok = ok && other.SetValue("Big", "Value7", Dword(7)) && own.GetValue("Big", "Value7") == Dword(7);
        return ok;
    }));
}

TEST_F(StoreTest, WhatIsNoRegularFileOrTooLargeReadsEmptyAndIsKeptAside) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> plant;
    };
    const Case cases[] = {
        {"FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"/dev/zero",
         [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"oversized",
         [](const std::filesystem::path& p) {
             WriteText(p, "KVLink settings 1\n");
             // One byte over the limit is the smallest size that must be refused.
             std::filesystem::resize_file(p, RegistryStore::kMaxFileSize + 1);
         }},
    };
    for (const Case& c : cases) {
        // The cases share the fixture's folder. Clearing it also removes the .bad entry of the
        // case before, which would otherwise satisfy the check below.
        std::filesystem::remove_all(file.parent_path());
        std::filesystem::create_directories(file.parent_path());
        c.plant(file);
        // Only the child touches the planted file: opening a FIFO used to block for ever.
        ASSERT_TRUE(FinishesInChild(20, 60, [&] {
            RegistryStore own(file);
            bool created = false;
            // The order matters: the read must find nothing first, then CreateKey moves the
            // planted entry aside and puts a regular file in its place.
            return !own.KeyExists(kKey) && own.CreateKey(kKey, created) && created &&
                   own.SetValue(kKey, "Update", Dword(1)) && own.GetValue(kKey, "Update") == Dword(1);
        })) << c.what;
        struct stat aside {};
        // lstat looks at the entry itself, so a symbolic link that was moved aside counts without
        // being followed to its device.
        EXPECT_EQ(::lstat((file.string() + ".bad").c_str(), &aside), 0) << c.what;
        EXPECT_EQ(store.GetValue(kKey, "Update"), Dword(1)) << c.what;
    }
}

TEST_F(StoreTest, PlantedLinksForTheTemporaryAndLockFilesAreNotWrittenThrough) {
    CreateSettingsKey();
    const std::filesystem::path victim = temp.FsPath() / "victim";
    const std::filesystem::path absent = temp.FsPath() / "absent";
    WriteText(victim, "keep me");
    std::filesystem::create_symlink(victim, file.string() + ".tmp");
    // Creating the key may have left a lock file, and a symbolic link can only be made under a
    // free name.
    std::filesystem::remove(file.string() + ".lock");
    // The target does not exist, so opening the lock through this link with plain O_CREAT would
    // create it; the check on absent below would show that.
    std::filesystem::create_symlink(absent, file.string() + ".lock");

    EXPECT_TRUE(store.SetValue(kKey, "Update", Dword(1)));
    EXPECT_EQ(store.GetValue(kKey, "Update"), Dword(1));
    EXPECT_EQ(ReadText(victim), "keep me");
    EXPECT_FALSE(std::filesystem::exists(absent));
    EXPECT_FALSE(std::filesystem::is_symlink(file.string() + ".lock"));

    // A link to an existing file in the lock's place is not followed either.
    std::filesystem::remove(file.string() + ".lock");
    std::filesystem::create_symlink(victim, file.string() + ".lock");
    EXPECT_TRUE(store.SetValue(kKey, "Update", Dword(2)));
    EXPECT_EQ(ReadText(victim), "keep me");
}

TEST_F(StoreTest, EarlierCorruptCopiesAreNotOverwritten) {
    std::filesystem::create_directories(file.parent_path());
    std::vector<std::string> garbage;
    // There are kBadCopies names for two more corrupt files than that. With three names, say, five
    // rounds would leave texts 0 and 1 in the first two names and text 4 in the last.
    for (int i = 0; i < RegistryStore::kBadCopies + 2; ++i) {
        garbage.push_back("not a store " + std::to_string(i));
        WriteText(file, garbage.back());
        CreateSettingsKey(); // the first write after reading a corrupt file keeps it aside
    }
    // The first copies stay as they were; the last name takes the newest.
    EXPECT_EQ(ReadText(file.string() + ".bad"), garbage[0]);
    for (int n = 1; n < RegistryStore::kBadCopies - 1; ++n)
        EXPECT_EQ(ReadText(file.string() + ".bad." + std::to_string(n)), garbage[n]) << n;
    EXPECT_EQ(ReadText(file.string() + ".bad." + std::to_string(RegistryStore::kBadCopies - 1)),
              garbage.back());
    EXPECT_FALSE(
        std::filesystem::exists(file.string() + ".bad." + std::to_string(RegistryStore::kBadCopies)));
}
