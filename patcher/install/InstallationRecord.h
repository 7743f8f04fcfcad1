#pragma once
// The version record: signed on the server, unsigned in the installation's
// "Software Updates/Installation.xml".

#include <filesystem>
#include <iosfwd>
#include <string>

namespace Mirava::Patcher {

struct InstallationRecord {
    std::string hash;             // SHA-512 hex of the manifest
    std::string url;              // replacement base URL (server record only)
    std::string startupArguments; // server record only
};

// Rewinds and parses the XML up to the end of the root element, so a signature after it is never
// read. Url is taken only when Installation also has a Patch child. False when the stream is not
// readable or holds no Installation root; the record then keeps empty fields.
bool ReadInstallationRecord(std::istream& stream, InstallationRecord& record);

// root/"Software Updates"/"Installation.xml"
std::filesystem::path LocalRecordPath(const std::filesystem::path& root);

// A missing or unreadable record reads as empty fields.
InstallationRecord ReadLocalInstallation(const std::filesystem::path& root);

// Writes only the Hash, two-space indent, through a temporary file renamed over the old one,
// creating "Software Updates" when needed. False on any failure; the old record then survives.
bool WriteLocalInstallation(const std::filesystem::path& root, const InstallationRecord& record);

} // namespace Mirava::Patcher
