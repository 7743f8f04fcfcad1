/*
 * Checks the product table from three sides: which rows a vendor list admits, how a row is found
 * by index, file extension or identification bytes, and what a row writes when it registers its
 * file type. Lookups are mostly compared by address against ByIndex, whose positions start at 1.
 * Tests that only read share one constant table, while those that need other vendors or extra rows
 * build their own. The association tests write to a registry store and a data folder beneath a
 * temporary folder, then read both back.
 */
#include "app/core/base/bytes/KVBuffer.h"
#include "app/core/base/debug/KVDebug.h"
#include "app/core/link/KVProductList.h"
#include "app/core/settings/RegistryKey.h"
#include "app/core/startup/Startup.h"
#include "platform/RegistryStore.h"
#include "testkit/files/TempFolder.h"
#include "testkit/link/LinkHarness.h"
#include "testkit/ui/RecordingUi.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>

using namespace app;
using testkit::Bytes;

namespace {

KVBuffer BufferOf(const Bytes& bytes) {
    KVBuffer b;
    for (uint8_t byte : bytes) {
        b.Append(byte);
    }
    return b;
}

// The shipped configuration, whatever this build admits.
const KVProductList& Table() {
    // Built once and kept for the whole run, so a row's address stays the same between calls and
    // the tests can compare pointers. The vendor is fixed here, so the expected rows do not depend
    // on the build's own vendor setting.
    static const KVProductList table(QStringList{QStringLiteral("KV")});
    return table;
}

TEST(ProductList, HoldsTheAdmittedRowsInOrder) {
    struct Row {
        const char* name;
        const char* cls;
        int major, minor;
        const char* extension;
        const char* description;
        bool associations;
    };
    const Row rows[] = {
        {"KVLight", "KVLink.KVLightControl", 1, 1, "kvlight", "KVLight File", true},
        {"KVLight", "KVLink.KVLightControl", 1, 2, "kvlight", "KVLight File", false},
        {"KVRelay", "KVLink.KVRelayControl", 2, 1, "relay", "Relay Settings File", true},
        {"KVRelay", "KVLink.KVRelayControl", 3, 1, "relay", "Relay Settings File", true},
        {"CorEEPROM", "KVLink.EEPROMEditorControl", 255, 1, "cor_eeprom", "EEPROM Editor File", false},
    };
    ASSERT_EQ(Table().Size(), 5); // the other vendor's row is not admitted
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i + 1);
        // Positions run from 1, so rows[0] is compared with ByIndex(1).
        const KVProductProfile& p = Table().ByIndex(i + 1);
        EXPECT_EQ(p.Name(), rows[i].name);
        EXPECT_EQ(p.Class(), rows[i].cls);
        EXPECT_EQ(p.deviceMajorID(), rows[i].major);
        EXPECT_EQ(p.deviceMinorID(), rows[i].minor);
        EXPECT_EQ(p.fileExtension(), rows[i].extension);
        EXPECT_EQ(p.fileDescription(), rows[i].description);
        EXPECT_EQ(p.registerAssociations(), rows[i].associations);
    }
    // The positions just outside 1 to 5 raise an error instead of answering a row.
    EXPECT_THROW(Table().ByIndex(0), AbandonError);
    EXPECT_THROW(Table().ByIndex(6), AbandonError);
}

TEST(ProductList, OnlyTheKVVendorIsAdmitted) {
    KVProductList list(QStringList{QStringLiteral("KV")});
    list.AddProduct("kv", "X", "C", 9, 9, "x", "X File", false); // case-sensitive prefix
    list.AddProduct("NQ", "Y", "C", 9, 8, "y", "Y File", false);
    list.AddProduct("KV", "Z", "C", 9, 7, "z", "Z File", false);
    // Five rows are there from construction, and of the three additions only the exact "KV" gets
    // in: 5 + 1 = 6. Refused rows are dropped without an error.
    ASSERT_EQ(list.Size(), 6);
    EXPECT_EQ(list.ByIndex(6).Name(), "Z");
}

