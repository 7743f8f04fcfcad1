#pragma once
// One part of the simulated product's behaviour behind the link: the product
// core hands it every packet that arrives and asks it for its share of the
// state report. Handlers are registered with the core and asked in turn; the
// first that takes a packet answers it.
//
// The core calls a handler with its own lock held, so a handler needs no lock
// of its own, must not call back into the product, and its state is read from
// other threads only through ProductCore::WithLock.

#include "testkit/sim/core/SimPacket.h"

#include <string>
#include <vector>

namespace testkit {

class ProductHandler {
public:
    virtual ~ProductHandler() = default;

    // True when this handler took the packet; it may append replies.
    virtual bool OnPacket(const SimPacket& request, std::vector<SimPacket>& replies) = 0;
    // The adapter's reset line let the product start again.
    virtual void OnReset() {}
    // Appends this handler's lines of the state report (see ProductCore).
    virtual void AppendState(std::string& /*report*/) const {}
};

} // namespace testkit
