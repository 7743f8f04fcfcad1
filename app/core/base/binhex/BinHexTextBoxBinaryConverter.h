#pragma once
// "Binary": eight base-2 digits per byte; a single byte without leading zeros.

#include "app/core/base/binhex/IBinHexTextBoxConverter.h"

namespace app {

class BinHexTextBoxBinaryConverter final : public IBinHexTextBoxConverter {
public:
    QString FromBytes(const ByteArray& bytes) const override;
    ByteArray ToBytes(const QString& text) const override;
    bool IsValid(const QString& text) const override;
    QString Name() const override { return QStringLiteral("Binary"); }
};

} // namespace app
