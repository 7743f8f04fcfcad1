#include "app/core/link/KVFlash.h"

#include "app/core/base/values/KVSerialNumber.h"
#include "app/core/binding/ILinkApi.h"

#include <string>

namespace app::KVFlash {

bool ReprogramLinkEEPROM(ILinkApi& api, IRandom& random) {
    // The serial number is plain ASCII, so Latin-1 gives the library its bytes.
    const std::string serial = KVSerialNumber::GenerateSerialNumber(random).toLatin1().toStdString();
    return api.ProgramDevice(kDescription, kManufacturer, kManufacturerId, serial) != 0;
}

} // namespace app::KVFlash
