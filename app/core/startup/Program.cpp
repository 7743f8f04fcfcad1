/*
 * Attaches the debug output to this program's user interface and switches, and detaches it in the
 * destructor body, while startup_ still exists.
 */
#include "app/core/startup/Program.h"

#include "app/core/base/debug/KVDebug.h"

namespace app {

Program::Program(IUi& ui, ILinkApi& link, platform::IClock& clock, IProcessLauncher& launcher,
                 platform::IRegistry& registry)
    : ui_(ui), link_(link), clock_(clock), launcher_(launcher), registry_(registry) {
    KVDebug::Attach(&ui_, &startup_);
}

Program::~Program() {
    KVDebug::Attach(nullptr, nullptr);
}

} // namespace app
