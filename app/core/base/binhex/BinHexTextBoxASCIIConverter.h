#pragma once
// "ANSI": one character per byte; the character set is Latin-1, whose codes
// are the byte values.

#include "app/core/base/binhex/IBinHexTextBoxConverter.h"

namespace app {

class BinHexTextBoxASCIIConverter final : public IBinHexTextBoxConverter {
public:
    QString FromBytes(const ByteArray& bytes) const override;
    ByteArray ToBytes(const QString& text) const override;
    bool IsValid(const QString& text) const override;
    QString Name() const override { return QStringLiteral("ANSI"); }
};

} // namespace app
