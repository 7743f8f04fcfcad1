/*
 * Turns a release manifest into a flat list of files, each with its local folder, name, hash and
 * download URL. ParseManifest hashes the whole stream and compares the digest before it parses any
 * XML, checks the root and the program code, and then lets ManifestWalker descend the tree. The
 * walker passes the local folder and the remote URL down separately, since they can differ at each
 * level, and adds entries to the result it shares with ParseManifest. The first failure stores its
 * text in that result and ends the whole walk. The name checks are also used when a pending
 * install is read back.
 */
#include "patcher/install/Manifest.h"

#include "patcher/download/DownloadRequest.h"
#include "patcher/download/UpdateUrl.h"
#include "patcher/security/Sha512.h"
#include "patcher/system/Properties.h"

#include <cctype>
#include <charconv>
#include <istream>
#include <optional>
#include <set>
#include <tinyxml2.h>

namespace Mirava::Patcher {

namespace {

constexpr size_t kMaxNameBytes = 255;
// Deeper trees are no real installation; refusing them keeps paths and recursion bounded.
constexpr int kMaxNesting = 32;

constexpr const char* kBadData = "Bad patch data.";
constexpr const char* kBadDirectory = "Bad patch data (directory).";
constexpr const char* kBadGroup = "Bad patch data (group).";
constexpr const char* kBadFile = "Bad patch data (file).";
constexpr const char* kBadRestriction = "Bad patch data (restriction).";

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // The casts matter: tolower is undefined for negative values, which a plain char above 0x7f
    // can be.
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// One walker serves one manifest: the path sets and the byte count grow over the whole recursion,
// so clashes and excess are noticed across branches. Entries found before a failure stay in the
// result, so the list may be used only when ok is true.
class ManifestWalker {
public:
    ManifestWalker(const Properties& properties, ManifestResult& result)
        : properties_(properties), result_(result) {}

    // Adds everything below `element` to the result; false means the error is set. A Directory
    // named bin with RemoteName b1 that holds a File named app gives dir "bin", name "app" and a
    // URL joined from the base, Download, b1 and app.bz2. Directory and Group levels both count
    // towards the nesting limit.
    bool Walk(const std::string& localDir, const tinyxml2::XMLElement& element, const std::string& remoteUrl,
              int depth) {
        for (auto* child = element.FirstChildElement("Directory"); child != nullptr;
             child = child->NextSiblingElement("Directory")) {
            const char* name = child->Attribute("Name");
            const char* remote = child->Attribute("RemoteName");
            // Names are checked before restrictions, so a bad name fails the manifest even on an
            // element that would be left out. localDir is also empty inside a top-level Group, so
            // the reserved name is caught there too.
            if (name == nullptr || IsBadName(name) || (remote != nullptr && IsBadName(remote)) ||
                depth >= kMaxNesting || (localDir.empty() && IsReservedTopName(name)))
                return Fail(kBadDirectory);
            std::string path = Join(localDir, name);
            // A Group adds no local folder, so one walked earlier may already have put a file at
            // this path. A repeated Directory is no clash: the contents of both are merged.
            if (files_.count(path) > 0)
                return Fail(kBadDirectory);
            if (!Allowed(*child)) {
                // Allowed is false in two cases: with no error set the element and all below it
                // are skipped, with one set the walk ends.
                if (!result_.error.empty())
                    return false;
                continue;
            }
            directories_.insert(path);
            if (!Walk(path, *child, JoinUrl(remoteUrl, remote != nullptr ? remote : name), depth + 1))
                return false;
        }
        for (auto* child = element.FirstChildElement("Group"); child != nullptr;
             child = child->NextSiblingElement("Group")) {
            const char* remote = child->Attribute("RemoteName");
            if ((remote != nullptr && IsBadName(remote)) || depth >= kMaxNesting)
                return Fail(kBadGroup);
            if (!Allowed(*child)) {
                if (!result_.error.empty())
                    return false;
                continue;
            }
            if (!Walk(localDir, *child, remote != nullptr ? JoinUrl(remoteUrl, remote) : remoteUrl,
                      depth + 1))
                return false;
        }
        for (auto* child = element.FirstChildElement("File"); child != nullptr;
             child = child->NextSiblingElement("File")) {
            const char* name = child->Attribute("Name");
            const char* hash = child->Attribute("Hash");
            const char* remote = child->Attribute("RemoteName");
            if (name == nullptr || hash == nullptr || IsBadName(name) ||
                (remote != nullptr && IsBadName(remote)) || (localDir.empty() && IsReservedTopName(name)))
                return Fail(kBadFile);
            if (!Allowed(*child)) {
                if (!result_.error.empty())
                    return false;
                continue;
            }
            FileEntry entry;
            entry.dir = localDir;
            entry.name = name;
            entry.hash = hash;
            const char* chmod = child->Attribute("Chmod");
            entry.chmod = chmod != nullptr ? chmod : "";
            if (const char* size = child->Attribute("Size")) {
                // A missing Size leaves the field unset, while one that cannot be parsed fails the
                // manifest instead of passing as unknown.
                entry.size = ParseSize(size);
                if (!entry.size)
                    return Fail(kBadFile);
            }
            const char* url = child->Attribute("Url");
            // A given Url is taken as it stands and overrides RemoteName and the remote folders
            // above. Otherwise the local name is the fallback, with ".bz2" added either way.
            entry.url = url != nullptr
                            ? url
                            : JoinUrl(remoteUrl, std::string(remote != nullptr ? remote : name) + ".bz2");
            // One installed path, one entry: a second would race the first into place.
            std::string path = entry.RelativePath();
            if (!files_.insert(path).second || directories_.count(path) > 0)
                return Fail(kBadFile);
            // The path is counted as well because files_ keeps its own copy. The check comes
            // before the entry is added, so with 10000 files in the list the next one is refused.
            entryBytes_ += sizeof entry + entry.dir.size() + entry.name.size() + entry.hash.size() +
                           entry.url.size() + entry.chmod.size() + path.size();
            if (result_.files.size() >= kMaxManifestFiles || entryBytes_ > kMaxManifestEntryBytes)
                return Fail(kBadData);
            result_.files.push_back(std::move(entry));
        }
        return true;
    }

