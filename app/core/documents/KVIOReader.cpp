#include "app/core/documents/KVIOReader.h"

#include "app/core/base/debug/KVDebug.h"

namespace app {

namespace {

// The units as they are: QString::fromUtf16 would read a leading U+FEFF or
// U+FFFE as a byte-order mark, dropping it or swapping the whole argument.
QString ToQString(std::u16string_view units) {
    return QString(reinterpret_cast<const QChar*>(units.data()), static_cast<qsizetype>(units.size()));
}

// A field of the last line that no record kept is refilled in place; one that a
// record holds is left to it, and the line gets a string of its own.
void Refill(QString& field, std::u16string_view units) {
    const auto size = static_cast<qsizetype>(units.size());
    if (field.isDetached() && field.capacity() >= size)
        field.setUnicode(reinterpret_cast<const QChar*>(units.data()), size);
    else
        field = ToQString(units);
}

} // namespace

KVIOReader::KVIOReader(ILinkApi& api) : api_(api) {
    api_.SerReadClear();
}

KVIOReader::~KVIOReader() {
    api_.SerReadClear();
}

bool KVIOReader::TryReadArray(QString& name, QStringList& fields) {
    if (!More())
        return false;
    api_.SerReadLineGet(next_);
    int32_t count = api_.SerLineArgCount();
    if (count <= 0)
        return false;
    const std::u16string_view first = api_.SerLineArgView(0);
    if (first != lastNameUnits_ || lastName_.isNull()) {
        lastName_ = ToQString(first);
        lastNameUnits_ = first;
    }
    // A caller passing the same name each line already holds it: no count to move.
    if (!name.isSharedWith(lastName_))
        name = lastName_;
    // A list no one else holds keeps its room for the next line.
    fields.resize(count - 1);
    for (int32_t i = 1; i < count; ++i)
        Refill(fields[i - 1], api_.SerLineArgView(i));
    ++next_;
    return true;
}

QStringList KVIOReader::ReadArray(QString& name) {
    KVDebug::Assert(More());
    QStringList fields;
    KVDebug::Assert(TryReadArray(name, fields));
    return fields;
}

int32_t KVIOReader::Load(const QString& path) {
    KVDebug::Assert(!loaded_);
    int32_t code = api_.SerReadLoad(path.toStdString());
    if (code == 0) {
        loaded_ = true;
        next_ = 0;
        // No one else reads meanwhile: the count holds until the reader ends.
        lineCount_ = api_.SerReadLineCount();
    }
    return code;
}

bool KVIOReader::More() {
    return Remaining() > 0;
}

int32_t KVIOReader::Remaining() {
    return loaded_ ? lineCount_ - next_ : 0;
}

} // namespace app
