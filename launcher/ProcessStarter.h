#pragma once

#include "launcher/IProgramStarter.h"

namespace kvlauncher {

// Starts programs with posix_spawn; the child inherits the current directory
// and the environment.
class ProcessStarter final : public IProgramStarter {
public:
    bool StartProgram(const std::string& path, const std::vector<std::string>& arguments) override;
};

} // namespace kvlauncher
