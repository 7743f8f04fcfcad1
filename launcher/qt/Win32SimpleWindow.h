#pragma once
// The two-line progress window the launcher uses. It approves the update by
// itself, shows no change log, and can be closed only with its Close button,
// which appears after an error.

#include "launcher/qt/CWin32SimpleWindow.h"
#include "launcher/qt/DialogWindow.h"

namespace Mirava::Patcher::Win32 {

class Win32SimpleWindow : public DialogWindow {
public:
    using DialogWindow::DialogWindow;

    void Create() override;
    void SetText(int kind, const std::string& text) override;
    bool ShowsWhenCheckingFiles() override { return false; }
    void ShowError() override;
    void AskPermission() override { Approve(); }

    CWin32SimpleWindow* SimpleDialog() const { return static_cast<CWin32SimpleWindow*>(Dialog()); }
};

} // namespace Mirava::Patcher::Win32
