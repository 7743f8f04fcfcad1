#pragma once
// What the light editor asks of a record before it is undone or redone by the
// user, to offer a switch to the view where the change happens.

#include "app/core/documents/IUndoableChange.h"

#include <QString>

#include <cstdint>

namespace app {

class ILightChange : public IUndoableChange {
public:
    // The channel the record changes; 0 for the transmitter range.
    virtual int32_t Channel() const = 0;
    // The setting's name for a settings record; empty for segment records.
    virtual QString PropertyName() const { return QString(); }
};

} // namespace app
