// The trace procedures installed straight into the library state, for tests
// that link the library's core rather than calling its exports.

#include "testkit/linktrace/LinkTrace.h"

#include "kvlib/exports/LibraryState.h"

namespace testkit {

void StartTracing() {
    kvlib::State().callbacks = {OnReceived, OnSent, OnSending, OnLinkError};
    Trace().Clear();
}

void StopTracing() {
    kvlib::State().callbacks = {};
}

} // namespace testkit
