/*
 * Gives launchers that implement only Start a default StartWatched, whose handle reports exit code
 * 0 from the first question on, even while the program runs.
 */
#include "app/core/base/system/IProcessLauncher.h"

namespace app {

namespace {

class EndedWell final : public IWatchedProgram {
public:
    std::optional<int> ExitCode() override { return 0; }
};

} // namespace

std::unique_ptr<IWatchedProgram> IProcessLauncher::StartWatched(const std::string& path,
                                                                const std::vector<std::string>& arguments) {
    if (!Start(path, arguments))
        return nullptr;
    return std::make_unique<EndedWell>();
}

} // namespace app
