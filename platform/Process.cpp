#include "platform/Process.h"

#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace platform {

bool StartProcess(const std::string& path, const std::vector<std::string>& arguments) {
    if (path.empty() || path.front() != '/' || access(path.c_str(), X_OK) != 0)
        return false;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}

} // namespace platform
