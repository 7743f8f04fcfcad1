#include "platform/SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace platform {

namespace {

// dlerror's text, or `fallback` when it has none.
std::string LastError(const char* fallback) {
    const char* text = dlerror();
    return text ? text : fallback;
}

} // namespace

SharedLibrary::SharedLibrary(const std::string& name) {
    if (name.empty() || (name.front() != '/' && name.find('/') != std::string::npos)) {
        error_ = name + ": not an absolute path or a bare library name";
        return;
    }
    // Every symbol is resolved now, so a library that cannot work fails here
    // and not at some later call; its symbols stay out of the global scope.
    handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        error_ = LastError("cannot load the library");
}

SharedLibrary::~SharedLibrary() {
    Close();
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), keepLoaded_(other.keepLoaded_),
      error_(std::move(other.error_)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, nullptr);
        keepLoaded_ = other.keepLoaded_;
        error_ = std::move(other.error_);
    }
    return *this;
}

void SharedLibrary::Close() {
    if (handle_ && !keepLoaded_)
        dlclose(handle_);
    handle_ = nullptr;
}

void* SharedLibrary::Symbol(const char* name) {
    if (!handle_) {
        if (error_.empty())
            error_ = "no library is loaded";
        return nullptr;
    }
    dlerror(); // forget an older failure, so the text below is this one's
    void* address = dlsym(handle_, name);
    error_ = address ? std::string() : LastError("symbol has a null address");
    return address;
}

} // namespace platform
