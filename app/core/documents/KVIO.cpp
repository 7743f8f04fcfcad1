/*
 * Splits paths through File and derives the launcher's path from the running program's link in
 * /proc.
 */
#include "app/core/documents/KVIO.h"

#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/system/File.h"

#include <climits>
#include <unistd.h>

namespace app::KVIO {

namespace {

File Parts(const QString& path) {
    File file;
    file.SetCompletePath(path);
    return file;
}

} // namespace

QString LauncherPathFor(const QString& programPath) {
    // The four characters dropped are the suffix: "/opt/KVLink.BIN" gives "/opt/KVLink".
    if (programPath.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive))
        return programPath.left(programPath.size() - 4);
    return programPath;
}

QString OwnExePath() {
    char buffer[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink cuts a long target silently and adds no NUL, so a completely filled buffer counts
    // as a failure.
    KVDebug::Assert(length >= 1 && length < static_cast<ssize_t>(sizeof buffer));
    return LauncherPathFor(QString::fromUtf8(buffer, length));
}

QString GetDirectory(const QString& path) {
    return Parts(path).Directory();
}

QString GetExtension(const QString& path) {
    return Parts(path).Extension();
}

QString GetFileName(const QString& path) {
    return Parts(path).filename();
}

} // namespace app::KVIO
