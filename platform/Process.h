#pragma once
// Starting another program: an absolute path and an argument vector, never a
// shell, so no text can change what runs.

#include <string>
#include <vector>

namespace platform {

// Starts path with the arguments (argv[0] is path) and does not wait; false
// when it could not be started.
bool StartProcess(const std::string& path, const std::vector<std::string>& arguments);

} // namespace platform
