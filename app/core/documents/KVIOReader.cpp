#include "app/core/documents/KVIOReader.h"

#include "app/core/base/KVDebug.h"

namespace kvapp {

KVIOReader::KVIOReader(ILinkApi& api) : api_(api) {
    api_.SerReadClear();
}

KVIOReader::~KVIOReader() {
    api_.SerReadClear();
}

std::optional<QStringList> KVIOReader::TryReadArray(QString& name) {
    if (!More())
        return std::nullopt;
    api_.SerReadLineGet(next_);
    int32_t count = api_.SerLineArgCount();
    if (count <= 0)
        return std::nullopt;
    api_.SerLineArgGet(0, argument_);
    if (argument_ != lastNameUnits_ || lastName_.isNull()) {
        lastName_ = QString::fromStdU16String(argument_);
        lastNameUnits_ = argument_;
    }
    name = lastName_;
    QStringList fields;
    fields.reserve(count - 1);
    for (int32_t i = 1; i < count; ++i) {
        api_.SerLineArgGet(i, argument_);
        fields.append(QString::fromStdU16String(argument_));
    }
    ++next_;
    return fields;
}

QStringList KVIOReader::ReadArray(QString& name) {
    KVDebug::Assert(More());
    auto fields = TryReadArray(name);
    KVDebug::Assert(fields.has_value());
    return std::move(*fields);
}

int32_t KVIOReader::Load(const QString& path) {
    KVDebug::Assert(!loaded_);
    int32_t code = api_.SerReadLoad(path.toStdString());
    if (code == 0) {
        loaded_ = true;
        next_ = 0;
    }
    return code;
}

bool KVIOReader::More() {
    return Remaining() > 0;
}

int32_t KVIOReader::Remaining() {
    return loaded_ ? api_.SerReadLineCount() - next_ : 0;
}

} // namespace kvapp
