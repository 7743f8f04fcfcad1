/*
 * Cuts the stored path by text search alone, without asking the file system.
 */
#include "app/core/base/system/File.h"

namespace app {

QString File::Directory() const {
    qsizetype slash = completePath_.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : completePath_.left(slash + 1);
}

QString File::filename() const {
    // Without a slash lastIndexOf gives -1, so mid starts at 0.
    return completePath_.mid(completePath_.lastIndexOf(QLatin1Char('/')) + 1);
}

QString File::Extension() const {
    QString name = filename();
    qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

} // namespace app
