/*
 * Counts the users of libcurl's global state, so that the first sets it up and the last cleans it
 * up. InitializeLibrary and UninitializeLibrary hold one mutex around the whole sequence, because
 * the counting functions load and store in separate steps. The count stays 0 until
 * CompleteInitialization sets it to 1.
 */
#include "patcher/download/LibraryInitialization.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <stdexcept>

namespace Mirava::Patcher {
namespace {

std::atomic<uint32_t> g_initializationCount{0};

// curl's global set-up is not thread-safe, and two owners may set up at once.
std::mutex& SetUpMutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace

bool BeginInitialization() {
    uint32_t count = g_initializationCount.load();
    if (count == std::numeric_limits<uint32_t>::max())
        throw std::runtime_error("Initialized too many times.");
    // The count is left at 0 here, so if curl_global_init fails, the next caller gets true again
    // and can retry.
    if (count == 0)
        return true;
    g_initializationCount.store(count + 1);
    return false;
}

void CompleteInitialization() {
    if (g_initializationCount.load() != 0)
        throw std::logic_error("Called CompleteInitialization at the wrong time.");
    g_initializationCount.store(1);
}

bool ReleaseInitialization() {
    uint32_t count = g_initializationCount.load();
    if (count == 0)
        throw std::runtime_error("Not initialized.");
    g_initializationCount.store(count - 1);
    // With two users the count goes 2, 1, 0, and only the second release returns true.
    return count == 1;
}

void InitializeLibrary() {
    std::lock_guard lock(SetUpMutex());
    if (!BeginInitialization())
        return;
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK)
        throw std::runtime_error("Could not initialize CURL.");
    CompleteInitialization();
}

void UninitializeLibrary() {
    std::lock_guard lock(SetUpMutex());
    if (ReleaseInitialization())
        curl_global_cleanup();
}

bool IsLibraryInitialized() {
    return g_initializationCount.load() != 0;
}

} // namespace Mirava::Patcher
