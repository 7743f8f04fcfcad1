#pragma once
// Shows the busy cursor for as long as it lives, and clears it however the
// scope ends, also when a command is abandoned by an exception.

#include "app/core/base/uiseam/IUi.h"

namespace app {

class BusyCursor {
public:
    explicit BusyCursor(IUi& ui) : ui_(ui) { ui_.SetBusyCursor(true); }
    ~BusyCursor() { ui_.SetBusyCursor(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    IUi& ui_;
};

} // namespace app
