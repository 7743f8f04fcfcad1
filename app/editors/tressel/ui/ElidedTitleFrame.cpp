#include "app/editors/tressel/ui/ElidedTitleFrame.h"

#include <QStyle>
#include <QStyleOptionGroupBox>

#include <algorithm>

namespace app {

ElidedTitleFrame::ElidedTitleFrame(QWidget* parent) : QGroupBox(parent) {}

void ElidedTitleFrame::SetFullTitle(const QString& title) {
    fullTitle_ = title;
    Elide();
}

QSize ElidedTitleFrame::minimumSizeHint() const {
    // The frame's own hint would grow with its title.
    return QWidget::minimumSizeHint();
}

void ElidedTitleFrame::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    Elide();
}

void ElidedTitleFrame::showEvent(QShowEvent* event) {
    QGroupBox::showEvent(event);
    Elide();
}

void ElidedTitleFrame::Elide() {
    // Until it is shown the frame has no width of its own to fit.
    if (!isVisible()) {
        setTitle(fullTitle_);
        setToolTip(QString());
        return;
    }
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    option.text = fullTitle_;
    const QRect label = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    // As much room right of the title as the style leaves left of it.
    const int room = std::max(0, width() - 2 * std::max(0, label.left()));
    const QString shown = fontMetrics().elidedText(fullTitle_, Qt::ElideMiddle, room);
    if (title() != shown)
        setTitle(shown);
    setToolTip(shown == fullTitle_ ? QString() : fullTitle_);
}

} // namespace app
