#pragma once
// Facts about the running system and the library, which a manifest's Restrict elements test.

#include <map>
#include <string>
#include <string_view>

namespace tinyxml2 {
class XMLElement;
}

namespace Mirava::Patcher {

class Properties {
public:
    Properties() = default;
    virtual ~Properties() = default;

    // Throws std::invalid_argument "value: Invalid (may have used , or ;)." for such a value.
    void Add(const std::string& key, const std::string& value);
    // Exact, case-sensitive match of both.
    bool Has(std::string_view key, std::string_view value) const;

    const std::multimap<std::string, std::string, std::less<>>& Entries() const { return entries_; }

private:
    std::multimap<std::string, std::string, std::less<>> entries_;
};

// What the system facts are made from; CurrentSystemFacts() asks the running system.
struct SystemFacts {
    std::string machine;  // kernel's machine name (uname), e.g. "x86_64"
    std::string release;  // kernel release, e.g. "6.1.0-18-amd64"
    std::string cpu;      // the CPU this library was built for, e.g. "x86_64"
    int processBits = 64; // word size of this process
    bool bigEndian = false;
};
SystemFacts CurrentSystemFacts();

// Leading "major.minor" of a kernel release such as "6.1.0-18-amd64"; false when it has none.
bool ParseKernelVersion(const std::string& release, int& major, int& minor);

// Adds, in this order: "Debugging" "Disabled"; "CPU" the build's CPU; "CPU Bits" 32 or 64;
// "Endianness" "Little" or "Big"; "Platform" "Linux" and "Linux32"/"Linux64" by the process's
// word size, plus "Linux64" when a 32-bit process runs on a 64-bit kernel; "Linux Version"
// the kernel's major and major.minor ("6", "6.1") when the release names them.
void AddSystemProperties(Properties& properties, const SystemFacts& facts);

enum class RestrictionResult {
    Allowed,
    Refused,
    Malformed, // a Restrict without Class: "Bad patch data (restriction)."
};

// Every Restrict child of the element must hold: Class names the key; Allow and Deny list values
// separated by "," or ";" (runs count as one). Allowed when there is no Allow or one of its values
// is a fact; denied when one Deny value is a fact. Stops at the first malformed Restrict.
RestrictionResult CheckRestrictions(const Properties& properties, const tinyxml2::XMLElement& element);

} // namespace Mirava::Patcher
