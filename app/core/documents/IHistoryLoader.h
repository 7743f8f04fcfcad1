#pragma once
// Each product's factory of change records by record name, used while a
// document is opened.

#include "app/core/documents/IUndoableChange.h"

namespace app {

class IHistoryLoader {
public:
    virtual ~IHistoryLoader() = default;
    // A new, not yet deserialised record for that name; nullptr for a name the product does not know.
    virtual ChangePtr Load(const QString& recordName) = 0;
};

} // namespace app
