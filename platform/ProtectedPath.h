#pragma once
// Resolves the symbolic links on a path by hand, following each one only
// where the kernel's protected-links rule would: in a sticky, world-writable
// folder (/tmp) a link is followed only when it is the user's own or the
// folder owner's. The kernel applies the rule to every link on a path, folder
// links included, but only when the system turns it on; resolving here makes
// a save refuse another user's planted link on every system.

#include <string>

namespace platform {

struct ProtectedPath {
    std::string path; // the path without links on it; empty on failure
    int number = 0;   // errno on failure: EACCES for a protected link, ELOOP
};

// Every folder link on `path` is resolved; the last component's links only
// when `followLast` (otherwise a link there stays as it is). Components that
// do not exist end the walk and are kept as written.
ProtectedPath ResolveProtectedPath(const std::string& path, bool followLast);

} // namespace platform
