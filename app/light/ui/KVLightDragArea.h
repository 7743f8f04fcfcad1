#pragma once
// The resize grip at the right edge of a segment element: a button-face strip
// with a highlight line one pixel from its left edge and a shadow line one
// pixel from its right edge. The element handles its mouse input.

#include <QWidget>

namespace app {

class KVLightDragArea : public QWidget {
    Q_OBJECT
public:
    explicit KVLightDragArea(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace app
