#include "app/ui/controls/WheelNeedsFocus.h"

#include <QEvent>
#include <QWidget>

namespace app {

void WheelNeedsFocus::Apply(QWidget* control) {
    new WheelNeedsFocus(control);
}

WheelNeedsFocus::WheelNeedsFocus(QWidget* control) : QObject(control) {
    // A click or Tab still gives it the focus; the wheel alone does not.
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(this);
}

bool WheelNeedsFocus::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && !static_cast<QWidget*>(watched)->hasFocus()) {
        // Left unaccepted, the wheel goes on to the control's parent.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace app
