/*
 * Wraps one handle of the FTDI function table, turning its status codes into bool results. Open
 * gets the table, checks that the chip may be taken, and only then opens it, so a port it returns
 * starts with a live handle. The other calls test the handle first, so they fail plainly once
 * Close has run.
 */
#include "kvlib/linux/FtdiPort.h"

#include "kvlib/linux/DeviceTree.h"
#include "kvlib/linux/FtdiAccess.h"

namespace kvlib {

FtdiPort::~FtdiPort() {
    Close();
}

std::shared_ptr<FtdiPort> FtdiPort::Open(uint32_t locationId) {
    const FtdiFunctions* functions = FtdiLibrary::Functions();
    if (!functions)
        return nullptr;
    // Checked again here: a program may have opened the chip's tty since the
    // device list was made, and opening would take the chip from under it.
    if (auto node = DeviceTree::FromEnvironment().FindFtdi(locationId); node && !FtdiAccess::MayOpen(*node))
        return nullptr;
    FtdiHandle handle = nullptr;
    if (functions->open(locationId, &handle) != kFtdiOk || !handle)
        return nullptr;
    return std::make_shared<FtdiPort>(functions, handle);
}

void FtdiPort::Close() {
    if (handle_)
        functions_->close(handle_);
    // Clearing the handle makes a second Close do nothing, which matters because the destructor
    // closes again after an explicit Close.
    handle_ = nullptr;
}

bool FtdiPort::SetBaudRate(uint32_t baud) {
    return handle_ && functions_->setBaudRate(handle_, baud) == kFtdiOk;
}

bool FtdiPort::ConfigureLine() {
    if (!handle_)
        return false;
    // The result is held back so that flow control is still set when this call fails; both must
    // succeed for true.
    bool ok =
        functions_->setDataCharacteristics(handle_, kFtdiBits8, kFtdiStopBits2, kFtdiParityNone) == kFtdiOk;
    return functions_->setFlowControl(handle_, kFtdiFlowNone, 0, 0) == kFtdiOk && ok;
}

bool FtdiPort::SetTimeouts(uint32_t readMs, uint32_t writeMs) {
    return handle_ && functions_->setTimeouts(handle_, readMs, writeMs) == kFtdiOk;
}

bool FtdiPort::Read(uint8_t* buffer, uint32_t capacity, uint32_t& count) {
    count = 0;
    uint32_t got = 0;
    if (!handle_ || functions_->read(handle_, buffer, capacity, &got) != kFtdiOk)
        return false;
    // The count is capped at the capacity, so a caller can use it as a bound on its own buffer.
    count = got < capacity ? got : capacity;
    return true;
}

bool FtdiPort::Write(const uint8_t* bytes, uint32_t length, uint32_t& written) {
    written = 0;
    uint32_t sent = 0;
    if (!handle_ || functions_->write(handle_, bytes, length, &sent) != kFtdiOk)
        return false;
    written = sent < length ? sent : length;
    return true;
}

bool FtdiPort::SetCbusLevel(bool high) {
    return handle_ && functions_->setBitMode(handle_, high ? 0xFF : 0xF0, kFtdiBitModeCbus) == kFtdiOk;
}

bool FtdiPort::IsAlive() const {
    uint32_t rx = 0, tx = 0, events = 0;
    return handle_ && functions_->getStatus(handle_, &rx, &tx, &events) == kFtdiOk;
}

} // namespace kvlib
