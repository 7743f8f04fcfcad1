/*
 * Exercises the manifest parser from raw XML text to the resulting file list, together with the
 * URL joining, name checks and change-log reading around it. Parse wraps a body in a Patch
 * element, hashes exactly that text and hands both to ParseManifest, so a refusal there comes from
 * the body and not from a hash mismatch. Document-level failures call ParseManifest directly,
 * because there the hash and the root element are what varies. The tests share constants but no
 * mutable state, so their order does not matter.
 */
#include "patcher/install/Manifest.h"
#include "patcher/download/UpdateUrl.h"
#include "patcher/system/Properties.h"
#include "testkit/updatetree/Bzip2.h"

#include <gtest/gtest.h>
#include <optional>
#include <sstream>

using namespace Mirava::Patcher;

namespace {

const std::string kBase = "http://127.0.0.1:8080/KVUpdate/KVLnk3";
// 128 characters is the length of a SHA-512 digest in hex (64 bytes, two digits each), so this is
// well formed as an entry's hash and also serves DocumentFailures as a digest that does not match.
const std::string kHash(128, 'a');

// The expected program code stays KVLink whatever the document says. Platform=Linux is the one
// property that Restrict elements in a body can match. The hash has to be taken from the finished
// string: a byte added afterwards would turn each result into the general hash failure.
ManifestResult Parse(const std::string& body, const std::string& programCode = "KVLink") {
    std::string xml = "<Patch ProgramCode=\"" + programCode + "\">" + body + "</Patch>";
    Properties properties;
    properties.Add("Platform", "Linux");
    std::istringstream stream(xml);
    return ParseManifest(stream, "KVLink", testkit::Sha512HexOf(xml), kBase, properties);
}

// Both arguments go into the XML as raw text without escaping, so a name holding a quote or an
// ampersand would break the document instead of testing the name.
std::string File(const std::string& name, const std::string& extra = "") {
    return "<File Name=\"" + name + "\" Hash=\"" + kHash + "\" " + extra + "/>";
}

// The name is one path segment: a slash inside it becomes %2F, while the base is copied unchanged
// and gets a slash only if it does not end in one. Multi-byte UTF-8 is escaped byte by byte with
// upper-case digits, so C3 A9 becomes %C3%A9.
TEST(UpdateUrl, JoinsAndEscapesEveryByteButLettersAndDigits) {
    EXPECT_EQ(JoinUrl("http://h/base", "Change Log.txt.bz2"), "http://h/base/Change%20Log%2Etxt%2Ebz2");
    EXPECT_EQ(JoinUrl("http://h/base/", "Installation.xml.bz2"), "http://h/base/Installation%2Exml%2Ebz2");
    EXPECT_EQ(JoinUrl("", "a-b_c~"), "/a%2Db%5Fc%7E");
    EXPECT_EQ(JoinUrl("http://h", "\xC3\xA9/"), "http://h/%C3%A9%2F");
    EXPECT_TRUE(IsAllowedUrl("HTTPS://h/x"));
    EXPECT_FALSE(IsAllowedUrl("file:///etc/passwd"));
    EXPECT_FALSE(IsAllowedUrl("ftp://h/x"));
}

// Covers what makes a name unusable in any position: empty, two dots in a row, blanks at either
// end, separators, wildcards and control characters. The limit counts bytes: 255 pass and 256 do
// not.
TEST(Manifest, BadNames) {
    for (const char* bad :
         {"", ".", "..", "a..b", " a", "a ", "a\t", "a/b", "a\\b", "a:b", "a*", "a?", "a\nb", "\x7f"})
        EXPECT_TRUE(IsBadName(bad)) << '"' << bad << '"';
    EXPECT_TRUE(IsBadName(std::string(256, 'n')));
    // Software Updates passes here because its reservation depends on where it stands in the tree,
    // which a check of the bare name cannot see.
    for (const char* good : {"a", "x.dat", ".hidden", "a b", "Software Updates", "\xC3\xA9t\xC3\xA9"})
        EXPECT_FALSE(IsBadName(good)) << '"' << good << '"';
    EXPECT_FALSE(IsBadName(std::string(255, 'n')));
}

// Local path and URL are built side by side. A Directory adds to both, a Group adds to the URL
// alone and only when it has a RemoteName, and a File's Url replaces the whole built address. So
// g.txt stays at the top locally but is fetched from g%201/G%2Etxt%2Ebz2, the .bz2 ending being
// added before escaping.
TEST(Manifest, EntriesCarryLocalPathsAndServerUrls) {
    ManifestResult result = Parse(File("top.bin", "Chmod=\"755\"") + "<Group>" + File("grouped.txt") +
                                  "</Group>"
                                  "<Group RemoteName=\"g 1\">" +
                                  File("g.txt", "RemoteName=\"G.txt\"") +
                                  "</Group>"
                                  "<Directory Name=\"Data\" RemoteName=\"data\">" +
                                  File("x.dat") + "  <Directory Name=\"Sub\">" +
                                  File("y", "Url=\"http://elsewhere/y.bz2\"") + "  </Directory></Directory>");
    ASSERT_TRUE(result.ok) << result.error;
    struct Expected {
        const char* relative;
        const char* url;
    };
    // Per level: directories first, then groups, then files.
    const Expected expected[] = {
        {"Data/Sub/y", "http://elsewhere/y.bz2"},         {"Data/x.dat", "/Download/data/x%2Edat%2Ebz2"},
        {"grouped.txt", "/Download/grouped%2Etxt%2Ebz2"}, {"g.txt", "/Download/g%201/G%2Etxt%2Ebz2"},
        {"top.bin", "/Download/top%2Ebin%2Ebz2"},
    };
    // Must be fatal: the loop and the fixed indexes 4 and 0 further down rely on exactly five
    // entries.
    ASSERT_EQ(result.files.size(), std::size(expected));
    for (size_t i = 0; i < result.files.size(); ++i) {
        std::string url = expected[i].url;
        // A leading slash marks an address below kBase; the entry with its own Url is compared as
        // written.
        if (url[0] == '/')
            url = kBase + url;
        EXPECT_EQ(result.files[i].RelativePath(), expected[i].relative);
        EXPECT_EQ(result.files[i].url, url) << expected[i].relative;
        EXPECT_EQ(result.files[i].hash, kHash);
    }
    EXPECT_EQ(result.files[4].chmod, "755");
    EXPECT_EQ(result.files[0].InstalledPath("/opt/kv"), "/opt/kv/Data/Sub/y");
    // Downloads mirror the installed tree under Software Updates/Download, which is why a manifest
    // may not list that first folder name at the top level.
    EXPECT_EQ(result.files[0].DownloadPath("/opt/kv"), "/opt/kv/Software Updates/Download/Data/Sub/y");
}

// A restriction that does not match leaves its element out without an error. It takes the whole
// subtree along: w.exe and never carry no Restrict themselves, yet vanish with their parents.
TEST(Manifest, RestrictionsDecideWhatTakesPart) {
    ManifestResult result =
        Parse("<Directory Name=\"Win\"><Restrict Class=\"Platform\" Allow=\"Windows\"/>" + File("w.exe") +
              "</Directory>"
              "<Group><Restrict Class=\"Platform\" Deny=\"Linux\"/>" +
              File("never") +
              "</Group>"
              "<File Name=\"linux.so\" Hash=\"" +
              kHash + "\"><Restrict Class=\"Platform\" Allow=\"Linux\"/></File>");
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.files.size(), 1u);
    EXPECT_EQ(result.files[0].name, "linux.so");
}

