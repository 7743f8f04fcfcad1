#pragma once
// The four operating-system exports of libKVLib.so. The library is loaded
// from the given folder at the first call of any of them, and each export is
// bound by name when it is called, typed by its declaration in KVLib.h.
// A missing library or export throws LibraryError.

#include "installer/IOsQueries.h"
#include "platform/SharedLibrary.h"

#include <filesystem>
#include <string>

namespace installer {

class KVLibOsQueries final : public IOsQueries {
public:
    // folder: where libKVLib.so lies (Portfit's own folder).
    explicit KVLibOsQueries(const std::filesystem::path& folder);

    const std::string& LibraryPath() const { return path_; }

    std::string OS_GetSystemDirectory() override;
    std::string OS_GetWindowsDirectory() override;
    int32_t OS_IsWinNT() override;
    int32_t OS_IsWin64() override;

private:
    void* Resolve(const char* name);
    template <typename Function> Function Bind(const char* name) {
        return reinterpret_cast<Function>(Resolve(name));
    }
    // Calls a directory export and takes the string it allocated.
    template <typename Function> std::string Directory(Function query);

    std::string path_;
    platform::SharedLibrary library_;
};

} // namespace installer
