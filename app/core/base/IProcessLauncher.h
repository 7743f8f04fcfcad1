#pragma once
// Starting other programs, behind a seam so that logic can be tested without
// starting anything.

#include <string>
#include <vector>

namespace kvapp {

class IProcessLauncher {
public:
    virtual ~IProcessLauncher() = default;
    // Starts the program at an absolute path without waiting; false on failure.
    virtual bool Start(const std::string& path, const std::vector<std::string>& arguments) = 0;
};

} // namespace kvapp
