#pragma once

#include <string>
#include <vector>

namespace launcher {

// Starts a program by absolute path with an argument vector, in the current
// directory, without waiting for it.
class IProgramStarter {
public:
    virtual ~IProgramStarter() = default;
    // arguments exclude the program itself; false when it could not be started.
    virtual bool StartProgram(const std::string& path, const std::vector<std::string>& arguments) = 0;
};

} // namespace launcher
