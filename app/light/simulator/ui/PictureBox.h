#pragma once
// A picture box with a persistent drawing surface of its own size: the image
// store draws into Surface(), and the box paints what was drawn until the next
// drawing, as a window that keeps its image does.

#include <QImage>
#include <QWidget>

#include <cstdint>

namespace app {

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    // The surface, Format_RGB32, always the box's size.
    QImage& Surface() { return surface_; }
    const QImage& Surface() const { return surface_; }
    // Resizes box and surface; a new surface is filled with the back colour.
    void SetPictureSize(int width, int height);
    // 0x00BBGGRR; clears the surface to it.
    void SetBackColor(uint32_t color);
    uint32_t BackColor() const { return backColor_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Clear();

    QImage surface_;
    uint32_t backColor_ = 0xFFFFFF;
};

} // namespace app
