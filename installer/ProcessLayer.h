#pragma once

#include "installer/IProcessLayer.h"

namespace installer {

// Starts programs through platform::Process, their standard error going
// through a pipe that Portfit reads whenever it asks whether the program has
// ended, and passes on to its own. A child let go of before it ends keeps
// running and is reaped in the background when it does.
class ProcessLayer final : public IProcessLayer {
public:
    StartResult Start(const std::string& program, const std::vector<std::string>& arguments) override;
};

} // namespace installer