TEST(Manifest, Failures) {
    struct Case {
        std::string body;
        const char* error;
    };
    // Built from the inside out, 40 levels with valid names, so the nesting depth is the sole
    // reason to refuse it.
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep = "<Directory Name=\"d\">" + deep + "</Directory>";
    // The error names the kind of element at fault, and a bad Restrict is reported as such even
    // inside a Directory or File. Local names must be unique across kinds: folder a and file a
    // collide, and the file gets the blame. The reserved name is matched without regard to case. A
    // RemoteName that is present but empty is refused, unlike one that is absent.
    const Case cases[] = {
        {File(" a"), "Bad patch data (file)."},
        {File("a..b"), "Bad patch data (file)."},
        {File("a/b"), "Bad patch data (file)."},
        {File(""), "Bad patch data (file)."},
        {File("a", "RemoteName=\"../a\""), "Bad patch data (file)."},
        {"<File Name=\"a\"/>", "Bad patch data (file)."},
        {File("a") + File("a"), "Bad patch data (file)."},
        {"<Directory Name=\"a\">" + File("b") + "</Directory>" + File("a"), "Bad patch data (file)."},
        {File("Software Updates"), "Bad patch data (file)."},
        {"<Directory RemoteName=\"x\"/>", "Bad patch data (directory)."},
        {"<Directory Name=\"..\"/>", "Bad patch data (directory)."},
        {"<Directory Name=\"software updates\"/>", "Bad patch data (directory)."},
        {"<Directory Name=\"a\" RemoteName=\"\"/>", "Bad patch data (directory)."},
        {deep, "Bad patch data (directory)."},
        {"<Group RemoteName=\"a:b\"/>", "Bad patch data (group)."},
        {"<Directory Name=\"a\"><Restrict Allow=\"Linux\"/></Directory>", "Bad patch data (restriction)."},
        {"<File Name=\"a\" Hash=\"" + kHash + "\"><Restrict Deny=\"x\"/></File>",
         "Bad patch data (restriction)."},
    };
    for (const auto& c : cases) {
        ManifestResult result = Parse(c.body);
        EXPECT_FALSE(result.ok) << c.body;
        EXPECT_EQ(result.error, c.error) << c.body;
    }
    // Nested deeper is fine where the reserved name is not at the top.
    EXPECT_TRUE(Parse("<Directory Name=\"Data\"><Directory Name=\"Software Updates\"/></Directory>").ok);
}

