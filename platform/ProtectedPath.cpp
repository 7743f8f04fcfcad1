/*
 * Walks a path one name at a time, keeping two pieces of state: the folder reached so far, which
 * holds no links, and a queue of names still to come. A plain folder extends the first; a link
 * that passes the ownership check puts its target's names at the front of the queue, so they are
 * walked like the rest. The result is a path to open or an errno.
 */
#include "platform/ProtectedPath.h"

#include <cerrno>
#include <deque>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kMaxLinkHops = 40; // as the kernel's own limit

std::deque<std::string> Components(const std::string& path) {
    std::deque<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        // Leading, doubled and trailing slashes give empty pieces, which are dropped: "/a//b/"
        // becomes "a", "b".
        if (slash > start)
            parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool EndsWithParent(const std::string& folder) {
    return folder == ".." || (folder.size() >= 3 && folder.compare(folder.size() - 3, 3, "/..") == 0);
}

// `folder` holds no links, so its parent is its text without the last name.
std::string Parent(const std::string& folder) {
    if (folder == "/")
        return folder;
    // With no name left to drop, going up has to be spelled out: "" becomes "..", and ".." becomes
    // "../..".
    if (folder.empty() || EndsWithParent(folder))
        return Join(folder, "..");
    auto slash = folder.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? "/" : folder.substr(0, slash);
}

std::string WithRest(std::string path, const std::deque<std::string>& rest) {
    for (const std::string& name : rest)
        path = Join(path, name);
    return path;
}

// The user's own links pass at once. Otherwise a folder of mode 1777 owned by root passes only
// root's links, and one that cannot be examined passes none.
bool MayFollow(const std::string& folder, const struct stat& link) {
    if (link.st_uid == ::geteuid())
        return true;
    struct stat holder {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &holder) != 0)
        return false;
    const bool shared = (holder.st_mode & S_ISVTX) && (holder.st_mode & S_IWOTH);
    return !shared || holder.st_uid == link.st_uid;
}

} // namespace

ProtectedPath ResolveProtectedPath(const std::string& path, bool followLast) {
    std::deque<std::string> pending = Components(path);
    std::string resolved = !path.empty() && path.front() == '/' ? "/" : "";
    int hops = 0;
    while (!pending.empty()) {
        std::string name = std::move(pending.front());
        pending.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            resolved = Parent(resolved);
            continue;
        }
        std::string candidate = Join(resolved, name);
        struct stat linkStat {};
        const bool last = pending.empty();
        if (last && !followLast)
            return {std::move(candidate)};
        if (::lstat(candidate.c_str(), &linkStat) != 0 ||
            (!S_ISLNK(linkStat.st_mode) && !S_ISDIR(linkStat.st_mode))) {
            // Missing, or no folder: nothing more to follow, and the rest is
            // kept as written so that opening it fails as the kernel would.
            return {WithRest(std::move(candidate), pending)};
        }
        if (!S_ISLNK(linkStat.st_mode)) {
            resolved = std::move(candidate);
            continue;
        }
        // Counted over the whole walk, so links that point at each other end here: 40 are
        // followed, the 41st fails.
        if (++hops > kMaxLinkHops)
            return {{}, ELOOP};
        if (!MayFollow(resolved, linkStat))
            return {{}, EACCES};
        char target[4096];
        ssize_t n = ::readlink(candidate.c_str(), target, sizeof target);
        if (n <= 0) // gone meanwhile: opening it fails as the kernel's walk would
            return {WithRest(std::move(candidate), pending)};
        // A full buffer may hold a cut-off target, which could name something else.
        if (n == static_cast<ssize_t>(sizeof target))
            return {{}, ELOOP};
        const std::string next(target, static_cast<size_t>(n));
        if (next.front() == '/')
            resolved.assign(1, '/'); // an absolute target starts again at the root
        std::deque<std::string> spliced = Components(next);
        // `resolved` is still the link's own folder, where a relative target starts. For /a/l/c
        // with l pointing to ../b, the queue becomes "..", "b", "c" and the walk goes on to /b/c.
        pending.insert(pending.begin(), spliced.begin(), spliced.end());
    }
    // Names such as "a/.." cancel out to nothing, which means the current folder.
    return {resolved.empty() ? "." : resolved};
}

} // namespace platform
