#pragma once
// Writes the KVLink identity into the EEPROM of the adapter chip that the
// link has open, so that the adapter is recognised as a KVLink from then on.

namespace app {
class ILinkApi;
class IRandom;
} // namespace app

namespace app::KVFlash {

inline constexpr const char* kDescription = "KVLink";
inline constexpr const char* kManufacturer = "Corvane Engineering";
inline constexpr const char* kManufacturerId = "KV";

// Programs description, manufacturer, manufacturer id and a new serial
// number drawn from random; true when the library reports success.
bool ReprogramLinkEEPROM(ILinkApi& api, IRandom& random);

} // namespace app::KVFlash
