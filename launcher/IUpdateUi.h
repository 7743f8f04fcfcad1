#pragma once

#include "launcher/WindowBase.h"

#include <memory>

namespace launcher {

// What an update run shows the user.
class IUpdateUi {
public:
    virtual ~IUpdateUi() = default;
    // The progress window of an update run, not yet created.
    virtual std::unique_ptr<Mirava::Patcher::Win32::WindowBase>
    CreateUpdateWindow(Mirava::Patcher::Win32::WindowBase::Owner& owner) = 0;
};

} // namespace launcher
