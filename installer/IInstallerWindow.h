#pragma once
// What the installer's logic asks of its window.

#include <string>

namespace installer {

class IInstallerWindow {
public:
    virtual ~IInstallerWindow() = default;
    // The window's repeating timer, whose ticks call DriverInstaller::OnTimer.
    virtual void StartTimer(int intervalMs) = 0;
    virtual void StopTimer() = 0;
    // A modal message box with the critical icon, titled "Error".
    virtual void ShowError(const std::string& text) = 0;
    // Closes the window, which ends the program with the exit code.
    virtual void Unload(int exitCode) = 0;
};

} // namespace installer
