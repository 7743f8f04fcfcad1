#pragma once
// Whether a modifier key is held down right now.

namespace kvapp::KVKeyboard {

bool IsCtrlDown();
bool IsShiftDown();

} // namespace kvapp::KVKeyboard