    bool Fail(const char* text) {
        result_.error = text;
        return false;
    }

private:
    // Decimal digits only, no larger than any download may be.
    static std::optional<uint64_t> ParseSize(std::string_view text) {
        uint64_t value = 0;
        // For an unsigned value from_chars takes no sign or leading space, and it reports overflow
        // in ec. "12a" parses as 12 but stops at the letter, so comparing the end pointer is what
        // refuses it.
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
            value > DownloadRequest::kDefaultMaxBytes)
            return std::nullopt;
        return value;
    }

    static std::string Join(const std::string& dir, const char* name) {
        return dir.empty() ? name : dir + "/" + name;
    }

    // False when the element is refused or its restrictions are malformed (then error is set).
    bool Allowed(const tinyxml2::XMLElement& element) {
        switch (CheckRestrictions(properties_, element)) {
        case RestrictionResult::Allowed:
            return true;
        case RestrictionResult::Refused:
            return false;
        case RestrictionResult::Malformed:
            Fail(kBadRestriction);
            return false;
        }
        return false;
    }

    const Properties& properties_;
    ManifestResult& result_;
    std::set<std::string> files_;
    std::set<std::string> directories_;
    size_t entryBytes_ = 0;
};

} // namespace

// Case is ignored because some file systems do so too: there "software updates" would be the same
// folder.
bool IsReservedTopName(std::string_view name) {
    return EqualsIgnoringCase(name, kSoftwareUpdatesFolder);
}

bool IsBadName(std::string_view text) {
    if (text.empty() || text == "." || text.size() > kMaxNameBytes)
        return true;
    // Two dots in a row are refused anywhere, so "a..b" is bad as well, while ".config" passes.
    if (text.find("..") != std::string_view::npos || text.find_first_of("*?\\/:") != std::string_view::npos)
        return true;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, so UTF-8 names are accepted; without the cast they could be
        // negative and look like control characters.
        if (byte < 0x20 || byte == 0x7f)
            return true;
    }
    return std::isspace(static_cast<unsigned char>(text.front())) != 0 ||
           std::isspace(static_cast<unsigned char>(text.back())) != 0;
}

ManifestResult ParseManifest(std::istream& stream, std::string_view productName,
                             std::string_view expectedHash, std::string_view baseUrl,
                             const Properties& properties) {
    ManifestResult result;
    Sha512Digest digest;
    if (!Sha512OfStream(stream, digest)) {
        result.error = "Unable to compute patch versioning hash.";
        return result;
    }
    result.versionHash = Sha512Hex(digest);
    if (result.versionHash != expectedHash) {
        result.error = kBadData;
        return result;
    }

    // Hashing has read the stream to its end, so its state is cleared and it is rewound for the
    // second reading.
    stream.clear();
    stream.seekg(0, std::ios::beg);
    std::string text;
    char piece[16384];
    // The loop may go one piece past the limit, so that an oversized manifest is seen by its
    // length and not parsed cut short. One of exactly 64 MiB still passes.
    while (stream.good() && text.size() <= kMaxManifestBytes) {
        stream.read(piece, sizeof piece);
        text.append(piece, static_cast<size_t>(stream.gcount()));
    }
    stream.clear();
    tinyxml2::XMLDocument document;
    const tinyxml2::XMLElement* patch = nullptr;
    if (text.size() <= kMaxManifestBytes && document.Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS)
        patch = document.RootElement();
    if (patch == nullptr || std::string_view(patch->Name()) != "Patch") {
        result.error = kBadData;
        return result;
    }
    const char* programCode = patch->Attribute("ProgramCode");
    if (programCode == nullptr || productName != programCode) {
        result.error = "Bad program code.";
        return result;
    }

    ManifestWalker walker(properties, result);
    result.ok = walker.Walk("", *patch, JoinUrl(baseUrl, "Download"), 0);
    return result;
}

bool ReadChangeLog(std::istream& stream, std::string& text) {
    stream.clear();
    stream.seekg(0, std::ios::beg);
    std::string collected;
    char piece[1024];
    while (stream.good()) {
        stream.read(piece, sizeof piece);
        collected.append(piece, static_cast<size_t>(stream.gcount()));
    }
    // The loop also ends when the rewind or a read fails without reaching the end, so eof is
    // required. `text` is assigned only on success; an empty log is a success.
    if (!stream.eof() || stream.bad())
        return false;
    text = std::move(collected);
    return true;
}

} // namespace Mirava::Patcher
