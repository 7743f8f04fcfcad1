#pragma once
// Saving a window as a PNG for the documentation's screenshot tools, run under
// Xvfb: the window lays itself out and paints before it is grabbed.

#include "testkit/qt/EventWait.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdio>

namespace testkit {

// False, with a line on stderr naming the tool, when the file was not written.
inline bool SaveScreenshot(QWidget* window, const QString& path, const char* tool) {
    ProcessEventsFor(500);
    if (window->grab().save(path, "PNG"))
        return true;
    std::fprintf(stderr, "%s: could not save %s\n", tool, qPrintable(path));
    return false;
}

} // namespace testkit
