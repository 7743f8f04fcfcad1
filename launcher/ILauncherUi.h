#pragma once

#include <string>

namespace launcher {

// What the launcher itself shows the user.
class ILauncherUi {
public:
    virtual ~ILauncherUi() = default;
    // A message box without owner, caption "Error", error icon.
    virtual void ShowError(const std::string& text) = 0;
};

} // namespace launcher
