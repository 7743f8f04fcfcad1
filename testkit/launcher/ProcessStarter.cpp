#include "testkit/launcher/ProcessStarter.h"

#include "platform/Process.h"

namespace testkit {

bool ProcessStarter::StartProgram(const std::string& path, const std::vector<std::string>& arguments) {
    // The main program outlives the launcher as a rule; letting go of the
    // child has it reaped should it end first.
    return platform::Process::Start(path, arguments).Started();
}

} // namespace testkit
