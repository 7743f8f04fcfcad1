#pragma once
// The operating-system questions Portfit asks libKVLib.so, behind a seam so
// that the choice of package installer is tested with any answers.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace installer {

// A question that cannot be asked: the library or one of its exports is
// missing. what() is the message for the user, Reason() the loader's own.
class LibraryError : public std::runtime_error {
public:
    LibraryError(const std::string& message, std::string reason)
        : std::runtime_error(message), reason_(std::move(reason)) {}
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

class IOsQueries {
public:
    virtual ~IOsQueries() = default;
    virtual std::string OS_GetSystemDirectory() = 0;
    virtual std::string OS_GetWindowsDirectory() = 0;
    // -1 for true and 0 for false, as the library answers.
    virtual int32_t OS_IsWinNT() = 0;
    virtual int32_t OS_IsWin64() = 0;
};

} // namespace installer
