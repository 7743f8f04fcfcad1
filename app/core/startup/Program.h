#pragma once
// The program-wide context: the start-up switches and restart request and the
// seams every part of the main program reaches (user interface, library,
// clock, process start, settings store, chance). One exists while the program
// runs; it attaches the debug output to its user interface and switches. The
// settings store is the caller's, so tests can give each program its own.

#include "app/core/base/system/SystemRandom.h"
#include "app/core/startup/Startup.h"

namespace platform {
class IClock;
class IRegistry;
} // namespace platform

namespace app {

class ILinkApi;
class IProcessLauncher;
class IUi;

class Program {
public:
    Program(IUi& ui, ILinkApi& link, platform::IClock& clock, IProcessLauncher& launcher,
            platform::IRegistry& registry);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    Startup& startup() { return startup_; }
    IUi& ui() { return ui_; }
    ILinkApi& link() { return link_; }
    platform::IClock& clock() { return clock_; }
    IProcessLauncher& launcher() { return launcher_; }
    platform::IRegistry& registry() { return registry_; }
    // The system's source unless a test scripts its own.
    IRandom& random() { return *random_; }
    void SetRandom(IRandom& random) { random_ = &random; }

private:
    Startup startup_;
    IUi& ui_;
    ILinkApi& link_;
    platform::IClock& clock_;
    IProcessLauncher& launcher_;
    platform::IRegistry& registry_;
    SystemRandom systemRandom_;
    IRandom* random_ = &systemRandom_;
};

} // namespace app
