#include "driver/kfw/System.h"

namespace kfw {

RegistryKey& System::DeviceMapKey(const std::u16string& name) {
    std::lock_guard lock(mutex_);
    auto& key = deviceMap_[name];
    if (!key)
        key = std::make_unique<RegistryKey>();
    return *key;
}

NTSTATUS System::CreateSymbolicLink(const std::u16string& link, const std::u16string& target) {
    std::lock_guard lock(mutex_);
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

} // namespace kfw
