/*
 * Converts between stored colour numbers and QColor, and resolves system colours against the
 * application palette. The palette is read on each call, so a result kept by a caller does not
 * follow a later palette change.
 */
#include "app/ui/SystemColors.h"

#include "app/core/base/values/KVLib.h"

#include <QGuiApplication>
#include <QPalette>

namespace app {

QColor ColorFromRgbValue(uint32_t rgb) {
    // Red is the lowest byte: 0x000080FF gives red 255, green 128, blue 0. The top byte is
    // ignored.
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

uint32_t RgbValueFromColor(const QColor& colour) {
    return static_cast<uint32_t>(colour.red()) | static_cast<uint32_t>(colour.green()) << 8 |
           static_cast<uint32_t>(colour.blue()) << 16;
}

uint32_t TranslateColor(uint32_t oleColor) {
    if (!(oleColor & kSystemColorFlag))
        return oleColor & 0x00FFFFFFu;
    const QPalette palette = QGuiApplication::palette();
    // These defaults also serve system colours without a case below, so 0x80000001 gives the
    // active window colour.
    QPalette::ColorRole role = QPalette::Window;
    QPalette::ColorGroup group = QPalette::Active;
    switch (oleColor) {
    case kColorWindow:
        role = QPalette::Base;
        break;
    case kColorWindowText:
        role = QPalette::Text;
        break;
    case kColorHighlight:
        role = QPalette::Highlight;
        break;
    case kColorHighlightText:
        role = QPalette::HighlightedText;
        break;
    case kColorButtonFace:
        role = QPalette::Button;
        break;
    case kColorButtonText:
        role = QPalette::ButtonText;
        break;
    case kColorGrayText:
        // Grey text has no role of its own here; it is the text role in the disabled group.
        role = QPalette::Text;
        group = QPalette::Disabled;
        break;
    default:
        break;
    }
    return RgbValueFromColor(palette.color(group, role));
}

uint32_t BlendSystemColor(uint32_t oleColor, uint32_t other) {
    return KVLib::BlendColors(TranslateColor(oleColor), other);
}

} // namespace app