TEST(ProductList, AdmittingTheTresselVendorAddsItsRow) {
    const KVProductList list(QStringList{QStringLiteral("KV"), QStringLiteral("NQ")});
    ASSERT_EQ(list.Size(), 6);
    // The extra vendor's row comes after the five others, so their positions stay as they were.
    const KVProductProfile& tressel = list.ByIndex(6);
    EXPECT_EQ(tressel.Name(), "Tressel");
    EXPECT_EQ(tressel.Class(), "KVLink.TresselControl");
    EXPECT_EQ(tressel.fileDescription(), "Tressel File");
    EXPECT_TRUE(tressel.registerAssociations());
    // Comparing addresses shows that the lookup answers the list's own row and not an equal copy.
    EXPECT_EQ(list.ByExtension("tressel"), &tressel);
    std::optional<Version> type;
    std::optional<Version> firmware;
    // The fifth byte is the sum of the first four: 100 + 1 + 0 + 0 = 101.
    EXPECT_EQ(list.ByIdentificationBuffer(BufferOf({100, 1, 0, 0, 101}), type, firmware), &tressel);
    // The build's own table follows its setting.
    EXPECT_EQ(KVProducts::ProductList().Size(), KVProductList::BuildVendors().contains("NQ") ? 6 : 5);
}

TEST(ProductList, ByExtensionIgnoresCaseAndKnowsOnlyAdmittedRows) {
    const struct {
        const char* extension;
        int row; // 0: none
    } cases[] = {{"kvlight", 1}, {"KVLIGHT", 1}, {"Relay", 3}, {"cor_eeprom", 5},
                 {"Tressel", 0}, {"tressel", 0}, {"", 0},      {".kvlight", 0}};
    // Where rows share an extension the first one wins: "kvlight" fits rows 1 and 2 and answers 1,
    // "Relay" fits rows 3 and 4 and answers 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        const KVProductProfile* p = Table().ByExtension(c.extension);
        // Row 0 has to be turned into a null pointer here, because ByIndex(0) throws.
        EXPECT_EQ(p, c.row == 0 ? nullptr : &Table().ByIndex(c.row));
    }
}

TEST(ProductList, IdentificationPicksTheRowOfTheDeviceType) {
    // A payload holds device major, device minor, firmware major, firmware minor and a checksum,
    // which is the low byte of the sum of those four. For row 5 that is 255 + 1 + 1 + 2 = 259,
    // less 256, so 3; in the last case 255 + 255 + 1 + 0 = 511 leaves 255. Both unknown types
    // carry a correct checksum, so they fail on the lookup alone.
    const struct {
        Bytes payload;
        int row; // 0: none
    } cases[] = {
        {{1, 2, 3, 4, 10}, 2},    {{1, 1, 0, 7, 9}, 1},          {{2, 1, 5, 0, 8}, 3}, {{3, 1, 0, 0, 4}, 4},
        {{255, 1, 1, 2, 3}, 5},   {{1, 2, 3, 4, 10, 99, 98}, 2}, // extra bytes ignored
        {{100, 1, 0, 0, 101}, 0}, {{255, 255, 1, 0, 255}, 0},    // unknown device types
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.payload));
        std::optional<Version> type;
        std::optional<Version> firmware;
        type.emplace().Initialize(7, 7); // overwritten even when nothing matches
        const KVProductProfile* p = Table().ByIdentificationBuffer(BufferOf(c.payload), type, firmware);
        if (c.row == 0) {
            EXPECT_EQ(p, nullptr);
            EXPECT_FALSE(type.has_value());
            EXPECT_FALSE(firmware.has_value());
            continue;
        }
        // The match is asserted before the versions are read, as an unmatched payload leaves both
        // optionals empty.
        ASSERT_EQ(p, &Table().ByIndex(c.row));
        ASSERT_TRUE(type && firmware);
        EXPECT_EQ(type->Major(), c.payload[0]);
        EXPECT_EQ(type->Minor(), c.payload[1]);
        EXPECT_EQ(firmware->Major(), c.payload[2]);
        EXPECT_EQ(firmware->Minor(), c.payload[3]);
    }
}

