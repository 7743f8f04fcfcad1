/*
 * Exercises typed registry keys on top of a file-backed store. Values are written through a key
 * and inspected as raw bytes in the store, or planted as raw bytes and read back through a key, so
 * writers and readers are checked separately. Misuse, such as writing through a read-only key,
 * throws, while a store that cannot be written makes the calls report failure. Each test gets its
 * own temporary folder and starts with nothing saved.
 */
#include "app/core/base/bytes/Arrays.h"
#include "app/core/base/debug/KVDebug.h"
#include "app/core/settings/KVRegistry.h"
#include "platform/RegistryStore.h"
#include "testkit/files/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using app::AbandonError;
using app::RegistryKey;
using app::RegistryRoot;
using platform::RegistryValue;

namespace {

const QString kPath = QString::fromLatin1(app::KVRegistry::kSettingsPath);

// Takes a view so that embedded and trailing NULs survive when the caller passes a std::string
// with an explicit length; a bare literal would end at its first NUL.
std::vector<uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// Member order matters: the folder path comes from the temporary folder, and the store's path from
// that.
struct RegistryKeyTest : ::testing::Test {
    testkit::TempFolder temp{"kvkey"};
    std::filesystem::path folder = temp.FsPath();
    platform::RegistryStore store{folder / "KVLink" / "registry"};

    std::unique_ptr<RegistryKey> Settings() {
        auto key = app::KVRegistry::CreateSettingsKey(store);
        // A non-fatal check, because GoogleTest's fatal assertions cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(key);
        return key;
    }
    RegistryValue Stored(const char* name) {
        // A missing value throws here, which fails the test at the lookup.
        return store.GetValue(app::KVRegistry::kSettingsPath, name).value();
    }
};

} // namespace

TEST_F(RegistryKeyTest, WritersStoreTheRegistryByteLayouts) {
    auto key = Settings();
    ASSERT_TRUE(key->SetIntegers("Update", 0x01020304));
    ASSERT_TRUE(key->SetIntegers("Negative", -2));
    ASSERT_TRUE(key->SetStrings("Text", "abc"));
    ASSERT_TRUE(key->SetStringArrays("List", {"a", "", "b"}));
    ASSERT_TRUE(key->SetStringArrays("Empty", app::Arrays::EmptyStringArray()));

    // Numbers are stored lowest byte first, so 0x01020304 becomes 4, 3, 2, 1, and -2, which is
    // 0xFFFFFFFE, starts with 0xFE.
    EXPECT_EQ(Stored("Update"), (RegistryValue{platform::RegDword, {4, 3, 2, 1}}));
    EXPECT_EQ(Stored("Negative"), (RegistryValue{platform::RegDword, {0xFE, 0xFF, 0xFF, 0xFF}}));
    EXPECT_EQ(Stored("Text"), (RegistryValue{platform::RegString, {'a', 'b', 'c', 0}}));
    // Each item ends in a NUL and the list in one more. The empty item adds only its own NUL,
    // hence the two zeros between 'a' and 'b'.
    EXPECT_EQ(Stored("List"), (RegistryValue{platform::RegMultiString, {'a', 0, 0, 'b', 0, 0}}));
    EXPECT_EQ(Stored("Empty"), (RegistryValue{platform::RegMultiString, {0, 0}}));

    auto reader = app::KVRegistry::OpenSettingsKey(store);
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->ReadOnly());
    EXPECT_EQ(reader->Integers("Update"), 0x01020304);
    // Value names are found whatever their case: this one was stored as "Negative".
    EXPECT_EQ(reader->Integers("negative"), -2);
    EXPECT_EQ(reader->Strings("TEXT"), "abc");
    // The empty item survives, so a reader must not take the first pair of NULs for the end of the
    // list.
    EXPECT_EQ(reader->StringArrays("List"), QStringList({"a", "", "b"}));
    EXPECT_TRUE(reader->StringArrays("Empty").isEmpty());
}

TEST_F(RegistryKeyTest, ReadersGoBySizeAndFallBackOnOddValues) {
    auto key = Settings();
    struct Case {
        const char* name;
        RegistryValue stored;
        int32_t integer;
        QString text;
        QStringList list;
    };
    // The text results lack the last stored byte and the list results the last two, whatever those
    // bytes hold: 1 to 5 reads as text 1 to 4 and as a list item 1 to 3. Integers need exactly
    // four bytes, otherwise the answer is 0. A NUL inside the text is kept, as the "Utf8" case
    // shows.
    const std::vector<Case> cases = {
        // Only the size is compared: three characters and their NUL make a number.
        {"ThreeChars", {platform::RegString, Bytes(std::string("abc\0", 4))}, 0x00636261, "abc", {"ab"}},
        {"OneByte", {platform::RegMultiString, {0}}, 0, "", {}},
        {"ZeroBytes", {platform::RegDword, {}}, 0, "", {}},
        {"FiveBytes",
         {platform::RegBinary, {1, 2, 3, 4, 5}},
         0,
         QString::fromLatin1("\x01\x02\x03\x04"),
         {"\x01\x02\x03"}},
        {"Utf8",
         {platform::RegString, Bytes(std::string("M\xC3\xBCller\0x", 9))},
         0,
         QString::fromUtf8("M\xC3\xBCller\0", 8),
         {}},
    };
    // Written straight to the store, since the typed writers could not produce such values. The
    // key was opened earlier and must still see them.
    for (const Case& c : cases)
        ASSERT_TRUE(store.SetValue(app::KVRegistry::kSettingsPath, c.name, c.stored));
    for (const Case& c : cases) {
        EXPECT_EQ(key->Integers(c.name), c.integer) << c.name;
        EXPECT_EQ(key->Strings(c.name), c.text) << c.name;
        // The "Utf8" case has no list expectation; its empty list only fills the field.
        if (std::string(c.name) != "Utf8") {
            EXPECT_EQ(key->StringArrays(c.name), c.list) << c.name;
        }
    }
    EXPECT_EQ(key->Integers("Missing"), 0);
    EXPECT_EQ(key->Strings("Missing"), "");
    EXPECT_TRUE(key->StringArrays("Missing").isEmpty());

    // A long text must come back whole, not cut to some buffer size.
    QString big(3000, QChar('x'));
    ASSERT_TRUE(key->SetStrings("Big", big));
    EXPECT_EQ(key->Strings("Big"), big);
}

