#pragma once
// One notation of a byte-field text box: bytes to text and back, and whether
// a text is valid in it. Converters read the bytes from index 1 up to the
// highest index; the empty value is a single zero byte at index 0.

#include "app/core/base/bytes/ByteArray.h"

#include <QString>

namespace app {

class IBinHexTextBoxConverter {
public:
    virtual ~IBinHexTextBoxConverter() = default;
    virtual QString FromBytes(const ByteArray& bytes) const = 0;
    // Callers pass valid text (IsValid); the converters assert otherwise
    // where they cannot read it.
    virtual ByteArray ToBytes(const QString& text) const = 0;
    virtual bool IsValid(const QString& text) const = 0;
    virtual QString Name() const = 0;
};

} // namespace app
