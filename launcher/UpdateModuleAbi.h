#pragma once
// The plain C functions of the update module (libKVLinkUpdate.so beside the
// launcher): the patcher and the Qt windows, loaded only when an update is
// pending or a start failure must be shown. No exception crosses them.

#include <cstdint>

namespace launcher {

inline constexpr const char* kUpdateModule = "libKVLinkUpdate.so";

extern "C" {
// A session: the windows and boxes share one Qt application. programName
// becomes the application's only argument.
using UpdateModuleOpen = void* (*)(const char* programName);
// An UpdateOutcome as int; startupArguments(context, text) receives the
// release's start-up arguments on success.
using UpdateModuleRun = int (*)(void* session, const char* folder,
                                void (*startupArguments)(void* context, const char* text), void* context);
using UpdateModuleShowError = void (*)(void* session, const char* text);
using UpdateModuleClose = void (*)(void* session);
}

inline constexpr const char* kUpdateModuleOpen = "KVLinkUpdateOpen";
inline constexpr const char* kUpdateModuleRun = "KVLinkUpdateRun";
inline constexpr const char* kUpdateModuleShowError = "KVLinkUpdateShowError";
inline constexpr const char* kUpdateModuleClose = "KVLinkUpdateClose";

} // namespace launcher
