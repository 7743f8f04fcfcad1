#include "launcher/ProgramReplacer.h"

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace kvlauncher {

bool ProgramReplacer::StartProgram(const std::string& path, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The launcher ignores broken pipes for itself only; an ignored signal
    // would stay ignored in the program that replaces it.
    struct sigaction previous {};
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    ::sigaction(SIGPIPE, &usual, &previous);
    std::cout.flush();
    std::cerr.flush();
    ::execv(path.c_str(), argv.data());
    ::sigaction(SIGPIPE, &previous, nullptr);
    return false;
}

} // namespace kvlauncher
