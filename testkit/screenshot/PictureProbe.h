#pragma once
// Looks over the shown top-level windows of the program it runs in for what
// PictureFaults refuses: the message boxes, the windows' titles and the lines
// the debug window shows.

#include <QStringList>

namespace testkit {

class PictureProbe {
public:
    // The faults the shown windows hold now, as PictureFaults words them.
    static QStringList Look();
};

} // namespace testkit
