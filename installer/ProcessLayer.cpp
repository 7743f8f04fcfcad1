#include "installer/ProcessLayer.h"

#include "platform/Process.h"

#include <utility>

namespace portfit {

namespace {

class SpawnedChild final : public IChildProcess {
public:
    explicit SpawnedChild(platform::Process process) : process_(std::move(process)) {}
    bool HasEnded() override { return process_.Poll().has_value(); }

private:
    platform::Process process_;
};

} // namespace

StartResult ProcessLayer::Start(const std::string& program, const std::vector<std::string>& arguments) {
    platform::Process process = platform::Process::Start(program, arguments);
    if (!process.Started())
        return StartResult{process.Error(), nullptr};
    return StartResult{0, std::make_unique<SpawnedChild>(std::move(process))};
}

} // namespace portfit
