#pragma once
// "Integer (U8)": the bytes in decimal separated by blanks.

#include "app/core/base/binhex/IBinHexTextBoxConverter.h"

namespace app {

class BinHexTextBoxUInt8Converter final : public IBinHexTextBoxConverter {
public:
    QString FromBytes(const ByteArray& bytes) const override;
    ByteArray ToBytes(const QString& text) const override;
    bool IsValid(const QString& text) const override;
    QString Name() const override { return QStringLiteral("Integer (U8)"); }
};

} // namespace app
