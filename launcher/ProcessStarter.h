#pragma once

#include "launcher/IProgramStarter.h"

namespace kvlauncher {

// Starts programs through platform::Process beside the caller, which goes on
// running (the launcher itself replaces its process instead: ProgramReplacer);
// the child inherits the current directory and the environment, and is
// reaped should it end first.
class ProcessStarter final : public IProgramStarter {
public:
    bool StartProgram(const std::string& path, const std::vector<std::string>& arguments) override;
};

} // namespace kvlauncher
