/*
 * Keeps the port, its link and the trace callbacks connected as devices open and close.
 */
#include "kvlib/exports/LibraryState.h"

namespace kvlib {

LibraryState::LibraryState() {
    port.ReportTo(&callbacks);
    link.ReportTo(&callbacks);
}

bool LibraryState::OpenPort(const DeviceCandidate& candidate) {
    port = kvlib::OpenPort(candidate);
    // The assignment replaced the whole port object, so its reporting target is set again.
    port.ReportTo(&callbacks);
    if (port.Kind() == PortKind::None)
        return false;
    link = LinkState(port);
    return true;
}

void LibraryState::ClosePort() {
    kvlib::ClosePort(port);
    // A fresh link drops the state that belonged to the closed port.
    link = LinkState();
    link.ReportTo(&callbacks);
}

namespace {
LibraryState g_state;
} // namespace

LibraryState& State() {
    return g_state;
}

} // namespace kvlib
