#pragma once
// Writes a document file's lines through the record-file exports. The library
// keeps one write list for the whole process, so creating and destroying a
// writer both empty it: only one writer may be in use at a time.

#include "app/core/binding/ILinkApi.h"

#include <QString>
#include <QStringList>

namespace app {

class KVIOWriter {
public:
    explicit KVIOWriter(ILinkApi& api);
    ~KVIOWriter();
    KVIOWriter(const KVIOWriter&) = delete;
    KVIOWriter& operator=(const KVIOWriter&) = delete;

    // Adds the line: name, then the fields in order.
    void WriteArray(const QString& name, const QStringList& fields);
    // 0 saved; 1 the file cannot be created; 2 compression failed. The old file survives a failure.
    int32_t Save(const QString& path);

private:
    ILinkApi& api_;
};

} // namespace app
