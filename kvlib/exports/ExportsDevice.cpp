// Exports: finding, opening, watching, closing and reprogramming the adapter.

#include "kvlib/include/KVLib.h"

#include "kvlib/adapters/AdapterDiscovery.h"
#include "kvlib/adapters/AdapterIdentity.h"
#include "kvlib/bytes/CharConversion.h"
#include "kvlib/exports/ExportGuard.h"
#include "kvlib/exports/LibraryState.h"
#include "kvlib/linux/DeviceTree.h"

#include <iterator>

using namespace kvlib;

namespace {

// The entry at a position of the device list; null outside it.
const DeviceList::value_type* EntryAt(int32_t index) {
    const DeviceList& devices = State().devices;
    if (index < 0 || static_cast<std::size_t>(index) >= devices.size())
        return nullptr;
    // The position is reached by stepping from the start of the list. The pointer must not be kept
    // across EnumerateDevices, which replaces the list.
    return &*std::next(devices.begin(), index);
}

void CloseCurrent() {
    State().ClosePort();
}

} // namespace

KVLIB_EXPORT void EnumerateDevices(void) {
    // The new list is complete before it replaces the old one, so an exception while building it
    // keeps the previous list. Indexes obtained earlier may name other devices afterwards.
    Guarded([] { State().devices = BuildDeviceList(DeviceTree::FromEnvironment()); });
}

KVLIB_EXPORT int32_t GetDeviceCount(void) {
    // Counts the stored list without looking for devices again.
    return Guarded(0, [] { return static_cast<int32_t>(State().devices.size()); });
}

KVLIB_EXPORT void GetDeviceInfo(int32_t index, OleStr* description, OleStr* manufacturer,
                                OleStr* manufacturerId, OleStr* serialNumber) {
    Guarded([&] {
        const auto* entry = EntryAt(index);
        // An index outside the list returns before any of the four strings is assigned, and the
        // caller gets no signal of it.
        if (!entry)
            return;
        const DeviceInfo& info = entry->second;
        platform::OleStringAssign(description, NarrowToWide(info.description));
        platform::OleStringAssign(manufacturer, NarrowToWide(info.manufacturer));
        platform::OleStringAssign(manufacturerId, NarrowToWide(info.manufacturerId));
        platform::OleStringAssign(serialNumber, NarrowToWide(info.serialNumber));
    });
}

KVLIB_EXPORT int32_t OpenDevice(int32_t index) {
    return Guarded(kFalse, [&] {
        // A device still open would otherwise stay open with nobody to close it.
        CloseCurrent();
        // The index is looked up after the close, so even a bad index ends with the previous
        // device closed.
        const auto* entry = EntryAt(index);
        if (!entry)
            return kFalse;
        // The entry's key is the candidate to open; its value holds only the descriptive strings.
        return ToResult(State().OpenPort(entry->first));
    });
}

KVLIB_EXPORT void CloseDevice(void) {
    Guarded([] { CloseCurrent(); });
}

KVLIB_EXPORT int32_t GetDeviceState2(void) {
    return Guarded(kFalse, [] { return ToResult(IsPortAlive(State().port)); });
}

KVLIB_EXPORT int32_t CheckForDriver(void) {
    // Answers without touching any state, so it needs no Guarded.
    return kTrue;
}

KVLIB_EXPORT int32_t ProgramDevice(const char* description, const char* manufacturer,
                                   const char* manufacturerId, const char* serialNumber) {
    return Guarded(kFalse, [&] {
        // All four strings are required: building a string from a null pointer is undefined
        // behaviour, not an exception that Guarded could turn into kFalse.
        if (!description || !manufacturer || !manufacturerId || !serialNumber)
            return kFalse;
        DeviceInfo info{description, manufacturer, manufacturerId, serialNumber, false, true};
        // Works on the current port rather than on a list index, so OpenDevice has to come first.
        return ToResult(ProgramAdapterEeprom(State().port, info));
    });
}
