#pragma once
// What in the windows of a documentation picture says that the program went
// wrong while the picture was taken: a window titled "Error", any message box,
// or a debug line that reports a failure or something missing. The screenshot
// scripts refuse a picture that shows one of them.

#include <QString>
#include <QStringList>

#include <vector>

namespace testkit {

struct ShownWindow {
    QString title;
    bool messageBox = false;
    QString text; // a message box's text, for the report
};

class PictureFaults {
public:
    // Whether a debug line tells of a failure or of something missing.
    static bool SaysFailure(const QString& debugLine);
    // One readable line per fault found, in the order given.
    static QStringList Find(const std::vector<ShownWindow>& windows, const QStringList& debugLines);
};

} // namespace testkit
