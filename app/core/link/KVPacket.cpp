/*
 * Queues a packet in the link library, passing a null pointer and length 0 when the payload is
 * empty.
 */
#include "app/core/link/KVPacket.h"

#include "app/core/binding/ILinkApi.h"

namespace app {

bool KVPacket::Send(ILinkApi& link) const {
    if (buffer_.Length() > 0) {
        const ByteArray bytes = buffer_.GetDataArray();
        return link.SendPacket(channel_, bytes.Elements().data(), buffer_.Length()) != 0;
    }
    return link.SendPacket(channel_, nullptr, 0) != 0;
}

} // namespace app
