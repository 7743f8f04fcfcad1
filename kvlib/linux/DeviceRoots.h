#pragma once
// Where the library looks for sysfs and device nodes. Tests point both at a
// fake tree under a temporary folder; an unset or empty variable means the
// real system.

#include <string>

namespace kvlib {

// $KVLINK_SYSFS_ROOT, default "/sys".
std::string SysfsRoot();
// $KVLINK_DEV_ROOT, default "/dev".
std::string DevRoot();

} // namespace kvlib
