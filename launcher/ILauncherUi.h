#pragma once

#include "launcher/WindowBase.h"

#include <memory>
#include <string>

namespace kvlauncher {

// What the launcher shows the user.
class ILauncherUi {
public:
    virtual ~ILauncherUi() = default;
    // A message box without owner, caption "Error", error icon.
    virtual void ShowError(const std::string& text) = 0;
    // The progress window of an update run, not yet created.
    virtual std::unique_ptr<Mirava::Patcher::Win32::WindowBase>
    CreateUpdateWindow(Mirava::Patcher::Win32::WindowBase::Owner& owner) = 0;
};

} // namespace kvlauncher
