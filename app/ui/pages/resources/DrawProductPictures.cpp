// Draws the start page's product pictures (kvlight.png, nubble.png) into the
// current folder. The pictures are committed; run this only to change them:
//   g++ -std=c++20 -fPIC DrawProductPictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o draw && \
//   QT_QPA_PLATFORM=offscreen ./draw

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

// Paints the base that the other parts lie on, so it has to be drawn first. Like the other drawing
// helpers it leaves its own pen and brush in the painter, and a caller has to set both again
// before drawing anything itself.
void Board(QPainter& p, const QRectF& r, const QColor& colour) {
    QLinearGradient fill(r.topLeft(), r.bottomRight());
    fill.setColorAt(0, colour.lighter(130));
    fill.setColorAt(1, colour.darker(120));
    p.setPen(QPen(colour.darker(170), 2));
    p.setBrush(fill);
    p.drawRoundedRect(r, 8, 8);
}

// A glow of radius 14 that fades to nothing at its rim, with a solid dot of radius 5 on top. The
// glow reaches full colour at 0.35 * 14 = 4.9, so the dot hides its white core and only the fading
// part shows.
void Lamp(QPainter& p, QPointF centre, const QColor& colour) {
    QRadialGradient glow(centre, 14);
    glow.setColorAt(0, Qt::white);
    glow.setColorAt(0.35, colour);
    glow.setColorAt(1, QColor(colour.red(), colour.green(), colour.blue(), 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(centre, 14, 14);
    p.setPen(QPen(colour.darker(200), 1));
    p.setBrush(colour);
    p.drawEllipse(centre, 5, 5);
}

void Chip(QPainter& p, const QRectF& r) {
    p.setPen(QPen(QColor(160, 160, 160), 1));
    // Pins stand 7 apart, and the limit keeps the last one more than 2 from the right edge. A chip
    // 60 wide gets 8 on each side, at offsets 5 to 54; one 28 wide gets 3.
    for (qreal x = r.left() + 5; x < r.right() - 2; x += 7) {
        p.drawLine(QPointF(x, r.top() - 4), QPointF(x, r.top()));
        p.drawLine(QPointF(x, r.bottom()), QPointF(x, r.bottom() + 4));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 34));
    p.drawRect(r);
}

// Three-wire lead ending in a servo plug.
void Lead(QPainter& p, QPointF from, QPointF to) {
    // The wires lie 4 apart. Their last control point is 30 to the left of the plug, so they bend
    // round and enter it from the left. The plug is drawn last to cover their ends, and reaches
    // from 4 above the first wire to 4 below the third.
    const QColor wires[] = {QColor(120, 70, 30), QColor(200, 30, 30), QColor(240, 170, 0)};
    for (int i = 0; i < 3; ++i) {
        QPainterPath path(from + QPointF(0, i * 4));
        path.cubicTo(from + QPointF(30, i * 4 + 20), to + QPointF(-30, i * 4 - 20), to + QPointF(0, i * 4));
        p.setPen(QPen(wires[i], 3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(QRectF(to.x(), to.y() - 4, 18, 16));
}

QImage Canvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is painted;
    // what stays unpainted is transparent in the PNG.
    image.fill(Qt::transparent);
    return image;
}

QImage LightController() {
    QImage image = Canvas(307, 201);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Board(p, QRectF(70, 40, 200, 120), QColor(20, 110, 60));
    Chip(p, QRectF(110, 80, 60, 36));
    Chip(p, QRectF(190, 92, 30, 20));
    const QColor colours[] = {Qt::red,   QColor(255, 140, 0),  Qt::yellow,
                              Qt::green, QColor(40, 120, 255), Qt::white};
    // The centres run from 95 to 245 in steps of 30, so glows 28 across do not touch and stay on
    // the board, which spans 70 to 270.
    for (int i = 0; i < 6; ++i)
        Lamp(p, QPointF(95 + i * 30, 140), colours[i]);
    Lead(p, QPointF(72, 60), QPointF(12, 110));
    // Text is drawn with the pen, and Lead has just left the painter without one.
    p.setPen(QColor(230, 240, 230));
    QFont font("Sans", 11, QFont::Bold);
    p.setFont(font);
    p.drawText(QRectF(180, 46, 84, 20), Qt::AlignRight, "KVLight");
    return image;
}

QImage RelaySwitch() {
    QImage image = Canvas(213, 201);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Board(p, QRectF(60, 50, 130, 100), QColor(30, 70, 150));
    // The relay: a blue box with its contact symbol.
    p.setPen(QPen(QColor(10, 30, 80), 1));
    p.setBrush(QColor(60, 120, 220));
    p.drawRect(QRectF(80, 70, 56, 44));
    p.setPen(QPen(Qt::white, 2));
    // The arm rises from (92, 100) to (108, 84), 16 above the contact that starts at (108, 100),
    // so the switch is shown open.
    p.drawLine(QPointF(92, 100), QPointF(108, 84));
    p.drawLine(QPointF(108, 100), QPointF(124, 100));
    p.drawLine(QPointF(92, 100), QPointF(88, 100));
    Chip(p, QRectF(148, 76, 28, 18));
    // Screw terminals for the switched load.
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(QColor(60, 170, 80));
        // Each block is as wide as the step between them, so the three join into one strip from
        // 144 to 180.
        p.drawRect(QRectF(150 + i * 12 - 6, 120, 12, 22));
        p.setBrush(QColor(200, 200, 200));
        p.drawEllipse(QPointF(150 + i * 12, 128), 4, 4);
    }
    Lead(p, QPointF(62, 70), QPointF(6, 130));
    p.setPen(QColor(230, 235, 250));
    p.setFont(QFont("Sans", 10, QFont::Bold));
    p.drawText(QRectF(70, 120, 70, 20), Qt::AlignLeft, "Nubble");
    return image;
}

} // namespace

// The application object has to exist before any text is drawn, since fonts depend on it. If the
// first picture cannot be saved, the second is not drawn at all and the exit code is 1.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    return LightController().save("kvlight.png") && RelaySwitch().save("nubble.png") ? 0 : 1;
}
