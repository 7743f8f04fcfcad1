#pragma once
// Portfit's only window: a frameless notice, centred on the screen and kept
// out of the task bar, with the timer that polls the started installer.
// Closing it lets go of a running installer, which goes on, and ends the
// program (Unloaded) with kExitAbandoned: only an installer seen to end well
// is a success.

#include "installer/DriverInstaller.h"
#include "installer/IInstallerWindow.h"

#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <string>

namespace installer {

class MainForm final : public QWidget, private IInstallerWindow {
    Q_OBJECT
public:
    MainForm(IOsQueries& os, IProcessLayer& processes, std::string programFolder);

    // The window's load: the notice, the window shown and the first step.
    void Load();

    DriverInstaller& Installer() { return installer_; }
    QLabel* DriverNotify() const { return driverNotify_; }
    const QTimer& Timer() const { return timer_; }

signals:
    // The window is gone and the program is to end with the exit code.
    void Unloaded(int exitCode);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void StartTimer(int intervalMs) override;
    void StopTimer() override;
    void ShowError(const std::string& text) override;
    void Unload(int exitCode) override;

    QFrame* mainContainer_;
    QLabel* driverNotify_;
    QTimer timer_;
    DriverInstaller installer_;
    // Until the installer's end is seen, ending is not a success.
    int exitCode_ = DriverInstaller::kExitAbandoned;
    bool unloaded_ = false;
};

} // namespace installer
