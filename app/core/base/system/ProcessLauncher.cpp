#include "app/core/base/system/ProcessLauncher.h"

#include "platform/Process.h"

#include <utility>

namespace app {

namespace {

class WatchedProcess final : public IWatchedProgram {
public:
    explicit WatchedProcess(platform::Process process) : process_(std::move(process)) {}
    std::optional<int> ExitCode() override {
        const std::optional<platform::ProcessExit> exit = process_.Poll();
        if (!exit)
            return std::nullopt;
        return exit->exitCode;
    }

private:
    platform::Process process_;
};

} // namespace

bool ProcessLauncher::Start(const std::string& path, const std::vector<std::string>& arguments) {
    // Nobody waits for the programs started here (the launcher at a restart);
    // letting go of the child has it reaped when it ends.
    return platform::Process::Start(path, arguments).Started();
}

std::unique_ptr<IWatchedProgram> ProcessLauncher::StartWatched(const std::string& path,
                                                               const std::vector<std::string>& arguments) {
    platform::Process process = platform::Process::Start(path, arguments);
    if (!process.Started())
        return nullptr;
    return std::make_unique<WatchedProcess>(std::move(process));
}

} // namespace app
