/*
 * Forwards update runs and error messages to a shared library loaded on first need. ShowError and
 * RunUpdate both go through Open, which binds the module's functions and opens the one session
 * they share; the destructor closes it.
 */
#include "launcher/UpdateModule.h"

#include <exception>
#include <ostream>

namespace launcher {

UpdateModule::~UpdateModule() {
    // A session exists only after every function was bound, so close_ is callable here.
    if (session_ != nullptr)
        close_(session_);
}

bool UpdateModule::Open() {
    // Loading is tried once: later calls repeat the first result, without another attempt or
    // message.
    if (tried_)
        return session_ != nullptr;
    tried_ = true;
    std::filesystem::path folder;
    try {
        folder = launcherFolder_();
    } catch (const std::exception& e) {
        errors_ << e.what() << std::endl;
        return false;
    }
    library_ = platform::SharedLibrary((folder / kUpdateModule).string());
    auto open = library_.Bind<UpdateModuleOpen>(kUpdateModuleOpen);
    run_ = library_.Bind<UpdateModuleRun>(kUpdateModuleRun);
    showError_ = library_.Bind<UpdateModuleShowError>(kUpdateModuleShowError);
    close_ = library_.Bind<UpdateModuleClose>(kUpdateModuleClose);
    if (open == nullptr || run_ == nullptr || showError_ == nullptr || close_ == nullptr) {
        errors_ << "Cannot load " << kUpdateModule << ": " << library_.Error() << std::endl;
        return false;
    }
    // Qt, once loaded, leaves handlers behind that run at exit.
    library_.KeepLoaded();
    session_ = open(programName_.c_str());
    return session_ != nullptr;
}

void UpdateModule::ShowError(const std::string& text) {
    if (Open())
        showError_(session_, text.c_str());
    else
        errors_ << text << std::endl; // nowhere else to say it
}

UpdateOutcome UpdateModule::RunUpdate(const std::filesystem::path& folder, std::string& startupArguments) {
    if (!Open())
        return UpdateOutcome::FailedUntouched; // nothing could be replaced without it
    // Without captures the lambda converts to a plain function pointer, so the target string
    // travels as context; the text is copied during the call.
    auto receive = [](void* context, const char* text) { *static_cast<std::string*>(context) = text; };
    int outcome = run_(session_, folder.c_str(), receive, &startupArguments);
    switch (outcome) {
    case static_cast<int>(UpdateOutcome::Installed):
        return UpdateOutcome::Installed;
    case static_cast<int>(UpdateOutcome::Skipped):
        return UpdateOutcome::Skipped;
    case static_cast<int>(UpdateOutcome::FailedUntouched):
        return UpdateOutcome::FailedUntouched;
    // A value outside the known outcomes counts as Failed, so the launcher does not start the
    // program on an unclear result.
    default:
        return UpdateOutcome::Failed;
    }
}

} // namespace launcher
