// Exports: record files.

#include "kvlib/include/KVLib.h"

#include "kvlib/exports/ExportGuard.h"
#include "kvlib/exports/LibraryState.h"

using namespace kvlib;

namespace {
RecordFile& Records() {
    return State().recordFile;
}
std::string PathOf(const char* path) {
    // Null becomes an empty path, since a std::string must not be built from a null pointer.
    return path ? std::string(path) : std::string();
}
} // namespace

KVLIB_EXPORT int32_t SerReadLoad(const char* path) {
    // An exception is reported as 2; otherwise the result is ReadLoad's own.
    return Guarded(2, [&] { return Records().ReadLoad(PathOf(path)); });
}

KVLIB_EXPORT int32_t SerReadLineCount(void) {
    return Guarded(0, [] { return static_cast<int32_t>(Records().ReadLineCount()); });
}

KVLIB_EXPORT void SerReadLineGet(int32_t index) {
    // Nothing is handed back to the caller here, neither text nor a status for a bad index.
    Guarded([&] { Records().ReadLineGet(index); });
}

KVLIB_EXPORT void SerReadClear(void) {
    Guarded([] { Records().ReadClear(); });
}

KVLIB_EXPORT int32_t SerLineArgCount(void) {
    return Guarded(0, [] { return static_cast<int32_t>(Records().LineArgCount()); });
}

KVLIB_EXPORT void SerLineArgGet(int32_t index, OleStr* out) {
    Guarded([&] {
        // Negative indexes stop here because the cast would turn -1 into 4294967295. LineArgGet
        // receives a callback that takes a count and prepares the caller's string for it, so the
        // record code needs no knowledge of OleStr. The callback captures by reference and must
        // not outlive this call.
        if (index >= 0)
            Records().LineArgGet(static_cast<uint32_t>(index),
                                 [&](uint32_t count) { return platform::OleStringOverwrite(out, count); });
    });
}

KVLIB_EXPORT void SerLineArgSet(int32_t index, OleStr* value) {
    // The index is passed on signed, unlike in SerLineArgGet, so negative values reach LineArgSet.
    Guarded([&] { Records().LineArgSet(index, platform::OleStringRead(value)); });
}

KVLIB_EXPORT void SerLineClear(void) {
    Guarded([] { Records().LineClear(); });
}

KVLIB_EXPORT void SerWriteAddLine(void) {
    Guarded([] { Records().WriteAddLine(); });
}

KVLIB_EXPORT int32_t SerWriteSave(const char* path) {
    return Guarded(2, [&] { return Records().WriteSave(PathOf(path)); });
}

KVLIB_EXPORT void SerWriteClear(void) {
    Guarded([] { Records().WriteClear(); });
}
