/*
 * Hands a descriptor from owner to owner and closes it when it is replaced.
 */
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other)
        Reset(other.Release());
    return *this;
}

int FileDescriptor::Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

void FileDescriptor::Reset(int fd) {
    if (fd_ >= 0 && fd_ != fd)
        ::close(fd_);
    fd_ = fd;
}

int FileDescriptor::Close() {
    if (fd_ < 0)
        return EBADF;
    // Given up before the close, so the destructor cannot close the same number again.
    int fd = Release();
    return ::close(fd) == 0 ? 0 : errno;
}

} // namespace platform
