#pragma once
// Reads a document file's lines through the record-file exports. The library
// keeps one read list for the whole process, so creating and destroying a
// reader both empty it: only one reader may be in use at a time.

#include "app/core/binding/ILinkApi.h"

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

namespace app {

class KVIOReader {
public:
    explicit KVIOReader(ILinkApi& api);
    ~KVIOReader();
    KVIOReader(const KVIOReader&) = delete;
    KVIOReader& operator=(const KVIOReader&) = delete;

    // The next line: its first argument as name, the others as the result.
    // Asserts that a line remains and that it has a name.
    QStringList ReadArray(QString& name);
    // As ReadArray into fields (whose room is reused), but false (and no step)
    // when no line remains or the line is empty.
    bool TryReadArray(QString& name, QStringList& fields);
    // 0 loaded, 1 the file cannot be opened, 2 damaged compression, 3 malformed content.
    int32_t Load(const QString& path);
    bool More();
    // Lines not yet read (0 before a successful Load).
    int32_t Remaining();

private:
    ILinkApi& api_;
    bool loaded_ = false;
    int32_t next_ = 0;
    int32_t lineCount_ = 0;
    // The last record name: documents repeat a few names many times over, and
    // a repeated name shares the QString made the first time.
    std::u16string lastNameUnits_;
    QString lastName_;
};

} // namespace app
