#pragma once
// An update run with the patcher: the installation in a folder is brought up
// to date from the update server, with the progress window appearing once the
// run has taken a second.

#include "launcher/IUpdateRunner.h"
#include "launcher/IUpdateUi.h"
#include "platform/Clock.h"

#include <iosfwd>
#include <string>

namespace launcher {

struct UpdateRunContext {
    // Monotonic: the one-second delay before the window appears must not
    // depend on processor time or on the wall clock being set.
    platform::IClock& clock;
    platform::ISleeper& sleeper;
    IUpdateUi& ui;
    std::ostream& errors;
    std::string updateUrl; // the update host followed by kUpdatePath
    std::string publicKey;
};

class UpdateRun final : public IUpdateRunner {
public:
    explicit UpdateRun(UpdateRunContext context) : context_(std::move(context)) {}

    UpdateOutcome RunUpdate(const std::filesystem::path& folder, std::string& startupArguments) override;

private:
    UpdateRunContext context_;
};

} // namespace launcher
