#pragma once
// Counts what operator new hands out in this test program while a budget is
// armed, and refuses (std::bad_alloc) once the budget is spent. Work that
// grows quadratically spends any budget proportional to its input long before
// it would finish, so such a test fails at once instead of running for hours,
// and it does not depend on the speed of the machine.

#include <cstddef>

namespace recordtest {

class AllocationBudget {
public:
    explicit AllocationBudget(size_t bytes);
    ~AllocationBudget();
    AllocationBudget(const AllocationBudget&) = delete;
    AllocationBudget& operator=(const AllocationBudget&) = delete;

    // Bytes handed out since the budget was armed.
    size_t Spent() const;
};

} // namespace recordtest
