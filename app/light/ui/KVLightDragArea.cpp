/*
 * Paints the grip in the widget's palette colours and shows the horizontal resize cursor over it.
 */
#include "app/light/ui/KVLightDragArea.h"

#include <QPainter>

namespace app {

KVLightDragArea::KVLightDragArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DragArea"));
    setCursor(Qt::SizeHorCursor);
}

void KVLightDragArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Button));
    // Below 3 pixels the shadow's column, width() - 2, would fall left of the highlight's column
    // 1.
    if (width() < 3)
        return;
    painter.setPen(colours.color(QPalette::Light));
    painter.drawLine(1, 0, 1, height() - 1);
    painter.setPen(colours.color(QPalette::Dark));
    painter.drawLine(width() - 2, 0, width() - 2, height() - 1);
}

} // namespace app
