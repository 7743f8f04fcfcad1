#pragma once
// Reads and writes a range of a product's EEPROM over the link. Both calls
// block while they step the link; the owning editor forwards every packet
// it receives to ProcessPacket, since replies arrive only through it.
//
// Requests and replies: 0xD0 [address low, address high, length] -> 0x50
// with the bytes read; 0xD1 [address low, address high, bytes...] -> 0x51.

#include "app/core/base/bytes/KVBuffer.h"

#include <QObject>
#include <QString>

#include <cstdint>

namespace app {

class IUi;
class KVCommLink;
class KVPacket;

class GenericEEPROMProgrammer : public QObject {
    Q_OBJECT
public:
    GenericEEPROMProgrammer(KVCommLink& link, IUi& ui, QObject* parent = nullptr);

    // Connects to the product (message box and false when that fails).
    bool Connect(const QString& className, const QString& deviceName, bool acceptAnyProduct);
    void Disconnect(bool resetAfterwards);
    void ProcessPacket(const KVPacket& packet);
    // How a read takes a reply of another length than the one asked for.
    enum class ReplyLength {
        AsReceived, // it is the reply; the caller compares its length
        Exact,      // it is no reply to this read, which waits on and times out without one
    };

    // length must be below 256. One request, no retry.
    bool ReadEEPROM(int32_t address, int32_t length, KVBuffer& buffer,
                    ReplyLength accept = ReplyLength::AsReceived);
    // Writes in chunks with retries, then reads the range back to verify it
    // (so at most 255 bytes per call).
    bool WriteEEPROM(int32_t address, const KVBuffer& buffer);
    // Bytes per write request plus 4.
    int32_t UCBufferSize() const { return maxPayload_ + 4; }
    void SetUCBufferSize(int32_t size) { maxPayload_ = size - 4; }

signals:
    void Reading(int32_t done, int32_t total);
    void Writing(int32_t done, int32_t total);

private:
    enum class Reply { None, Read, Write };

    bool WriteChunk(int32_t address, const KVBuffer& chunk, int32_t& written);
    bool WriteChunkWithRetries(int32_t address, const KVBuffer& chunk, int32_t& written);
    void StartReplyWait(Reply expected);
    void StopReplyWait() { waiting_ = Reply::None; }
    bool WaitForReply();
    // False (after a message box) when address..address+length-1 leaves the
    // 16-bit address space.
    bool CheckRange(int32_t address, int32_t length);
    void ShowError(const QString& text);

    KVCommLink& link_;
    IUi& ui_;
    int32_t maxPayload_ = 1;
    KVBuffer readData_;
    uint32_t replyWaitStart_ = 0;
    Reply waiting_ = Reply::None;
    // The length a read reply must have; -1 takes any.
    int32_t expectedReadLength_ = -1;
};

} // namespace app
