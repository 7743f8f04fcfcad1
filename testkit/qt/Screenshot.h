#pragma once
// Saving a window as a PNG for the documentation's screenshot tools, run under
// Xvfb: the window lays itself out and paints before it is grabbed.

#include "testkit/qt/EventWait.h"
#include "testkit/ui/RecordingUi.h"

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

// False, with each box on stderr, when the window asked the recording user
// interface for a message box while its pictures were taken: a user would
// have seen that box over the window.
inline bool NoBoxesShown(const RecordingUi& ui, const char* tool) {
    for (const RecordedBox& box : ui.boxes)
        std::fprintf(stderr, "%s: message box \"%s\": %s\n", tool, qPrintable(box.title),
                     qPrintable(box.text.simplified()));
    return ui.boxes.empty();
}

} // namespace testkit
