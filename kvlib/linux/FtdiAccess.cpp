#include "kvlib/linux/FtdiAccess.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace kvlib {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

bool IsProcessId(const char* name) {
    if (*name == '\0')
        return false;
    for (; *name != '\0'; ++name)
        if (*name < '0' || *name > '9')
            return false;
    return true;
}

// Which of `nodes` (resolved paths) some process has open. The links of the
// open files name the node they were opened through with symbolic links
// resolved; reading them never touches the files themselves. Plain directory
// calls keep a pass over a desktop's thousands of open files cheap, as the
// adapters are looked for at every tick of the link.
std::set<std::string> OpenedAmong(const std::set<std::string>& nodes, const fs::path& procRoot) {
    std::set<std::string> opened;
    Dir proc(opendir(procRoot.c_str()));
    if (!proc)
        return opened;
    while (const dirent* process = readdir(proc.get())) {
        if (!IsProcessId(process->d_name))
            continue;
        Dir fds(opendir((procRoot / process->d_name / "fd").c_str()));
        if (!fds) // gone, or another user's
            continue;
        while (const dirent* fd = readdir(fds.get())) {
            char link[PATH_MAX];
            const ssize_t n = readlinkat(dirfd(fds.get()), fd->d_name, link, sizeof link);
            if (n <= 0 || n == static_cast<ssize_t>(sizeof link))
                continue;
            if (auto it = nodes.find(std::string(link, static_cast<std::size_t>(n))); it != nodes.end())
                opened.insert(*it);
        }
        if (opened.size() == nodes.size())
            break;
    }
    return opened;
}

} // namespace

std::vector<FtdiUsbNode> FtdiAccess::Openable(std::vector<FtdiUsbNode> chips, const fs::path& procRoot) {
    // The effective ids decide, as they do for the open itself.
    std::erase_if(chips, [](const FtdiUsbNode& chip) {
        return chip.usbNode.empty() ||
               faccessat(AT_FDCWD, chip.usbNode.c_str(), R_OK | W_OK, AT_EACCESS) != 0;
    });
    std::set<std::string> ttys;
    for (const auto& chip : chips)
        for (const auto& tty : chip.ttyNodes) {
            std::error_code ec;
            if (fs::path resolved = fs::canonical(tty, ec); !ec) // no node: nobody has it open
                ttys.insert(resolved.string());
        }
    if (ttys.empty())
        return chips;
    const std::set<std::string> opened = OpenedAmong(ttys, procRoot);
    std::erase_if(chips, [&](const FtdiUsbNode& chip) {
        return std::any_of(chip.ttyNodes.begin(), chip.ttyNodes.end(), [&](const std::string& tty) {
            std::error_code ec;
            const fs::path resolved = fs::canonical(tty, ec);
            return !ec && opened.count(resolved.string()) > 0;
        });
    });
    return chips;
}

} // namespace kvlib
