#pragma once
// Reinstalling the drivers from the troubleshooting menu: starts the driver
// installer without waiting for it and, once it has ended well, tells the
// user to restart. The installer reports its own failures and then ends with
// a non-zero code; a failed install gets no restart note.

#include <QString>
#include <QTimer>

#include <memory>

namespace app {

class IProcessLauncher;
class IUi;
class IWatchedProgram;

class DriverReinstall {
public:
    // How often the running installer is asked whether it has ended.
    static constexpr int kPollIntervalMs = 250;

    DriverReinstall(IProcessLauncher& launcher, IUi& ui);
    ~DriverReinstall();
    DriverReinstall(const DriverReinstall&) = delete;
    DriverReinstall& operator=(const DriverReinstall&) = delete;

    // Starts program in programFolder; a failed start is reported. A second
    // start lets go of the installer started before.
    void Start(const QString& programFolder, const QString& program);
    bool Running() const { return installer_ != nullptr; }

private:
    void Poll();

    IProcessLauncher& launcher_;
    IUi& ui_;
    std::unique_ptr<IWatchedProgram> installer_;
    QTimer timer_;
};

} // namespace app
