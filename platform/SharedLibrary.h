#pragma once
// A shared library loaded at run time, unloaded with the object. It is named
// by absolute path (our own libraries, from the program's folder) or by a bare
// soname that the dynamic linker looks up (system libraries such as
// "libftdi1.so.2"); a relative path, which would depend on the current
// folder, is refused. Functions are bound by name to a pointer of the type
// the caller gives, and a failure leaves dlerror's text in Error().

#include <string>
#include <type_traits>

namespace platform {

class SharedLibrary {
public:
    SharedLibrary() = default; // nothing loaded
    explicit SharedLibrary(const std::string& name);
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    // Why the last load or bind failed; empty after success.
    const std::string& Error() const { return error_; }

    // The function `name` as a T (a function pointer type); null when the
    // library is not loaded or has no such symbol.
    template <typename T> T Bind(const char* name) {
        static_assert(std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>,
                      "Bind gives function pointers");
        return reinterpret_cast<T>(Symbol(name));
    }
    // Binds `name` into `target`, of the pointer type it is declared with;
    // false (and `target` null) when that fails.
    template <typename T> bool Bind(const char* name, T& target) {
        target = Bind<T>(name);
        return target != nullptr;
    }
    // The address of the symbol `name`; null on failure.
    void* Symbol(const char* name);

    // The library stays loaded for the rest of the process even after this
    // object goes: for code of it that may still run late (callbacks it was
    // given, functions copied into tables).
    void KeepLoaded() { keepLoaded_ = true; }

private:
    void Close();

    void* handle_ = nullptr;
    bool keepLoaded_ = false;
    std::string error_;
};

} // namespace platform
