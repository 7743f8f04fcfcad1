/*
 * Hands the path and arguments to platform::StartProcess and returns its result unchanged.
 */
#include "launcher/ProcessStarter.h"

#include "platform/Process.h"

namespace kvlauncher {

bool ProcessStarter::StartProgram(const std::string& path, const std::vector<std::string>& arguments) {
    return platform::StartProcess(path, arguments);
}

} // namespace kvlauncher
