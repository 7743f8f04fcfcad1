/*
 * Value hands back Ticks unchanged, so core here rests on platform.
 */
#include "app/core/Model.h"

#include "platform/Clock.h"

int Value() {
    return Ticks();
}
