#include "app/ui/KVKeyboard.h"

#include <QGuiApplication>

namespace kvapp::KVKeyboard {

bool IsCtrlDown() {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

bool IsShiftDown() {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

} // namespace kvapp::KVKeyboard
