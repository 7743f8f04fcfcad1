#pragma once
// The manifest "Installation Manifest.xml": what files an installation holds and where the
// server keeps them. Every name from it is checked so no path can leave the installation folder.

#include "patcher/install/FileEntry.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace Mirava::Patcher {

class Properties;

// What a signed manifest can make the patcher hold: the files it lists and the text of their
// entries (paths and URLs repeat every folder above a file, so they can outgrow the manifest).
inline constexpr size_t kMaxManifestFiles = 10000;
inline constexpr size_t kMaxManifestBytes = 0x4000000;
inline constexpr size_t kMaxManifestEntryBytes = size_t{32} << 20;

struct ManifestResult {
    bool ok = false;
    std::string error;            // the user-facing failure text when !ok
    std::string versionHash;      // SHA-512 hex of the whole stream, set once it was read
    std::vector<FileEntry> files; // in manifest order (Directories, then Groups, then Files per level)
};

// Checks the stream's SHA-512 against expectedHash ("Bad patch data." when they differ), the Patch
// root and its ProgramCode ("Bad program code."), then walks Directory, Group and File elements
// with their Restrict children. Download URLs start at baseUrl + "/Download". More files or entry
// text than the bounds above is "Bad patch data.".
ManifestResult ParseManifest(std::istream& stream, std::string_view productName,
                             std::string_view expectedHash, std::string_view baseUrl,
                             const Properties& properties);

// True for names the manifest must not use: empty, ".", containing "..", any of * ? \ / :, a
// control character, leading or trailing white space, or longer than 255 bytes.
bool IsBadName(std::string_view text);

// True for the top-level name that holds the record and the downloads ("Software Updates", any case).
bool IsReservedTopName(std::string_view name);

// Reads the change log to its end. False when a read fails first.
bool ReadChangeLog(std::istream& stream, std::string& text);

} // namespace Mirava::Patcher
