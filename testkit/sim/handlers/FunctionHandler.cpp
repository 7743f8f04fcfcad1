/*
 * Supplies a ready-made function that answers one channel by returning the payload on another, and
 * declines packets on other channels.
 */
#include "testkit/sim/handlers/FunctionHandler.h"

namespace testkit {

FunctionHandler::Function FunctionHandler::Echo(uint8_t channel, uint8_t replyChannel) {
    return [channel, replyChannel](const SimPacket& request, std::vector<SimPacket>& replies) {
        if (request.channel != channel)
            return false;
        replies.push_back({replyChannel, request.payload});
        return true;
    };
}

} // namespace testkit
