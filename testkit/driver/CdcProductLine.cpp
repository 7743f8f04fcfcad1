#include "testkit/driver/CdcProductLine.h"

namespace testkit {

CdcProductLine::~CdcProductLine() {
    Close();
}

bool CdcProductLine::Open() {
    usb_.SetHostDataListener([this] { Wake(); });
    return true;
}

void CdcProductLine::Close() {
    usb_.SetHostDataListener(nullptr);
}

SimTransport::Input CdcProductLine::Wait(std::chrono::milliseconds timeout) {
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, timeout, [this] { return signalled_; });
        signalled_ = false;
    }
    Input in;
    in.line = usb_.TakeNewFromHost();
    return in;
}

void CdcProductLine::Write(const std::vector<uint8_t>& bytes, const std::function<bool()>&) {
    // The device holds the bytes until the driver reads them, as the adapter's
    // own buffer would; the driver's back-pressure keeps the rest there.
    usb_.SendToHost(bytes);
}

void CdcProductLine::Wake() {
    std::lock_guard lock(mutex_);
    signalled_ = true;
    changed_.notify_all();
}

} // namespace testkit
