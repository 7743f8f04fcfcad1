#pragma once

#include "launcher/IProgramStarter.h"

namespace launcher {

// Runs the main program in the launcher's own process (exec): nothing of the
// launcher stays behind, and the main program's start does not wait for a
// second process to be made. Returns only when the program could not be run.
class ProgramReplacer final : public IProgramStarter {
public:
    bool StartProgram(const std::string& path, const std::vector<std::string>& arguments) override;
};

} // namespace launcher
