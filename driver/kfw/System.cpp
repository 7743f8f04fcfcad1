/*
 * Holds the names and debug lines that one machine's objects share, with one mutex guarding the
 * maps, the interface set and the debug output. Lookups return copies, so callers keep nothing
 * that a later change could invalidate. Registry keys are the exception: they are handed out by
 * reference and guard their own values.
 */
#include "driver/kfw/System.h"

#include <cstdarg>
#include <cstdio>

namespace driver::kfw {

RegistryKey& System::DeviceMapKey(const std::u16string& name) {
    std::lock_guard lock(mutex_);
    auto& key = deviceMap_[name];
    if (!key)
        key = std::make_unique<RegistryKey>();
    // The reference outlives the lock: the key is on the heap behind a unique_ptr, so adding other
    // names doesn't move it.
    return *key;
}

NTSTATUS System::CreateSymbolicLink(const std::u16string& link, const std::u16string& target) {
    std::lock_guard lock(mutex_);
    // emplace leaves an existing link's target untouched, which is reported as a collision.
    return links_.emplace(link, target).second ? STATUS_SUCCESS : STATUS_OBJECT_NAME_COLLISION;
}

void System::DeleteSymbolicLink(const std::u16string& link) {
    std::lock_guard lock(mutex_);
    links_.erase(link);
}

std::optional<std::u16string> System::ResolveSymbolicLink(const std::u16string& link) const {
    std::lock_guard lock(mutex_);
    auto at = links_.find(link);
    if (at == links_.end())
        return std::nullopt;
    return at->second;
}

NTSTATUS System::RegisterDeviceInterface(const std::string& interfaceGuid, const std::u16string& deviceName) {
    std::lock_guard lock(mutex_);
    // The set holds each pair once, so registering the same pair again changes nothing and still
    // succeeds.
    interfaces_.emplace(interfaceGuid, deviceName);
    return STATUS_SUCCESS;
}

void System::RemoveDeviceInterfaces(const std::u16string& deviceName) {
    std::lock_guard lock(mutex_);
    std::erase_if(interfaces_, [&](const auto& entry) { return entry.second == deviceName; });
}

std::set<std::u16string> System::DevicesWithInterface(const std::string& interfaceGuid) const {
    std::lock_guard lock(mutex_);
    std::set<std::u16string> devices;
    for (const auto& [guid, device] : interfaces_)
        if (guid == interfaceGuid)
            devices.insert(device);
    return devices;
}

void System::DbgPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy. For "%d" with 42
    // the first returns 2, and the second gets 3 bytes to fit the terminating zero.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string line(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(line.data(), line.size() + 1, format, again);
    va_end(again);
    std::lock_guard lock(mutex_);
    debugOutput_.push_back(std::move(line));
}

std::vector<std::string> System::DebugOutput() const {
    std::lock_guard lock(mutex_);
    return debugOutput_;
}

} // namespace driver::kfw
