/*
 * Show returns core's Value unchanged, so ui depends on core.
 */
#include "app/ui/View.h"

#include "app/core/Model.h"

int Show() {
    return Value();
}
