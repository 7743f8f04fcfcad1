#pragma once
// The launcher's way to the update module: loaded from the launcher's own
// folder the first time an update must run or an error be shown, so that a
// start with nothing pending loads neither Qt nor the patcher and its HTTP
// stack. Without the module an update fails before anything is replaced (the
// program then starts as it is) and the reason goes to the error stream.

#include "launcher/ILauncherUi.h"
#include "launcher/IUpdateRunner.h"
#include "launcher/UpdateModuleAbi.h"
#include "platform/SharedLibrary.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

namespace launcher {

class UpdateModule final : public ILauncherUi, public IUpdateRunner {
public:
    // launcherFolder may throw, as LauncherContext's does.
    UpdateModule(std::function<std::filesystem::path()> launcherFolder, std::string programName,
                 std::ostream& errors)
        : launcherFolder_(std::move(launcherFolder)), programName_(std::move(programName)), errors_(errors) {}
    ~UpdateModule() override;
    UpdateModule(const UpdateModule&) = delete;
    UpdateModule& operator=(const UpdateModule&) = delete;

    void ShowError(const std::string& text) override;
    UpdateOutcome RunUpdate(const std::filesystem::path& folder, std::string& startupArguments) override;

private:
    // True once the module is loaded and a session open.
    bool Open();

    std::function<std::filesystem::path()> launcherFolder_;
    std::string programName_;
    std::ostream& errors_;
    bool tried_ = false;
    platform::SharedLibrary library_;
    void* session_ = nullptr;
    UpdateModuleRun run_ = nullptr;
    UpdateModuleShowError showError_ = nullptr;
    UpdateModuleClose close_ = nullptr;
};

} // namespace launcher
