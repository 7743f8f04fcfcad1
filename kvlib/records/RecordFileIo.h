#pragma once
// The record-file container: the whole file is one bzip2 stream (block size
// 900 k) of the body, nothing else.

#include "kvlib/bytes/ByteBuffer.h"

#include <string>

namespace kvlib {

// Compresses the body into path. Returns 0 saved, 1 the file cannot be
// created, 2 compression or writing failed. The file is written beside the
// target under a temporary name and renamed over it only when every step
// succeeded, so a failed save leaves the old file as it was. A path that is a
// symbolic link saves the file the link leads to; a write-protected file is
// refused (1), as writing into it would be.
int SaveRecordFile(const std::string& path, const ByteBuffer& body);

// Decompresses path into body. Returns 0 loaded, 1 the file cannot be opened
// (or is no regular file: it is opened without waiting on a FIFO),
// 2 the stream is damaged, incomplete or expands beyond maxBodySize. On
// failure body is left empty.
int LoadRecordFile(const std::string& path, ByteBuffer& body, uint32_t maxBodySize);

} // namespace kvlib
