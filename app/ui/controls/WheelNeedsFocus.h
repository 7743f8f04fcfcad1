#pragma once
// Makes a value control (a list box, a slider) take the mouse wheel only while
// it has the focus. Unfocused, the wheel goes on to the widgets around it, so a
// wheel turned over a page scrolls the page and changes no value it passes.

#include <QObject>

class QWidget;

namespace app {

class WheelNeedsFocus : public QObject {
    Q_OBJECT
public:
    // Watches control, which owns the watcher; the control no longer takes
    // the focus from the wheel.
    static void Apply(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WheelNeedsFocus(QWidget* control);
};

} // namespace app
