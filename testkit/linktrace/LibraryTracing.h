#pragma once
// The four recording procedures as the library's core takes them, for tests
// that link the core rather than calling its exports: a port or link given
// LibraryTrace() reports into Trace() while tracing is on.

#include "kvlib/link/DebugCallbacks.h"
#include "testkit/linktrace/LinkTrace.h"

namespace testkit {

// Turns the procedures on with a clear record; StopTracing turns them off.
void StartTracing();
void StopTracing();
// The callbacks to give to a port (PortHandle::ReportTo) or link; they live
// for the test program.
const kvlib::DebugCallbacks* LibraryTrace();

} // namespace testkit
