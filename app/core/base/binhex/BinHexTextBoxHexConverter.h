#pragma once
// "Hex": two upper-case hexadecimal digits per byte.

#include "app/core/base/binhex/IBinHexTextBoxConverter.h"

namespace app {

class BinHexTextBoxHexConverter final : public IBinHexTextBoxConverter {
public:
    QString FromBytes(const ByteArray& bytes) const override;
    ByteArray ToBytes(const QString& text) const override;
    bool IsValid(const QString& text) const override;
    QString Name() const override { return QStringLiteral("Hex"); }
};

} // namespace app
