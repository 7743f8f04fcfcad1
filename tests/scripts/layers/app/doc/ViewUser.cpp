/*
 * Shown forwards to Show, which makes doc depend on ui.
 */
#include "app/ui/View.h"

int Shown() {
    return Show();
}
