#pragma once

#include <filesystem>

namespace platform {

// The folder of the running executable (not the current directory): where the
// suite's programs, libraries and installation files lie side by side.
std::filesystem::path ProgramFolder();

} // namespace platform
