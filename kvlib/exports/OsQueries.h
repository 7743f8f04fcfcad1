#pragma once
// The four operating-system queries, answered for Linux.

#include <string>

namespace kvlib {

std::string SystemDirectory();  // "/usr/lib"
std::string WindowsDirectory(); // "/usr"
bool IsNtFamily();              // always: Linux has one family
bool Is64BitSystem();           // from the kernel's machine name

} // namespace kvlib
