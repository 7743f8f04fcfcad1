// Exports: the packet link.

#include "kvlib/include/KVLib.h"

#include "kvlib/exports/ExportGuard.h"
#include "kvlib/exports/LibraryState.h"

#include <algorithm>
#include <cstring>

using namespace kvlib;

KVLIB_EXPORT int32_t SendPacket(int32_t channel, const uint8_t* data, int32_t length) {
    // The failure value equals the normal result, so the caller gets kTrue either way; write
    // failures are reported by SendQueue.
    return Guarded(kTrue, [&] {
        // Null data or a length of zero or less becomes an empty payload, so a negative length
        // cannot turn into a huge unsigned count.
        uint32_t n = (data && length > 0) ? static_cast<uint32_t>(length) : 0;
        State().link.QueuePacket(static_cast<uint8_t>(channel & 0xFF), data, n);
        return kTrue;
    });
}

KVLIB_EXPORT int32_t SendQueue(int32_t* failed) {
    return Guarded(kFalse, [&] {
        bool writeFailed = false;
        // Each call makes one flush step. Its two outcomes stay separate: wrote is the return
        // value, writeFailed goes to the optional pointer.
        bool wrote = State().link.FlushStep(writeFailed);
        if (failed)
            *failed = ToResult(writeFailed);
        return ToResult(wrote);
    });
}

KVLIB_EXPORT int32_t ReceivePacket(int32_t* channel, int32_t* length) {
    return Guarded(kFalse, [&] {
        Packet packet;
        if (!State().link.ReceiveFrame(packet))
            return kFalse;
        // The payload is kept for ReceivePacketData until the next successful receive replaces it.
        // The length below is read from lastPayload because packet.payload has been moved from.
        State().lastPayload = std::move(packet.payload);
        if (channel)
            *channel = packet.channel;
        if (length)
            *length = static_cast<int32_t>(State().lastPayload.Size());
        return kTrue;
    });
}

KVLIB_EXPORT int32_t ReceivePacketData(uint8_t* destination) {
    return Guarded(0, [&] {
        const ByteBuffer& payload = State().lastPayload;
        // The destination must have room for the length that ReceivePacket reported. With null,
        // only the size is returned.
        if (destination && payload.Size() > 0)
            std::memcpy(destination, payload.Data(), payload.Size());
        return static_cast<int32_t>(payload.Size());
    });
}

KVLIB_EXPORT int32_t SendHello(int32_t writeTimeoutMs) {
    return Guarded(kFalse, [&] {
        // Negative timeouts become 0 first; the cast alone would turn -1 into 4294967295.
        return ToResult(State().link.SendHello(static_cast<uint32_t>(std::max(writeTimeoutMs, 0))));
    });
}

KVLIB_EXPORT int32_t ReceivedHello(void) {
    // Success is 1 here, not the -1 of kTrue.
    return Guarded(0, [] { return State().link.HelloReceived() ? 1 : 0; });
}

KVLIB_EXPORT void ResetDevice(void) {
    Guarded([] { State().link.ResetDevice(); });
}
