/*
 * Creates files along with their parent folders, lists folder trees by relative name, and runs
 * code in a forked process whose result comes back as an exit status.
 */
#include "testkit/filelayer/FileTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace testkit {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

namespace {

// The prefix grows with each level: folder a holding file b yields both "a" and "a/b".
void AddNames(const fs::path& folder, const fs::path& prefix, std::vector<std::string>& names) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        fs::path name = prefix / entry.path().filename();
        names.push_back(name.string());
        // Links are names, never followed: a test may hold a circle of them.
        if (!entry.is_symlink() && entry.is_directory())
            AddNames(entry.path(), name, names);
    }
}

} // namespace

std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    AddNames(folder, {}, names);
    std::sort(names.begin(), names.end());
    return names;
}

int RunInChild(const std::function<int()>& body) {
    pid_t child = ::fork();
    if (child < 0)
        return -2;
    if (child == 0) {
        // This stays the exit status when body throws, so no exception travels up into the child's
        // copy of the caller.
        int code = 98;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    // Only the low 8 bits survive: a body returning 256 reads as 0, and one returning -1 as 255.
    return WEXITSTATUS(status);
}

} // namespace testkit
