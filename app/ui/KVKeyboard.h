#pragma once
// Whether a modifier key is held down right now.

namespace app::KVKeyboard {

bool IsCtrlDown();
bool IsShiftDown();

} // namespace app::KVKeyboard
