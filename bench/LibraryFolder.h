#pragma once
// Where the benchmarks that load libKVLib.so find it: KVLINK_OUT_DIR when set
// (scripts/bench sets it), else the build's out/ beside bench-bin/.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

inline std::string LibraryFolder() {
    if (const char* dir = std::getenv("KVLINK_OUT_DIR"))
        return dir;
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "out").string();
}

} // namespace bench
