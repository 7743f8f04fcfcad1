#include "launcher/ProgramReplacer.h"

#include "platform/Process.h"

namespace launcher {

bool ProgramReplacer::StartProgram(const std::string& path, const std::vector<std::string>& arguments) {
    // Replace returns only when the program could not be run; the launcher
    // then shows its own message, so the reason goes unused.
    [[maybe_unused]] const int error = platform::Process::Replace(path, arguments);
    return false;
}

} // namespace launcher