TEST(ProductList, BadOrShortIdentificationIsReportedOnceAndAnswersNoProduct) {
    testkit::LinkHarness h; // debug mode, recording boxes
    std::optional<Version> type;
    // A recognisable value, to tell "left alone" from "cleared": a bad checksum must not touch the
    // outputs, whereas a valid payload of an unknown type empties them.
    type.emplace().Initialize(7, 8);
    std::optional<Version> firmware;

    // 1 + 2 + 3 + 4 = 10, so 11 is off by one. The device type itself is a known one, which leaves
    // the checksum as the only reason for the null answer.
    EXPECT_EQ(Table().ByIdentificationBuffer(BufferOf({1, 2, 3, 4, 11}), type, firmware), nullptr);
    EXPECT_TRUE(h.Logged("Bad product checksum 11 (device 1,2 version 3.4)"));
    ASSERT_EQ(h.ui.boxes.size(), 1u);
    EXPECT_EQ(h.ui.boxes[0].text, "Assertion failed.");
    ASSERT_TRUE(type.has_value()); // left as it was
    EXPECT_EQ(type->Major(), 7);
    EXPECT_FALSE(firmware.has_value());

    // A payload cut short is logged only: no assertion box for a product's reply.
    bool shown = false;
    EXPECT_EQ(Table().ByIdentificationBuffer(BufferOf({1, 2, 3}), type, firmware, &shown), nullptr);
    EXPECT_TRUE(h.Logged("Short product identification (length 3)"));
    // The short payload must leave the flag unset, or it would use up the one box meant for a
    // later checksum fault.
    EXPECT_FALSE(shown);
    EXPECT_EQ(h.ui.boxes.size(), 1u);
    // The first checksum fault with this flag shows a box and sets the flag, which takes the count
    // from 1 to 2. The earlier call passed no flag and so did not count against it.
    EXPECT_EQ(Table().ByIdentificationBuffer(BufferOf({1, 2, 3, 4, 0}), type, firmware, &shown), nullptr);
    EXPECT_TRUE(shown);
    EXPECT_EQ(Table().ByIdentificationBuffer(BufferOf({1, 2, 3, 4, 1}), type, firmware, &shown), nullptr);
    EXPECT_EQ(h.ui.boxes.size(), 2u); // the second fault with the flag set shows no box
    EXPECT_TRUE(h.Logged("Bad product checksum 0 (device 1,2 version 3.4)"));
}

} // namespace

namespace {

// The empty value name reads the key's default value. A key that cannot be opened gives a marker
// text, which keeps it apart from a key that exists with an empty default.
QString DefaultValue(platform::IRegistry& registry, const QString& path) {
    RegistryKey key(registry);
    if (!key.OpenKey(RegistryRoot::CurrentUser, path, true)) {
        return "<missing>";
    }
    return key.Strings(QString());
}

// An unreadable file gives a marker text, so a later content check fails and can print what was
// found.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class Associations : public testing::Test {
protected:
    // Every row is asked, including those that do not register; the row itself decides from its
    // registerAssociations flag.
    void RegisterAll() {
        for (int i = 1; i <= Table().Size(); ++i) {
            Table().ByIndex(i).RegisterFileAssociations(store, launcher, dataHome);
        }
    }
    // The folder must stay the first member: the store and the data path are initialised from it,
    // and it is destroyed after them.
    testkit::TempFolder dir{"kvassociations"};
    platform::RegistryStore store{dir.File("config/KVLink/registry")};
    QString dataHome = QString::fromStdString(dir.File("data"));
    // The space in the path makes the quoting in the command lines matter.
    QString launcher = "/opt/kv link/KVLink";
};

