#include "installer/KVLibOsQueries.h"

#include "kvlib/include/KVLib.h"

// The export `name`, typed by its declaration in KVLib.h: a signature changed
// there no longer compiles here, and the name bound is the name declared.
#define KVLIB_FUNCTION(name) Bind<decltype(&::name)>(#name)

namespace installer {

namespace {

constexpr const char* kLibraryName = "libKVLib.so";

} // namespace

KVLibOsQueries::KVLibOsQueries(const std::filesystem::path& folder)
    : path_((folder / kLibraryName).string()) {}

void* KVLibOsQueries::Resolve(const char* name) {
    if (!library_.Loaded()) {
        library_ = platform::SharedLibrary(path_);
        if (!library_.Loaded())
            throw LibraryError("File not found: " + path_, library_.Error());
    }
    // Looked up at each call: Portfit asks each question once or twice.
    if (void* address = library_.Symbol(name))
        return address;
    throw LibraryError(std::string("Can't find entry point ") + name + " in " + kLibraryName,
                       library_.Error());
}

template <typename Function> std::string KVLibOsQueries::Directory(Function query) {
    // Bound before the call, so that a missing export leaves nothing allocated.
    auto length = KVLIB_FUNCTION(OleStrLen);
    auto release = KVLIB_FUNCTION(OleStrFree);
    OleStr text = nullptr;
    query(&text);
    std::string narrow;
    if (text) {
        // Each unit carries one byte of the file system's name.
        const uint32_t units = length(text);
        narrow.reserve(units);
        for (uint32_t i = 0; i < units; ++i)
            narrow.push_back(static_cast<char>(text[i] & 0xFF));
        release(text);
    }
    return narrow;
}

std::string KVLibOsQueries::OS_GetSystemDirectory() {
    return Directory(KVLIB_FUNCTION(OS_GetSystemDirectory));
}

std::string KVLibOsQueries::OS_GetWindowsDirectory() {
    return Directory(KVLIB_FUNCTION(OS_GetWindowsDirectory));
}

int32_t KVLibOsQueries::OS_IsWinNT() {
    return KVLIB_FUNCTION(OS_IsWinNT)();
}

int32_t KVLibOsQueries::OS_IsWin64() {
    return KVLIB_FUNCTION(OS_IsWin64)();
}

} // namespace installer
