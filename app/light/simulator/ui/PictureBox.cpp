#include "app/light/simulator/ui/PictureBox.h"

#include "app/ui/SystemColors.h"

#include <QPainter>

namespace app {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    Clear();
}

void PictureBox::SetPictureSize(int width, int height) {
    resize(std::max(width, 0), std::max(height, 0));
    // A hidden box gets its resize event only when shown; the surface must
    // match at once, since the image store draws into it now.
    if (surface_.size() != size())
        Clear();
}

void PictureBox::SetBackColor(uint32_t color) {
    backColor_ = color;
    Clear();
}

void PictureBox::Clear() {
    surface_ = QImage(size(), QImage::Format_RGB32);
    surface_.fill(ColorFromRgbValue(backColor_));
    update();
}

void PictureBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (surface_.size() != size())
        Clear();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, surface_);
}

} // namespace app
