/*
 * Each call makes a request of one type bound to this handle's file object, fills in its buffers,
 * sends it and returns it without waiting. The buffers are set before SendRequest, because the
 * request belongs to the driver's processing from then on.
 */
#include "testkit/driver/SimulatedHandle.h"

namespace testkit {

using namespace driver::kfw;

RequestPtr SimulatedHandle::Make(RequestType type) {
    return std::make_shared<Request>(device_.GetDispatcher(), type, file_.get());
}

RequestPtr SimulatedHandle::Read(size_t length) {
    RequestPtr request = Make(RequestType::Read);
    request->output.assign(length, 0);
    device_.SendRequest(request);
    return request;
}

RequestPtr SimulatedHandle::Write(std::vector<uint8_t> bytes) {
    RequestPtr request = Make(RequestType::Write);
    request->input = std::move(bytes);
    device_.SendRequest(request);
    return request;
}

RequestPtr SimulatedHandle::Control(uint32_t code, std::vector<uint8_t> input, size_t outputLength) {
    RequestPtr request = Make(RequestType::DeviceControl);
    request->ioControlCode = code;
    request->input = std::move(input);
    request->output.assign(outputLength, 0);
    device_.SendRequest(request);
    return request;
}

RequestPtr SimulatedHandle::Send(RequestType type) {
    RequestPtr request = Make(type);
    device_.SendRequest(request);
    return request;
}

void SimulatedHandle::Close() {
    // The destructor calls Close as well, so a handle whose file has already been given up is
    // skipped.
    if (file_)
        device_.CleanupAndClose(std::move(file_));
}

} // namespace testkit
