#pragma once
// Product handlers behind the in-memory link: what reaches the wire goes to
// them, and their replies come back, as the simulated product does on a real line.

#include "testkit/link/FakeLinkApi.h"
#include "testkit/link/LinkHarness.h"
#include "testkit/sim/core/ProductHandler.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace testkit {

struct FakeController {
    std::vector<std::shared_ptr<ProductHandler>> handlers;

    // Keeps acknowledging exit requests, as ProductCore does.
    void Attach(FakeLinkApi& api) {
        api.OnSent = [this, &api](const WirePacket& p) {
            if (p.channel == 127) {
                api.Receive(126);
                return;
            }
            SimPacket request{static_cast<uint8_t>(p.channel), p.payload};
            std::vector<SimPacket> replies;
            for (const auto& h : handlers)
                if (h->OnPacket(request, replies))
                    break;
            for (const auto& r : replies)
                api.Receive(r.channel, r.payload);
        };
    }
    // A controller of type major.minor on a native adapter, opened and
    // identified by one tick.
    void Attach(LinkHarness& h, uint8_t major, uint8_t minor) {
        h.api.attached = {NativeAdapter()};
        h.IdentifyOnHello(Identification(major, minor));
        Attach(h.api);
        h.Tick();
    }
};

} // namespace testkit
