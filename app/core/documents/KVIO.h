#pragma once
// Path helpers of the document layer.

#include <QString>

namespace app::KVIO {

// The launcher beside the running program: the program's own file with a
// final ".bin" (any case) removed, so "KVLink.bin" gives "KVLink".
QString OwnExePath();
QString GetDirectory(const QString& path);
QString GetExtension(const QString& path);
QString GetFileName(const QString& path);
// The rule of OwnExePath applied to a given program path.
QString LauncherPathFor(const QString& programPath);

} // namespace app::KVIO
