#pragma once
// The larger progress window: shows the change log and asks Yes or No before
// installing; appears as soon as the files are being checked. Once the user
// has said Yes, its Cancel button stays disabled until an error, so that
// files are never left half installed by a click.

#include "launcher/qt/CWin32Window.h"
#include "launcher/qt/DialogWindow.h"

namespace Mirava::Patcher::Win32 {

class Win32Window : public DialogWindow {
public:
    using DialogWindow::DialogWindow;

    void Create() override;
    // Throws std::logic_error "Bad text type!" for an unknown kind.
    void SetText(int kind, const std::string& text) override;
    void ShowError() override;
    void AskPermission() override;

    CWin32Window* FullDialog() const { return static_cast<CWin32Window*>(Dialog()); }

private:
    void OnYes();
};

} // namespace Mirava::Patcher::Win32
