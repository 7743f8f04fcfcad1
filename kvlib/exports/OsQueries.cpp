#include "kvlib/exports/OsQueries.h"

#include <string_view>
#include <sys/utsname.h>

namespace kvlib {

std::string SystemDirectory() {
    return "/usr/lib";
}

std::string WindowsDirectory() {
    return "/usr";
}

bool IsNtFamily() {
    return true;
}

bool Is64BitSystem() {
    utsname u{};
    if (uname(&u) != 0)
        return sizeof(void*) == 8;
    std::string_view m = u.machine;
    // A 32-bit program on a 64-bit kernel still reports the kernel's machine.
    for (std::string_view wide : {"x86_64", "aarch64", "arm64", "ppc64", "s390x", "riscv64", "mips64",
                                  "sparc64", "loongarch64", "ia64", "alpha"})
        if (m.starts_with(wide))
            return true;
    return false;
}

} // namespace kvlib
