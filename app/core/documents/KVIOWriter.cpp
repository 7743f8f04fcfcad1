/*
 * Turns each record into one line of the library's write list, which Save then stores as a whole.
 */
#include "app/core/documents/KVIOWriter.h"

namespace app {

KVIOWriter::KVIOWriter(ILinkApi& api) : api_(api) {
    api_.SerWriteClear();
}

KVIOWriter::~KVIOWriter() {
    api_.SerWriteClear();
}

void KVIOWriter::WriteArray(const QString& name, const QStringList& fields) {
    api_.SerLineClear();
    api_.SerLineArgSet(0, name.toStdU16String());
    // Argument 0 holds the name, so fields[0] becomes argument 1.
    for (qsizetype i = 0; i < fields.size(); ++i)
        api_.SerLineArgSet(static_cast<int32_t>(i + 1), fields[i].toStdU16String());
    api_.SerWriteAddLine();
}

int32_t KVIOWriter::Save(const QString& path) {
    return api_.SerWriteSave(path.toStdString());
}

} // namespace app