TEST_F(RegistryKeyTest, OpeningAndCreatingKeys) {
    EXPECT_FALSE(app::KVRegistry::OpenSettingsKey(store)) << "nothing was ever saved";

    RegistryKey key(store);
    bool created = false;
    ASSERT_TRUE(key.CreateKey(RegistryRoot::CurrentUser, kPath, created));
    EXPECT_TRUE(created);
    EXPECT_FALSE(key.ReadOnly());
    // The key has to be closed before it is used again, as creating or opening on an open key
    // throws.
    key.CloseKey();
    EXPECT_FALSE(key.Opened());
    ASSERT_TRUE(key.CreateKey(RegistryRoot::CurrentUser, kPath, created));
    // The second call succeeds by opening the existing key, and the flag is reset to say so.
    EXPECT_FALSE(created);
    key.CloseKey();

    // The classes root lives below the current user's "Software\Classes".
    ASSERT_TRUE(key.CreateKey(RegistryRoot::ClassesRoot, ".kvlight", created));
    // The empty name addresses the key's default value.
    ASSERT_TRUE(key.SetStrings("", "KVLink.kvlight"));
    EXPECT_EQ(key.Handle(), "Software\\Classes\\.kvlight");
    EXPECT_EQ(store.GetValue("Software\\Classes\\.kvlight", "")->data,
              Bytes(std::string("KVLink.kvlight\0", 15)));
    EXPECT_TRUE(key.DeleteValue(""));
    // Deleting reports whether there was something to delete, so the second attempt answers false.
    EXPECT_FALSE(key.DeleteValue(""));
    key.CloseKey();
    EXPECT_TRUE(key.DeleteKey(RegistryRoot::ClassesRoot, ".kvlight"));
    EXPECT_FALSE(key.OpenKey(RegistryRoot::ClassesRoot, ".kvlight", true));
}

TEST_F(RegistryKeyTest, MisuseAsserts) {
    auto readOnly = app::KVRegistry::OpenSettingsKey(store);
    auto key = Settings();
    // Opened again after Settings() has created the key; before that there was nothing to open.
    readOnly = app::KVRegistry::OpenSettingsKey(store);
    ASSERT_TRUE(readOnly);
    EXPECT_THROW(readOnly->SetIntegers("Update", 1), AbandonError);
    EXPECT_THROW(readOnly->SetStrings("Update", "1"), AbandonError);
    EXPECT_THROW(readOnly->SetStringArrays("Update", {}), AbandonError);
    // The refused writes must not have left a value behind.
    EXPECT_FALSE(store.GetValue(app::KVRegistry::kSettingsPath, "Update"));
    bool created = false;
    // This key is already open, so neither creating nor opening through it is allowed, even for
    // the same path.
    EXPECT_THROW(key->CreateKey(RegistryRoot::CurrentUser, kPath, created), AbandonError);
    EXPECT_THROW(key->OpenKey(RegistryRoot::CurrentUser, kPath, true), AbandonError);
    RegistryKey closed(store);
    EXPECT_THROW(closed.Handle(), AbandonError);
    EXPECT_THROW(closed.Integers("Update"), AbandonError);
}

TEST_F(RegistryKeyTest, WriteFailuresReachTheCaller) {
    auto key = Settings();
    ASSERT_TRUE(key->SetIntegers("Update", 1));
    // The folder's place is taken by a regular file (root may write anywhere else).
    std::filesystem::rename(folder / "KVLink", folder / "moved");
    // The temporary stream is closed at the end of this statement, so the file is in place before
    // the writes below. The store needs a folder of that name and cannot save.
    std::ofstream(folder / "KVLink") << "not a folder";
    // Writes 0 over the stored 1, so the call has a real change to save.
    EXPECT_FALSE(key->SetIntegers("Update", 0));
    EXPECT_FALSE(key->SetStrings("Text", "x"));
    EXPECT_FALSE(key->SetStringArrays("List", {"x"}));
    // Creating the settings key fails the same way, by answering no key instead of throwing.
    EXPECT_FALSE(app::KVRegistry::CreateSettingsKey(store));
}
