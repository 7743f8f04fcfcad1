#pragma once
// A web address shown as a link: blue, red while the pointer is over it and
// purple while the mouse button is held on it, with the hand pointer; a click
// opens the address in the desktop's browser. A 50 ms timer runs while the
// pointer is over the link, so that leaving it is noticed even when no
// mouse-move event reaches the label.

#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <cstdint>

class QLabel;
class QTimer;

namespace app {

class HyperlinkControl : public QWidget {
    Q_OBJECT
public:
    // The maker's web site: the default caption, and the address that the
    // about box and the start page open.
    static inline const char* const kMakerWebAddress = "https://www.corvane-engineering.com/";
    // Colours as 0x00BBGGRR.
    static constexpr uint32_t kNormalColor = 0xFF0000;  // blue
    static constexpr uint32_t kHoverColor = 0x0000FF;   // red
    static constexpr uint32_t kPressedColor = 0x9F009F; // purple

    explicit HyperlinkControl(QWidget* parent = nullptr);

    // 0x00BBGGRR or a system colour (0x80000000 + index); the default is the
    // button face.
    uint32_t BackColor() const { return backColor_; }
    void SetBackColor(uint32_t color);
    // The text shown, which is also the address a click opens.
    QString Caption() const;
    void SetCaption(const QString& caption);

    // The properties saved with the window that holds the control: each is
    // present only when it differs from its default.
    QVariantMap WriteProperties() const;
    void ReadProperties(const QVariantMap& properties);

    QLabel* Label() const { return label_; }
    QTimer* HighlightTimerHack() const { return timer_; }
    bool pressed() const { return pressed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void UpdateHighlight();
    void SetLabelColor(uint32_t color);

    QLabel* label_;
    QTimer* timer_;
    uint32_t backColor_;
    bool pressed_ = false;
};

} // namespace app
