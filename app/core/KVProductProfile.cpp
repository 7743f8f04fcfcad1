/*
 * Fills all seven fields of a product row in one call, storing the values as given without
 * checking them. Until then the row holds empty texts, zero ids and false; a second call replaces
 * everything.
 */
#include "app/core/KVProductProfile.h"

namespace kvapp {

void KVProductProfile::Initialize(const QString& name, const QString& className, int32_t deviceMajorID,
                                  int32_t deviceMinorID, const QString& fileExtension,
                                  const QString& fileDescription, bool registerAssociations) {
    name_ = name;
    class_ = className;
    deviceMajorID_ = deviceMajorID;
    deviceMinorID_ = deviceMinorID;
    fileExtension_ = fileExtension;
    fileDescription_ = fileDescription;
    registerAssociations_ = registerAssociations;
}

} // namespace kvapp