TEST_F(Associations, WriteTheClassesKeysAndTheDesktopEntriesOfRegisteringRows) {
    RegisterAll();
    const struct {
        const char* key;
        const char* value;
    } expected[] = {
        {"Software\\Classes\\.kvlight", "KVLink.KVLight"},
        {"Software\\Classes\\KVLink.KVLight", "KVLight File"},
        {"Software\\Classes\\KVLink.KVLight\\shell\\open\\command", "\"/opt/kv link/KVLink\" \"%1\""},
        {"Software\\Classes\\.relay", "KVLink.KVRelay"},
        {"Software\\Classes\\KVLink.KVRelay", "Relay Settings File"},
        {"Software\\Classes\\KVLink.KVRelay\\shell\\open\\command", "\"/opt/kv link/KVLink\" \"%1\""},
        {"Software\\Classes\\.cor_eeprom", "<missing>"},
        {"Software\\Classes\\KVLink.CorEEPROM", "<missing>"},
        {"Software\\Classes\\.Tressel", "<missing>"},
    };
    // The keys form a chain: the extension's key names a class made from "KVLink." and the row's
    // name, and that class holds the description and the open command. Rows that do not register
    // must leave no key at all.
    for (const auto& e : expected) {
        SCOPED_TRACE(e.key);
        EXPECT_EQ(DefaultValue(store, e.key), e.value);
    }
    const QByteArray entry = FileBytes(dataHome + "/applications/KVLink.KVLight.desktop");
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/kv link/KVLink\" %f\n")) << entry.constData();
    EXPECT_TRUE(entry.contains("\nMimeType=application/x-kvlink-kvlight;\n"));
    const QByteArray mime = FileBytes(dataHome + "/mime/packages/KVLink.KVRelay.xml");
    // The MIME type comes from the row's name in lower case, the file pattern from its extension;
    // KVRelay with "relay" shows the difference.
    EXPECT_TRUE(mime.contains("<mime-type type=\"application/x-kvlink-kvrelay\">"));
    EXPECT_TRUE(mime.contains("<glob pattern=\"*.relay\"/>"));
    // Rows 1, 3 and 4 register, but 3 and 4 share the name KVRelay and therefore one file, which
    // leaves two.
    EXPECT_EQ(QDir(dataHome + "/applications").entryList(QDir::Files).size(), 2);

    // Registering again writes the same values: nothing changes.
    const QByteArray registryBefore = FileBytes(QString::fromStdString(store.File().string()));
    RegisterAll();
    EXPECT_EQ(FileBytes(QString::fromStdString(store.File().string())), registryBefore);
    EXPECT_EQ(FileBytes(dataHome + "/applications/KVLink.KVLight.desktop"), entry);
}

TEST_F(Associations, ExecLineKeepsUnusualLauncherPathsIntact) {
    // Exec values are escaped twice. Quoting puts a backslash before a quote, dollar or backslash,
    // then the entry's string rules double each backslash: a quote ends up behind two backslashes,
    // and a single backslash becomes four. A percent sign is doubled so that it is not read as a
    // field code.
    launcher = "/opt/a\"b$c\\d%e/KVLink";
    Table().ByIndex(1).RegisterFileAssociations(store, launcher, dataHome);
    const QByteArray entry = FileBytes(dataHome + "/applications/KVLink.KVLight.desktop");
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/a\\\\\"b\\\\$c\\\\\\\\d%%e/KVLink\" %f\n"))
        << entry.constData();
    // A line break would split the entry: the desktop side is left out.
    testkit::TempFolder other{"kvassociations-other"};
    // A fresh folder is needed, because the first registration has already written files to
    // dataHome.
    const QString otherHome = QString::fromStdString(other.Path());
    Table().ByIndex(1).RegisterFileAssociations(store, "/opt/a\nExec=x/KVLink", otherHome);
    EXPECT_TRUE(QDir(otherHome).isEmpty());
}

// A regular file stands where the store needs a folder, so its registry cannot be written. The
// call must return without throwing and write no desktop files; since the fixture never creates
// dataHome, its absence proves that.
TEST_F(Associations, AStoreThatCannotBeWrittenStopsTheRowQuietly) {
    QFile blocker(QString::fromStdString(dir.File("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    platform::RegistryStore unwritable(dir.File("blocked/registry"));
    Table().ByIndex(1).RegisterFileAssociations(unwritable, launcher, dataHome);
    EXPECT_FALSE(QDir(dataHome).exists());
}

} // namespace
