/*
 * Replaces the global operator new and delete with malloc and free and adds up requested sizes in
 * process-wide atomics while a budget is armed; that state is shared, so two budgets must not be
 * alive at once.
 */
#include "AllocationBudget.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> armed{false};
std::atomic<size_t> spent{0};
std::atomic<size_t> limit{0};

void* Allocate(size_t size) {
    // fetch_add returns the earlier total, so size is added again: with a limit of 100 and 90
    // spent, 10 passes and 11 throws.
    if (armed.load(std::memory_order_relaxed) &&
        spent.fetch_add(size, std::memory_order_relaxed) + size > limit.load(std::memory_order_relaxed))
        throw std::bad_alloc();
    // malloc(0) may return null, which would look like exhaustion here.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(size_t size) {
    return Allocate(size);
}
void* operator new[](size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}

namespace recordtest {

AllocationBudget::AllocationBudget(size_t bytes) {
    spent = 0;
    limit = bytes;
    armed = true;
}

AllocationBudget::~AllocationBudget() {
    armed = false;
}

size_t AllocationBudget::Spent() const {
    return spent;
}

} // namespace recordtest
