#pragma once
// Opening a file that came from outside (a document, a settings or record file)
// for reading. The open never blocks: a FIFO or a device put where a file
// belongs would otherwise hang the reader, or feed it without end (/dev/zero).
// Only a regular file is handed back.

#include "platform/FileDescriptor.h"

#include <string>

namespace platform {

// The open file, or an invalid descriptor with errno set (EINVAL for what
// exists but is no regular file).
FileDescriptor OpenRegularFile(const std::string& path);

} // namespace platform
