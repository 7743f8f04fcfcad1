#include "app/ui/TitleFit.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QWidget>

#include <algorithm>

namespace app::TitleFit {

namespace {

// Up to three buttons about as wide as the bar is high (some 1.5 lines);
// a title bar that centres its title needs their room on both sides, and a
// margin.
constexpr int kDecorationLines = 10;

} // namespace

int NeededWidth(const QWidget& window) {
    QFont font = window.font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(window.windowTitle()) + kDecorationLines * metrics.height();
}

void Apply(QWidget& window) {
    const int needed = NeededWidth(window);
    QLayout* layout = window.layout();
    auto* box = qobject_cast<QBoxLayout*>(layout);
    const bool across = box != nullptr && (box->direction() == QBoxLayout::LeftToRight ||
                                           box->direction() == QBoxLayout::RightToLeft);
    if (layout == nullptr || across) {
        window.setMinimumWidth(std::max(window.minimumWidth(), needed));
        return;
    }
    // A strut inside the layout, so the layout itself asks for the width (a
    // message box sizes itself from its layout).
    const QMargins margins = layout->contentsMargins() + window.contentsMargins();
    auto* strut = new QSpacerItem(std::max(0, needed - margins.left() - margins.right()), 0,
                                  QSizePolicy::Minimum, QSizePolicy::Minimum);
    if (auto* grid = qobject_cast<QGridLayout*>(layout))
        grid->addItem(strut, grid->rowCount(), 0, 1, grid->columnCount());
    else
        layout->addItem(strut);
}

} // namespace app::TitleFit
