#pragma once
// What the framework's objects share on one machine: the dispatcher and its
// clock, the object-manager names (symbolic links), the registered device
// interfaces and the registry's device map. One per test, never process-wide.

#include "driver/kfw/Dispatcher.h"
#include "driver/kfw/RegistryKey.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace driver::kfw {

class System {
public:
    explicit System(util::TickClock& clock) : dispatcher_(clock) {}
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    Dispatcher& GetDispatcher() { return dispatcher_; }

    // HKLM\HARDWARE\DEVICEMAP\<name>, made on first use.
    RegistryKey& DeviceMapKey(const std::u16string& name);

    NTSTATUS CreateSymbolicLink(const std::u16string& link, const std::u16string& target);
    void DeleteSymbolicLink(const std::u16string& link);
    std::optional<std::u16string> ResolveSymbolicLink(const std::u16string& link) const;

    NTSTATUS RegisterDeviceInterface(const std::string& interfaceGuid, const std::u16string& deviceName);
    void RemoveDeviceInterfaces(const std::u16string& deviceName);
    std::set<std::u16string> DevicesWithInterface(const std::string& interfaceGuid) const;

    // The kernel debugger's output: printf formats, kept line by line.
    void DbgPrint(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::vector<std::string> DebugOutput() const;

private:
    Dispatcher dispatcher_;
    mutable std::mutex mutex_;
    std::map<std::u16string, std::unique_ptr<RegistryKey>> deviceMap_;
    std::map<std::u16string, std::u16string> links_;
    std::set<std::pair<std::string, std::u16string>> interfaces_;
    std::vector<std::string> debugOutput_;
};

} // namespace driver::kfw
