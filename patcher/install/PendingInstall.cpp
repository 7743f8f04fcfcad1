/*
 * Writes, reads back and removes the note of an install in progress, with the manifest it belongs
 * to. The manifest is put in place before the note and removed after it, so the note does not
 * appear ahead of its manifest. Formatting and parsing are a pair: the line order, the prefixes
 * and the closing "end" line must change in both together. Paths read back pass the same name
 * checks as those in a manifest, so an altered note cannot name a place that a manifest could not.
 */
#include "patcher/install/PendingInstall.h"

#include "patcher/install/FileSystem.h"
#include "patcher/install/Manifest.h"
#include "patcher/security/Hex.h"
#include "platform/SafeFileWriter.h"

#include <istream>
#include <sstream>

namespace Mirava::Patcher {
namespace {

constexpr const char* kHeader = "KVLink install 1";
// Far above a manifest's worth of lines; a larger note is not ours.
constexpr uint64_t kMaxNoteBytes = 16u << 20;
constexpr size_t kMaxHashLength = 256;

// A digest as the manifest gave it: one word of printable text.
bool IsHash(std::string_view text) {
    if (text.empty() || text.size() > kMaxHashLength)
        return false;
    // Spaces are refused because a space ends the hash in a file line; bytes above 0x7f fail one
    // of the two tests whether char is signed or not.
    for (char c : text)
        if (c <= ' ' || c > '~')
            return false;
    return true;
}

std::string ToHex(const std::string& text) {
    return HexEncode(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Accepts lower-case digits only. After a failure `text` may hold a partly decoded value.
bool FromHex(std::string_view hex, std::string& text) {
    if (hex.size() % 2 != 0)
        return false;
    text.clear();
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = digit(hex[i]);
        int low = digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        // For "6f" this gives 6 * 16 + 15 = 111, the letter o.
        text += static_cast<char>(high * 16 + low);
    }
    return true;
}

// "dir/name" back into its parts, each a name the manifest could have given.
bool SplitPath(const std::string& path, FileEntry& entry) {
    // "a/b/c.txt" becomes dir "a/b" and name "c.txt"; without a slash the whole path is the name.
    const auto slash = path.rfind('/');
    entry.dir = slash == std::string::npos ? "" : path.substr(0, slash);
    entry.name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (IsBadName(entry.name))
        return false;
    if (IsReservedTopName(entry.dir.empty() ? entry.name : entry.dir.substr(0, entry.dir.find('/'))))
        return false;
    std::istringstream parts(entry.dir);
    std::string part;
    while (std::getline(parts, part, '/'))
        if (IsBadName(part))
            return false;
    // getline yields no empty part after a final slash, so "a//b", whose dir is "a/", is caught
    // only here.
    return entry.dir.empty() || entry.dir.back() != '/';
}

} // namespace

std::filesystem::path PendingInstallPath() {
    return std::filesystem::path(kSoftwareUpdatesFolder) / "Install.pending";
}

std::filesystem::path KeptManifestPath() {
    return std::filesystem::path(kSoftwareUpdatesFolder) / "Installation Manifest.xml";
}

bool PendingInstallExists(const std::filesystem::path& root) {
    // symlink_status does not follow links, so a dangling link counts as a note. A status error
    // other than "not found" also counts, which errs towards an unfinished install.
    std::error_code error;
    return std::filesystem::symlink_status(root / PendingInstallPath(), error).type() !=
           std::filesystem::file_type::not_found;
}

bool WritePendingInstall(const std::filesystem::path& root, const PendingInstall& pending,
                         std::string_view manifest) {
    const std::string text = FormatPendingInstall(pending);
    // Written under the install lock, so the fixed temporary names are ours.
    platform::SafeFileOptions options;
    options.temporaryName = "Installation Manifest.xml.tmp";
    if (platform::SafeFileWriter::Replace(root / KeptManifestPath(), manifest, options))
        return false;
    options.temporaryName = "Install.pending.tmp";
    return !platform::SafeFileWriter::Replace(root / PendingInstallPath(), text, options);
}

std::string FormatPendingInstall(const PendingInstall& pending) {
    // Arguments are written in hexadecimal so that a line break in them cannot split the line.
    std::string text = std::string(kHeader) + "\nversion " + pending.versionHash + "\narguments " +
                       ToHex(pending.startupArguments) + "\n";
    for (const FileEntry& entry : pending.files)
        text += "file " + entry.hash + " " + entry.RelativePath() + "\n";
    return text + "end\n";
}

bool ReadPendingInstall(FileSystem& fileSystem, PendingInstall& pending) {
    pending = PendingInstall();
    // A missing note has size 0 and passes here; opening it then fails.
    if (fileSystem.FileSize(PendingInstallPath()) > kMaxNoteBytes)
        return false;
    std::error_code error;
    std::unique_ptr<std::istream> file = fileSystem.OpenForReading(PendingInstallPath(), error);
    return file && ParsePendingInstall(*file, pending);
}

bool ParsePendingInstall(std::istream& text, PendingInstall& pending) {
    pending = PendingInstall();
    std::string line;
    if (!std::getline(text, line) || line != kHeader)
        return false;
    // The prefix test comes first, so substr(8) is never asked to start beyond the line's end.
    if (!std::getline(text, line) || line.rfind("version ", 0) != 0 || !IsHash(line.substr(8)))
        return false;
    pending.versionHash = line.substr(8);
    if (!std::getline(text, line) || line.rfind("arguments ", 0) != 0 ||
        !FromHex(line.substr(10), pending.startupArguments))
        return false;
    while (std::getline(text, line)) {
        if (line == "end")
            return true;
        FileEntry entry;
        // The search starts after the five characters of "file ". In "file ab dir/my app" it finds
        // index 7, so the hash is "ab" and the rest, inner space included, is the path.
        const auto space = line.find(' ', 5);
        if (line.rfind("file ", 0) != 0 || space == std::string::npos || !IsHash(line.substr(5, space - 5)) ||
            !SplitPath(line.substr(space + 1), entry))
            return false;
        entry.hash = line.substr(5, space - 5);
        pending.files.push_back(std::move(entry));
    }
    return false; // cut short
}

bool RemovePendingInstall(FileSystem& fileSystem) {
    std::error_code error;
    fileSystem.RemoveFile(PendingInstallPath(), error);
    // A note that was already gone sets no error and counts as removed. On a real error the
    // manifest is kept, since the note still needs it.
    if (error)
        return false;
    // Without the note the manifest means nothing; one left over is harmless.
    fileSystem.RemoveFile(KeptManifestPath(), error);
    return true;
}

} // namespace Mirava::Patcher
