/*
 * Switches the recording callbacks on and off in one static table, so the pointer from
 * LibraryTrace stays valid across both changes.
 */
#include "testkit/linktrace/LibraryTracing.h"

namespace testkit {
namespace {

kvlib::DebugCallbacks& Callbacks() {
    static kvlib::DebugCallbacks callbacks;
    return callbacks;
}

} // namespace

void StartTracing() {
    Callbacks() = {OnReceived, OnSent, OnSending, OnLinkError};
    Trace().Clear();
}

void StopTracing() {
    Callbacks() = {};
}

const kvlib::DebugCallbacks* LibraryTrace() {
    return &Callbacks();
}

} // namespace testkit
