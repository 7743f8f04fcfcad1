#pragma once
// Reference-counted set-up of the library: the HTTP client's global state is
// initialised by the first user and cleaned up when the last one goes.

namespace Mirava::Patcher {

// True when the caller must now initialise and then call CompleteInitialization.
bool BeginInitialization();
void CompleteInitialization();
// True when the count reached 0 and the caller must clean up.
bool ReleaseInitialization();

void InitializeLibrary();
void UninitializeLibrary();
bool IsLibraryInitialized();

// Keeps the library initialised for its lifetime.
class LibraryGuard {
public:
    LibraryGuard() { InitializeLibrary(); }
    ~LibraryGuard() { UninitializeLibrary(); }
    LibraryGuard(const LibraryGuard&) = delete;
    LibraryGuard& operator=(const LibraryGuard&) = delete;
};

} // namespace Mirava::Patcher
