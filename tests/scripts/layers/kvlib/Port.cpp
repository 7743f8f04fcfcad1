/*
 * Open returns platform's Ticks unchanged, so kvlib depends on platform.
 */
#include "kvlib/Port.h"

#include "platform/Clock.h"

int Open() {
    return Ticks();
}
