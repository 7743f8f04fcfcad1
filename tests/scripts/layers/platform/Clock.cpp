/*
 * Ticks returns a constant 0 and calls nothing in other layers.
 */
#include "platform/Clock.h"

int Ticks() {
    return 0;
}
