/*
 * Two versions are equal when both their major and minor numbers match.
 */
#include "app/core/base/values/Version.h"

#include "app/core/base/debug/KVDebug.h"

namespace app {

bool Version::Equals(const Version* other) const {
    KVDebug::Assert(other != nullptr);
    return major_ == other->major_ && minor_ == other->minor_;
}

} // namespace app
