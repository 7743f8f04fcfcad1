#pragma once
// The real process start: posix_spawn of an absolute path, never a shell.

#include "app/core/base/IProcessLauncher.h"

namespace kvapp {

class ProcessLauncher final : public IProcessLauncher {
public:
    bool Start(const std::string& path, const std::vector<std::string>& arguments) override;
};

} // namespace kvapp
