/*
 * Stores facts as key and value pairs, where one key may have several values, and decides whether
 * an XML element's restrictions hold for them. System data is first gathered into a plain struct,
 * then turned into entries, and the restriction check only looks entries up. Because the struct is
 * passed in, entries can also be made from facts that do not describe the running system.
 */
#include "patcher/system/Properties.h"

#include <bit>
#include <charconv>
#include <set>
#include <stdexcept>
#include <sys/utsname.h>
#include <tinyxml2.h>

namespace Mirava::Patcher {

void Properties::Add(const std::string& key, const std::string& value) {
    // Restriction lists are cut at these two characters, so a stored value containing one could
    // never be matched.
    if (value.find_first_of(",;") != std::string::npos)
        throw std::invalid_argument("value: Invalid (may have used , or ;).");
    entries_.emplace(key, value);
}

bool Properties::Has(std::string_view key, std::string_view value) const {
    // The map's transparent comparator lets the string_view be looked up without building a
    // string.
    auto [first, last] = entries_.equal_range(key);
    for (auto it = first; it != last; ++it) {
        if (it->second == value)
            return true;
    }
    return false;
}

namespace {

// Settled at compile time, so it names the build and not the machine: an i386 build says "i386" on
// an x86_64 kernel too. The empty string makes CurrentSystemFacts fall back to the kernel's name.
constexpr const char* BuildCpu() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__i386__)
    return "i386";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__arm__)
    return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
    return "riscv64";
#elif defined(__powerpc64__)
    return "ppc64";
#else
    return "";
#endif
}

bool IsSixtyFourBitMachine(const std::string& machine) {
    static const std::set<std::string> kNames = {"x86_64",  "aarch64", "arm64",  "ppc64",       "ppc64le",
                                                 "riscv64", "s390x",   "mips64", "loongarch64", "sparc64"};
    return kNames.count(machine) > 0;
}

} // namespace

// "6.1.0-18-amd64" gives 6 and 1, since each number ends at the first character that is not a
// digit. After a false return major may already have been written.
bool ParseKernelVersion(const std::string& release, int& major, int& minor) {
    const char* begin = release.data();
    const char* end = begin + release.size();
    auto first = std::from_chars(begin, end, major);
    // The end test comes before the dereference, so a bare "6" fails here without reading past the
    // text.
    if (first.ec != std::errc() || first.ptr == end || *first.ptr != '.')
        return false;
    auto second = std::from_chars(first.ptr + 1, end, minor);
    return second.ec == std::errc();
}

namespace {

// Allow and Deny values: split at every "," and ";", runs of separators counting as one.
std::set<std::string> SplitValues(const char* text) {
    std::set<std::string> values;
    std::string_view rest(text);
    while (true) {
        size_t cut = rest.find_first_of(",;");
        values.emplace(rest.substr(0, cut));
        if (cut == std::string_view::npos)
            break;
        rest.remove_prefix(cut);
        // When only separators are left the search returns npos, which the minimum turns into the
        // remaining length.
        rest.remove_prefix(std::min(rest.find_first_not_of(",;"), rest.size()));
    }
    return values;
}

} // namespace

SystemFacts CurrentSystemFacts() {
    SystemFacts facts;
    utsname name{};
    // If uname fails both strings stay empty, and no "Linux Version" entry is made later.
    if (uname(&name) == 0) {
        facts.machine = name.machine;
        facts.release = name.release;
    }
    facts.cpu = BuildCpu();
    if (facts.cpu.empty())
        facts.cpu = facts.machine;
    facts.processBits = static_cast<int>(sizeof(void*) * 8);
    facts.bigEndian = std::endian::native == std::endian::big;
    return facts;
}

void AddSystemProperties(Properties& properties, const SystemFacts& facts) {
    properties.Add("Debugging", "Disabled");
    properties.Add("CPU", facts.cpu);
    properties.Add("CPU Bits", std::to_string(facts.processBits));
    properties.Add("Endianness", facts.bigEndian ? "Big" : "Little");
    properties.Add("Platform", "Linux");
    properties.Add("Platform", "Linux" + std::to_string(facts.processBits));
    if (facts.processBits < 64 && IsSixtyFourBitMachine(facts.machine))
        properties.Add("Platform", "Linux64");
    int major = 0;
    int minor = 0;
    if (ParseKernelVersion(facts.release, major, minor)) {
        properties.Add("Linux Version", std::to_string(major));
        properties.Add("Linux Version", std::to_string(major) + "." + std::to_string(minor));
    }
}

RestrictionResult CheckRestrictions(const Properties& properties, const tinyxml2::XMLElement& element) {
    // With no Restrict child this stays true and the element is allowed.
    bool result = true;
    for (auto* restrict = element.FirstChildElement("Restrict"); restrict != nullptr;
         restrict = restrict->NextSiblingElement("Restrict")) {
        const char* key = restrict->Attribute("Class");
        if (key == nullptr)
            return RestrictionResult::Malformed;
        bool allowed = true;
        if (const char* allow = restrict->Attribute("Allow")) {
            // Once Allow is present, one of its values has to match; a missing Allow leaves the
            // default of true.
            allowed = false;
            for (const auto& value : SplitValues(allow))
                allowed = allowed || properties.Has(key, value);
        }
        bool denied = false;
        if (const char* deny = restrict->Attribute("Deny")) {
            for (const auto& value : SplitValues(deny))
                denied = denied || properties.Has(key, value);
        }
        // Deny wins when both lists match. The loop goes on after a refusal, so a later Restrict
        // without Class is still reported as malformed.
        result = result && allowed && !denied;
    }
    return result ? RestrictionResult::Allowed : RestrictionResult::Refused;
}

} // namespace Mirava::Patcher
