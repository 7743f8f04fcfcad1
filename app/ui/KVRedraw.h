#pragma once
// Suspending and resuming the painting of a window while many changes are made.

class QWidget;

namespace app::KVRedraw {

void SuspendRedraw(QWidget* window);
void ResumeRedraw(QWidget* window);
// Resumes and repaints the whole window with its children at once.
void ResumeAndRedraw(QWidget* window);

} // namespace app::KVRedraw
