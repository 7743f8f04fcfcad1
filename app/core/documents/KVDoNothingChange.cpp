/*
 * Accepts a marker record whatever its fields say and writes one constant name and field back.
 */
#include "app/core/documents/KVDoNothingChange.h"

namespace app {

bool KVDoNothingChange::Deserialize(History&, const QString&, const QStringList&) {
    return true;
}

void KVDoNothingChange::Serialize(QString& name, QStringList& fields) {
    name = QStringLiteral("Marker");
    fields = {QStringLiteral("Nothing")};
}

} // namespace app
