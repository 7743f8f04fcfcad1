// The settings file is edited by hand: whatever it holds, parsing must not
// crash, and what parses must write back to text that parses to the same content.
#include "platform/RegistryData.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = platform::RegistryData::Parse(text);
    if (!parsed)
        return 0;
    const std::string once = parsed->Format();
    auto again = platform::RegistryData::Parse(once);
    if (!again || again->Format() != once)
        std::abort();
    return 0;
}
