#pragma once
// A handler made of a function, which a test may replace while the line
// runs (through ProductCore::WithLock); with no function it takes nothing.

#include "testkit/sim/core/ProductHandler.h"

#include <cstdint>
#include <functional>

namespace testkit {

class FunctionHandler : public ProductHandler {
public:
    using Function = std::function<bool(const SimPacket& request, std::vector<SimPacket>& replies)>;

    explicit FunctionHandler(Function function = {}) : function_(std::move(function)) {}

    bool OnPacket(const SimPacket& request, std::vector<SimPacket>& replies) override {
        return function_ && function_(request, replies);
    }
    void Set(Function function) { function_ = std::move(function); }

    // Sends every packet on `channel` back on `replyChannel`.
    static Function Echo(uint8_t channel, uint8_t replyChannel);

private:
    Function function_;
};

} // namespace testkit
