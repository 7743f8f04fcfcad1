// Exports: OLE strings, trace callbacks, time and operating-system queries.

#include "kvlib/include/KVLib.h"

#include "kvlib/bytes/CharConversion.h"
#include "kvlib/exports/ExportGuard.h"
#include "kvlib/exports/LibraryState.h"
#include "kvlib/exports/OsQueries.h"

using namespace kvlib;

KVLIB_EXPORT OleStr OleStrAlloc(const char16_t* units, uint32_t count) {
    // The result type is spelled out because nullptr alone would deduce std::nullptr_t instead of
    // OleStr.
    return Guarded<OleStr>(nullptr, [&] { return platform::OleStringAlloc(units, count); });
}

KVLIB_EXPORT int32_t OleStrReAlloc(OleStr* target, const char16_t* units, uint32_t count) {
    return Guarded(kFalse, [&] { return ToResult(platform::OleStringReAlloc(target, units, count)); });
}

KVLIB_EXPORT void OleStrFree(OleStr s) {
    Guarded([&] { platform::OleStringFree(s); });
}

KVLIB_EXPORT uint32_t OleStrLen(OleStr s) {
    // The u suffix makes the deduced result type unsigned, matching the export; a plain 0 would
    // pass the length through int.
    return Guarded(0u, [&] { return platform::OleStringLength(s); });
}

KVLIB_EXPORT void SetDebugCallbacks(KVTraceProc onReceived, KVTraceProc onSent, KVTraceProc onSending,
                                    KVTraceProc onLinkError) {
    // The four callbacks are replaced together, so changing one means passing the other three
    // again. The struct is assigned in place because the port and the link were given its address.
    Guarded([&] { State().callbacks = DebugCallbacks{onReceived, onSent, onSending, onLinkError}; });
}

KVLIB_EXPORT void OS_GetSystemDirectory(OleStr* out) {
    Guarded([&] { platform::OleStringAssign(out, NarrowToWide(SystemDirectory())); });
}

KVLIB_EXPORT void OS_GetWindowsDirectory(OleStr* out) {
    Guarded([&] { platform::OleStringAssign(out, NarrowToWide(WindowsDirectory())); });
}

KVLIB_EXPORT int32_t OS_IsWinNT(void) {
    return Guarded(kFalse, [] { return ToResult(IsNtFamily()); });
}

KVLIB_EXPORT int32_t OS_IsWin64(void) {
    return Guarded(kFalse, [] { return ToResult(Is64BitSystem()); });
}

KVLIB_EXPORT int32_t TimeDiff(int32_t a, int32_t b) {
    // Unsigned subtraction wraps where signed subtraction would overflow, so differences work
    // across the wrap of a 32-bit counter: a = -2147483648 and b = 2147483647 give 1.
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