// The first case is a valid document that fails on its hash alone; the others have the right hash,
// so they reach the XML and program-code checks. A missing ProgramCode counts as a wrong one.
TEST(Manifest, DocumentFailures) {
    Properties properties;
    struct Case {
        std::string xml;
        bool rightHash;
        const char* error;
    };
    const Case cases[] = {
        {"<Patch ProgramCode=\"KVLink\"/>", false, "Bad patch data."},
        {"not xml", true, "Bad patch data."},
        {"<Other ProgramCode=\"KVLink\"/>", true, "Bad patch data."},
        {"<Patch ProgramCode=\"Other\"/>", true, "Bad program code."},
        {"<Patch/>", true, "Bad program code."},
    };
    for (const auto& c : cases) {
        std::istringstream stream(c.xml);
        std::string expected = c.rightHash ? testkit::Sha512HexOf(c.xml) : kHash;
        ManifestResult result = ParseManifest(stream, "KVLink", expected, kBase, properties);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error) << c.xml;
        // The hash of the received bytes is reported even on failure, and it is the computed
        // value, not the expected one.
        EXPECT_EQ(result.versionHash, testkit::Sha512HexOf(c.xml));
    }
    // A manifest without entries is valid and yields an empty list.
    std::string empty = "<Patch ProgramCode=\"KVLink\"/>";
    std::istringstream stream(empty);
    ManifestResult result = ParseManifest(stream, "KVLink", testkit::Sha512HexOf(empty), kBase, properties);
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.files.empty());
}

TEST(ChangeLog, IsKeptByteForByte) {
    // The length of 20 keeps the embedded zero byte and the text after it; without it the string
    // would end after 16 bytes.
    std::string text("line 1\r\nline 2 \xE9\0end", 20);
    text += std::string(3000, 'z');
    std::istringstream stream(text);
    // Starting at offset 10 shows that reading begins at the start of the stream, wherever the
    // caller left it.
    stream.seekg(10);
    std::string read;
    ASSERT_TRUE(ReadChangeLog(stream, read));
    EXPECT_EQ(read, text);
}

} // namespace

TEST(Manifest, DeclaredSizesAndBoundsOnWhatASignedManifestMayList) {
    struct SizeCase {
        const char* attribute;
        std::optional<uint64_t> size;
        const char* error;
    };
    // The largest accepted size is 2^32 bytes, inclusive. A missing attribute leaves the size
    // unset, which is not the same as a declared 0. The last case has 23 digits, more than 64 bits
    // can hold, and must fail instead of wrapping to a small number.
    const SizeCase sizes[] = {
        {"", std::nullopt, ""},
        {"Size=\"0\"", 0, ""},
        {"Size=\"1234567\"", 1234567, ""},
        {"Size=\"4294967296\"", uint64_t{4} << 30, ""},
        {"Size=\"4294967297\"", std::nullopt, "Bad patch data (file)."}, // beyond any download's cap
        {"Size=\"\"", std::nullopt, "Bad patch data (file)."},
        {"Size=\"-1\"", std::nullopt, "Bad patch data (file)."},
        {"Size=\"12 \"", std::nullopt, "Bad patch data (file)."},
        {"Size=\"99999999999999999999999\"", std::nullopt, "Bad patch data (file)."},
    };
    for (const SizeCase& c : sizes) {
        ManifestResult result = Parse(File("a.bin", c.attribute));
        EXPECT_EQ(result.error, c.error) << c.attribute;
        if (result.ok) {
            ASSERT_EQ(result.files.size(), 1u);
            EXPECT_EQ(result.files[0].size, c.size) << c.attribute;
        }
    }

    // One file more than the bound is refused as a whole.
    std::string many;
    // The <= makes one file more than the bound. The counter keeps the names distinct, so the
    // duplicate check cannot be what refuses them.
    for (size_t i = 0; i <= kMaxManifestFiles; ++i)
        many += File("f" + std::to_string(i));
    ManifestResult tooMany = Parse(many);
    EXPECT_FALSE(tooMany.ok);
    EXPECT_EQ(tooMany.error, "Bad patch data.");
    EXPECT_TRUE(tooMany.files.size() <= kMaxManifestFiles);

    // Deep folders of long names repeat in every entry's path and URL, so a
    // manifest far below its own cap could still make the entries huge.
    const std::string longName(250, 'd');
    std::string open;
    std::string close;
    for (int depth = 0; depth < 30; ++depth) {
        open += "<Directory Name=\"" + longName + "\">";
        close += "</Directory>";
    }
    std::string files;
    for (int i = 0; i < 5000; ++i)
        files += File(std::string(200, 'n') + std::to_string(i));
    ManifestResult deep = Parse(open + files + close);
    EXPECT_FALSE(deep.ok);
    EXPECT_EQ(deep.error, "Bad patch data.");
}
