#pragma once
// The on-disk note that an install has begun: written before the first
// installed file is replaced and removed once the new version is recorded.
// A run that dies in between leaves a mixed installation; the next run finds
// the note and completes the install from the verified downloads it names,
// without the server, or refuses to call the installation whole.
//
// The verified manifest of that release is kept beside the note ("Software
// Updates/Installation Manifest.xml", written before the note), so a later
// start trusts the note only where it agrees with what the server signed.
//
// "Software Updates/Install.pending", plain text:
//   KVLink install 1
//   version <SHA-512 hex of the manifest>
//   arguments <start-up arguments, hexadecimal>
//   file <SHA-512 hex> <dir/name>      one line a file to install
//   end

#include "patcher/install/FileEntry.h"

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace Mirava::Patcher {

class FileSystem;

struct PendingInstall {
    std::string versionHash;
    std::string startupArguments;
    std::vector<FileEntry> files; // dir, name and hash set
};

// Relative to the installation folder.
std::filesystem::path PendingInstallPath();
std::filesystem::path KeptManifestPath();
// Whether anything stands at the note's place (a note that cannot be read
// still says an install had begun).
bool PendingInstallExists(const std::filesystem::path& root);
// The manifest, then the note, each written through a temporary file; false
// on any failure.
bool WritePendingInstall(const std::filesystem::path& root, const PendingInstall& pending,
                         std::string_view manifest);
// False when the note is missing, unreadable or not well-formed.
bool ReadPendingInstall(FileSystem& fileSystem, PendingInstall& pending);
// The note's text, and back; parsing is false for text that is not a
// well-formed note.
std::string FormatPendingInstall(const PendingInstall& pending);
bool ParsePendingInstall(std::istream& text, PendingInstall& pending);
// The note, then the manifest kept with it.
bool RemovePendingInstall(FileSystem& fileSystem);

} // namespace Mirava::Patcher
