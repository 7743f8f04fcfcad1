#pragma once

#include "launcher/IProgramStarter.h"

namespace testkit {

// The launcher's way of starting the main program for in-process tests: the
// launcher itself replaces its process (ProgramReplacer), which would replace
// the test. This starts the program beside the caller through
// platform::Process; the child inherits the current directory and the
// environment, and is reaped should it end first.
class ProcessStarter final : public launcher::IProgramStarter {
public:
    bool StartProgram(const std::string& path, const std::vector<std::string>& arguments) override;
};

} // namespace testkit
