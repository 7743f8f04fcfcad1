#include "app/ui/KVRedraw.h"

#include <QWidget>

namespace kvapp::KVRedraw {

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

} // namespace kvapp::KVRedraw
