/*
 * Load returns what core's Value gives, so doc depends on core.
 */
#include "app/doc/Document.h"

#include "app/core/Model.h"

int Load() {
    return Value();
}
