#include "app/core/base/ProcessLauncher.h"

#include "platform/Process.h"

namespace kvapp {

bool ProcessLauncher::Start(const std::string& path, const std::vector<std::string>& arguments) {
    // Nobody waits for the programs started here (the driver installer, the
    // launcher at a restart); letting go of the child has it reaped when it ends.
    return platform::Process::Start(path, arguments).Started();
}

} // namespace kvapp
