/*
 * Returns the two compile definitions as views, without copying or checking either value.
 */
#include "patcher/BuildSettings.h"

namespace Mirava::Patcher::BuildSettings {

std::string_view UpdateHost() {
    return KVLINK_UPDATE_HOST;
}
std::string_view UpdatePublicKey() {
    return KVLINK_UPDATE_PUBLIC_KEY;
}

} // namespace Mirava::Patcher::BuildSettings
