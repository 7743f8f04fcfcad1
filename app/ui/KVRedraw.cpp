/*
 * Switches a widget's painting off and on; ResumeAndRedraw enables updates first, because
 * repaint() does nothing while they are disabled.
 */
#include "app/ui/KVRedraw.h"

#include <QWidget>

namespace app::KVRedraw {

void SuspendRedraw(QWidget* window) {
    window->setUpdatesEnabled(false);
}

void ResumeRedraw(QWidget* window) {
    window->setUpdatesEnabled(true);
}

void ResumeAndRedraw(QWidget* window) {
    ResumeRedraw(window);
    window->repaint();
}

} // namespace app::KVRedraw
