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

void ElidedTitleFrame::Show(const QString& shown) {
    // A title is read for a mnemonic: an "&" in a file name stays an "&".
    QString escaped = shown;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    if (title() != escaped)
        setTitle(escaped);
    setToolTip(shown == fullTitle_ ? QString() : fullTitle_);
}

void ElidedTitleFrame::Elide() {
    // Until it is shown the frame has no width of its own to fit.
    if (!isVisible()) {
        Show(fullTitle_);
        return;
    }
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    option.text = fullTitle_;
    const QRect label = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    // As much room right of the title as the style leaves left of it.
    const int room = std::max(0, width() - 2 * std::max(0, label.left()));
    Show(fontMetrics().elidedText(fullTitle_, Qt::ElideMiddle, room));
}

} // namespace app
