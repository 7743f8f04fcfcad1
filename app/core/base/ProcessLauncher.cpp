#include "app/core/base/ProcessLauncher.h"

#include "platform/Process.h"

namespace kvapp {

bool ProcessLauncher::Start(const std::string& path, const std::vector<std::string>& arguments) {
    return platform::StartProcess(path, arguments);
}

} // namespace kvapp
