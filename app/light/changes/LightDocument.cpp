/*
 * Gives a history what marks it as one for light programs; each call creates a new loader, so two
 * histories do not share one.
 */
#include "app/light/changes/LightDocument.h"

#include "app/core/documents/History.h"
#include "app/light/changes/KVLightHistoryLoader.h"

namespace kvapp::LightDocument {

void SetUp(History& history) {
    history.SetFilter(QString::fromLatin1(kFilter));
    history.SetTypeCode(QString::fromLatin1(kTypeCode));
    history.SetVersionCode(kVersionCode);
    history.SetHistoryLoader(std::make_shared<KVLightHistoryLoader>());
}

} // namespace kvapp::LightDocument
