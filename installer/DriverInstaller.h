#pragma once
// Portfit's work, apart from its window: starts the package installer that
// suits the system (chosen by the library's answers on the system's family
// and word size), polls it every 500 ms through the window's timer and ends
// the program once it has ended. A running installer is only ever let go of,
// never ended: whatever it does is left to it.
//
// On Linux the package that gives the user access to FTDI-based adapters is
// the udev rule, installed by "Drivers/install-adapter-access" in the
// program's folder, for either word size. The 95-family row of the table
// stays; only a library answering 0 to OS_IsWinNT reaches it. That script has
// no window of its own, so an installer that fails is reported here and
// Portfit ends with kExitFailed.

#include "installer/IInstallerWindow.h"
#include "installer/IOsQueries.h"
#include "installer/IProcessLayer.h"

#include <memory>
#include <string>
#include <vector>

namespace installer {

class DriverInstaller {
public:
    static constexpr int kTimerIntervalMs = 500;
    static constexpr int kExitDone = 0;
    static constexpr int kExitFailed = 1;
    // The window was closed while the installer still ran: what it did is not
    // known, so this is no success either.
    static constexpr int kExitAbandoned = 2;
    // The label's caption as designed.
    static constexpr const char* kNotice = "Installing the {Product} drivers, please wait...";

    DriverInstaller(IOsQueries& os, IProcessLayer& processes, IInstallerWindow& window,
                    std::string programFolder);
    ~DriverInstaller();
    DriverInstaller(const DriverInstaller&) = delete;
    DriverInstaller& operator=(const DriverInstaller&) = delete;

    // Every "{Product}" in the caption (case-sensitive) replaced by "KVLink".
    static std::string ProductCaption(std::string caption);
    // The program in double quotes, then a blank and the blank-separated
    // arguments when there are any.
    static std::string CommandLine(const std::string& program, const std::vector<std::string>& arguments);
    // The system's text for an errno; empty when it has none.
    static std::string LastErrorText(int error);

    // The message for an installer that failed: how it ended and the last
    // line it wrote to standard error.
    static std::string FailureText(const ChildEnd& end);

    // The window's load, once it is shown: the first step. A library that
    // cannot answer is reported and ends the program.
    void Load();
    // Starts the next step; false when there is none left (there is one).
    bool InstallNextStep();
    void RunInfSection(const std::string& infPath, const std::string& section);
    // Starts the program and enables the timer; a failed start is reported
    // and ends the program.
    void StartProgram(const std::string& program, const std::vector<std::string>& arguments);
    // A tick of the window's timer.
    void OnTimer();
    // Lets go of the started installer, if any, and forgets it.
    void CloseProcessHandle();

    std::string SystemDirectory();
    std::string WindowsDirectory();
    // The program folder, with "/" appended when it does not end with one, and "Drivers".
    std::string DriversPath() const;

    bool HasProcess() const { return process_ != nullptr; }
    int CompletedSteps() const { return completedSteps_; }

private:
    IOsQueries& os_;
    IProcessLayer& processes_;
    IInstallerWindow& window_;
    std::string programFolder_;
    std::unique_ptr<IChildProcess> process_;
    int completedSteps_ = 0;
};

} // namespace installer
