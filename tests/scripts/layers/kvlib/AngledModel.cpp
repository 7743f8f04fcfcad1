/*
 * Angled reaches app's Value from kvlib through an angle-bracket include.
 */
#include <app/core/Model.h>

int Angled() {
    return Value();
}
