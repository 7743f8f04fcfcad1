#pragma once
// The names the launcher's start and its update run share: the program it
// starts, the product it updates and where on the update host that product's
// files are.

namespace launcher {

inline constexpr const char* kMainProgram = "KVLink.bin";
inline constexpr const char* kProductName = "KVLink";
// Appended to the update host.
inline constexpr const char* kUpdatePath = "/KVUpdate/KVLnk2";

} // namespace launcher
