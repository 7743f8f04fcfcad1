#pragma once
// An open file descriptor with one owner: closed when the owner goes, or
// earlier by Close(), which is the place to learn that a late write failed
// (some file systems report write errors only at close).

namespace platform {

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Reset(); }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int Release();
    // Closes the held descriptor, ignoring its error, and takes fd.
    void Reset(int fd = -1);
    // Closes now: 0, or the errno of the failed close. The descriptor is gone
    // either way (Linux never leaves it open after close, even on EINTR).
    int Close();

private:
    int fd_ = -1;
};

} // namespace platform
