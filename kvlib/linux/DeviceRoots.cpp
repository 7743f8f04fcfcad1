/*
 * Reads both root folders from the environment at each call, so a changed variable counts from the
 * next lookup on.
 */
#include "kvlib/linux/DeviceRoots.h"

#include <cstdlib>

namespace kvlib {
namespace {

std::string FromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return (value && *value) ? std::string(value) : std::string(fallback);
}

} // namespace

std::string SysfsRoot() {
    return FromEnvironment("KVLINK_SYSFS_ROOT", "/sys");
}
std::string DevRoot() {
    return FromEnvironment("KVLINK_DEV_ROOT", "/dev");
}

} // namespace kvlib
