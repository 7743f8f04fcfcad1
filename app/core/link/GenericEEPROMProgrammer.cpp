/*
 * Transfers EEPROM bytes as request and reply packets while stepping the link in a blocking loop.
 * Each request is followed by StartReplyWait and WaitForReply; ProcessPacket, called while the
 * loop runs, ends the wait by setting waiting_ back to None and leaves read bytes in readData_.
 * WriteEEPROM sends chunks through WriteChunkWithRetries, then uses ReadEEPROM to compare the
 * result. The wait state is a single set of fields, so only one request may be outstanding at a
 * time.
 */
#include "app/core/link/GenericEEPROMProgrammer.h"

#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/uiseam/IUi.h"
#include "app/core/base/values/KVLib.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVPacket.h"

#include <algorithm>

namespace app {

namespace {

constexpr int32_t kReadRequest = 0xD0;
constexpr int32_t kReadReply = 0x50;
constexpr int32_t kWriteRequest = 0xD1;
constexpr int32_t kWriteReply = 0x51;

constexpr int32_t kReplyTimeoutMs = 500;
constexpr int32_t kWholeChunkTries = 8;
constexpr int32_t kSingleByteTries = 4;
constexpr uint32_t kRetryPauseMs = 50;
constexpr int32_t kLargestChunk = 250;
constexpr int32_t kLargestRead = 255;
constexpr int32_t kAddressSpace = 65536;

} // namespace

GenericEEPROMProgrammer::GenericEEPROMProgrammer(KVCommLink& link, IUi& ui, QObject* parent)
    : QObject(parent), link_(link), ui_(ui) {}

void GenericEEPROMProgrammer::ShowError(const QString& text) {
    // The message box waits for the user, so the busy cursor is taken away first.
    ui_.SetBusyCursor(false);
    ui_.MessageBox(text, QStringLiteral("Error"), MessageIcon::Critical, MessageButtons::Ok);
}

bool GenericEEPROMProgrammer::Connect(const QString& className, const QString& deviceName,
                                      bool acceptAnyProduct) {
    if (!link_.IsConnected()) {
        ShowError(QStringLiteral("No KVLink is connected."));
        return false;
    }
    if (link_.Connect(className, acceptAnyProduct)) {
        return true;
    }
    ShowError(QStringLiteral("Unable to connect to the %1.").arg(deviceName));
    return false;
}

void GenericEEPROMProgrammer::Disconnect(bool resetAfterwards) {
    link_.DisconnectAndBlock(resetAfterwards);
}

void GenericEEPROMProgrammer::ProcessPacket(const KVPacket& packet) {
    // Only the kind of reply that the wait expects ends it: a late
    // acknowledgement must not pass for read data, nor a late read reply for
    // an acknowledgement. A read reply is taken as it came, whatever its
    // length, unless the read asked for exactly its length: one cut short
    // or padded is no answer to it.
    if (packet.Channel() == kReadReply && waiting_ == Reply::Read) {
        // A reply of the wrong length leaves the wait running: the right one may still arrive
        // before the timeout.
        if (expectedReadLength_ >= 0 && packet.buffer().Length() != expectedReadLength_) {
            KVDebug::DebugPrint(QStringLiteral("Read reply of %1 bytes where %2 were asked for.")
                                    .arg(packet.buffer().Length())
                                    .arg(expectedReadLength_));
            return;
        }
        readData_ = packet.buffer().Clone();
        StopReplyWait();
    } else if (packet.Channel() == kWriteReply && waiting_ == Reply::Write) {
        StopReplyWait();
    }
}

bool GenericEEPROMProgrammer::CheckRange(int32_t address, int32_t length) {
    // Subtracting the length keeps the sum from overflowing for a large address. For 16 bytes the
    // highest address allowed is 65520, whose last byte lies at 65535.
    if (address >= 0 && address <= kAddressSpace - length) {
        return true;
    }
    ShowError(QStringLiteral("The EEPROM range %1 to %2 lies outside the addresses 0 to 65535.")
                  .arg(address)
                  .arg(static_cast<int64_t>(address) + length - 1));
    return false;
}

void GenericEEPROMProgrammer::StartReplyWait(Reply expected) {
    replyWaitStart_ = link_.Now();
    waiting_ = expected;
}

// Steps the link until the expected reply arrives, 500 ms have passed since StartReplyWait or the
// link is no longer ready. Only the first of these counts as success.
bool GenericEEPROMProgrammer::WaitForReply() {
    KVCommLink::BlockingLoop loop(link_);
    while (link_.MillisecondsSince(replyWaitStart_) < kReplyTimeoutMs && waiting_ != Reply::None &&
           link_.ready()) {
        loop.Pass();
    }
    // This must be read before StopReplyWait, which sets waiting_ to None whether or not a reply
    // came.
    const bool replied = waiting_ == Reply::None;
    StopReplyWait();
    return replied;
}

bool GenericEEPROMProgrammer::ReadEEPROM(int32_t address, int32_t length, KVBuffer& buffer,
                                         ReplyLength accept) {
    TransferHold::Scope hold(link_.Transfers());
    KVDebug::Assert(length >= 0 && length <= kLargestRead);
    // The caller's buffer is emptied before any check, so after a failed read it holds no bytes
    // from an earlier one.
    buffer.Clear();
    if (length == 0) {
        return true;
    }
    if (!CheckRange(address, length)) {
        return false;
    }
    KVPacket request;
    request.SetChannel(kReadRequest);
    // The address goes low byte first: 4660 (0x1234) is sent as 0x34, 0x12. CheckRange has made
    // sure that it fits in two bytes.
    request.buffer().Append(static_cast<uint8_t>(address % 256));
    request.buffer().Append(static_cast<uint8_t>(address / 256));
    request.buffer().Append(static_cast<uint8_t>(length));
    request.Send(link_.Api());
    emit Reading(0, length);
    // Set before the wait starts, since ProcessPacket consults it as soon as a read reply comes
    // in.
    expectedReadLength_ = accept == ReplyLength::Exact ? length : -1;
    StartReplyWait(Reply::Read);
    const bool replied = WaitForReply();
    expectedReadLength_ = -1;
    if (!replied) {
        ShowError(QStringLiteral("Read timed out."));
        return false;
    }
    emit Reading(length, length);
    buffer = readData_;
    readData_.Clear();
    return true;
}

// Sends one chunk and waits for its acknowledgement. written grows only after that, so a failed
// call can be repeated with the same arguments and goes to the same address.
bool GenericEEPROMProgrammer::WriteChunk(int32_t address, const KVBuffer& chunk, int32_t& written) {
    const int32_t at = address + written;
    KVPacket request;
    request.SetChannel(kWriteRequest);
    request.buffer().Append(static_cast<uint8_t>(at % 256));
    request.buffer().Append(static_cast<uint8_t>(at / 256));
    request.buffer().AppendBuffer(chunk);
    request.Send(link_.Api());
    StartReplyWait(Reply::Write);
    if (!WaitForReply()) {
        return false;
    }
    written += chunk.Length();
    return true;
}

bool GenericEEPROMProgrammer::WriteChunkWithRetries(int32_t address, const KVBuffer& chunk,
                                                    int32_t& written) {
    KVCommLink::BlockingLoop loop(link_);
    for (int32_t attempt = 0; attempt < kWholeChunkTries; ++attempt) {
        if (WriteChunk(address, chunk, written)) {
            return true;
        }
        loop.Pause(kRetryPauseMs);
    }
    // Some products take long chunks badly; byte by byte still gets through.
    for (const KVBuffer& single : chunk.Split(1)) {
        bool done = false;
        for (int32_t attempt = 0; attempt < kSingleByteTries && !done; ++attempt) {
            // Each acknowledged byte advances written by one, so the next single byte goes to the
            // address after it.
            done = WriteChunk(address, single, written);
            if (!done) {
                loop.Pause(kRetryPauseMs);
            }
        }
        // One byte that fails all its tries ends the write; bytes acknowledged before it stay in
        // the EEPROM.
        if (!done) {
            return false;
        }
    }
    return true;
}

bool GenericEEPROMProgrammer::WriteEEPROM(int32_t address, const KVBuffer& buffer) {
    // Held over all chunks and the read-back; ReadEEPROM opens its own scope inside this one.
    TransferHold::Scope hold(link_.Transfers());
    const int32_t total = buffer.Length();
    if (total == 0) {
        return true;
    }
    if (!CheckRange(address, total)) {
        return false;
    }
    if (total > kLargestRead) {
        // The read-back that verifies a write takes at most 255 bytes.
        ShowError(
            QStringLiteral("Can't write %1 bytes at once: at most 255 bytes can be read back to verify them.")
                .arg(total));
        return false;
    }
    int32_t written = 0;
    // The chunk size follows SetUCBufferSize, up to 250 bytes. A buffer size of 64 gives a payload
    // of 60, so 150 bytes go out as 60, 60 and 30; until a size is set, each request carries one
    // byte.
    for (const KVBuffer& chunk : buffer.Split(std::min(maxPayload_, kLargestChunk))) {
        if (!WriteChunkWithRetries(address, chunk, written)) {
            ShowError(
                QStringLiteral("Write timed out.\n\nIf this problem occurs often, try connecting through a "
                               "powered USB hub."));
            return false;
        }
    }
    // Holds because every chunk that succeeded, whole or byte by byte, added exactly its own
    // length.
    KVDebug::Assert(written == total);
    emit Writing(written, total);

    KVBuffer readBack;
    // Reads with AsReceived, so a reply of another length reaches the comparison below instead of
    // ending as a timeout.
    if (!ReadEEPROM(address, total, readBack)) {
        ShowError(QStringLiteral("Couldn't read back the EEPROM to verify it."));
        return false;
    }
    if (!KVLib::ByteArraysEqual(buffer.GetDataArray(), readBack.GetDataArray())) {
        ShowError(QStringLiteral("The EEPROM written does not match the EEPROM read.\n\nYou may want to try "
                                 "programming again."));
        return false;
    }
    return true;
}

} // namespace app
