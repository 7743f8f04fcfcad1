#pragma once
// The real process start (platform::Process): an absolute path, never a
// shell; a started program is reaped when it ends.

#include "app/core/base/system/IProcessLauncher.h"

namespace app {

class ProcessLauncher final : public IProcessLauncher {
public:
    bool Start(const std::string& path, const std::vector<std::string>& arguments) override;
    std::unique_ptr<IWatchedProgram> StartWatched(const std::string& path,
                                                  const std::vector<std::string>& arguments) override;
};

} // namespace app
