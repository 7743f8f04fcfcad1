/*
 * Angled reaches kvlib's Open from platform through an angle-bracket include.
 */
#include <kvlib/Port.h>

int Angled() {
    return Open();
}
