#include "platform/Process.h"

#include <csignal>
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
    // A caller may ignore broken pipes for itself; the program it starts gets
    // the default, as when it is started on its own.
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return false;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    bool started = posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv.data(), environ) == 0;
    posix_spawnattr_destroy(&attributes);
    return started;
}

} // namespace platform
