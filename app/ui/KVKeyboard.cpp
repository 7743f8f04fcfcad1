/*
 * Queries the modifier keys at the moment of the call, not as of the last event handled.
 */
#include "app/ui/KVKeyboard.h"

#include <QGuiApplication>

namespace app::KVKeyboard {

bool IsCtrlDown() {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

bool IsShiftDown() {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

} // namespace app::KVKeyboard
