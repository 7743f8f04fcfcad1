/*
 * Finds the running executable's folder through Linux's /proc/self/exe link.
 */
#include "platform/ProgramFolder.h"

namespace platform {

std::filesystem::path ProgramFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

} // namespace platform
