/*
 * Runs one package installer and turns the way it ends into the program's exit code. Load takes
 * the step through InstallNextStep and StartProgram, which keeps the child in process_ and starts
 * the window's timer. From then on the ticks drive OnTimer, which polls the child and, once it has
 * ended, lets go of it, counts the step and unloads the window. Failures are shown before the
 * window is unloaded, because unloading ends the program.
 */
#include "installer/DriverInstaller.h"

#include <system_error>
#include <utility>

namespace installer {

namespace {

// Answers are compared with exactly this value, so any other nonzero answer would count as false.
constexpr int32_t kTrue = -1;
constexpr const char* kProductName = "KVLink";
constexpr const char* kProductPlaceholder = "{Product}";

// The package installers by word size, below DriversPath. On Linux one script
// gives FTDI-based adapters to the user on either.
constexpr const char* kPackageInstaller64 = "/install-adapter-access";
constexpr const char* kPackageInstaller32 = "/install-adapter-access";
// The 95 family's INF, its section and the system's INF installer.
constexpr const char* kInfPath = "/FTDI/Win9X/ftd2xx.inf";
constexpr const char* kInfSection = "DefaultInstall";
constexpr const char* kInfInstaller = "/RunDLL32.exe";

} // namespace

DriverInstaller::DriverInstaller(IOsQueries& os, IProcessLayer& processes, IInstallerWindow& window,
                                 std::string programFolder)
    : os_(os), processes_(processes), window_(window), programFolder_(std::move(programFolder)) {}

DriverInstaller::~DriverInstaller() = default;

std::string DriverInstaller::ProductCaption(std::string caption) {
    const std::string placeholder = kProductPlaceholder;
    // The search resumes behind the inserted name, so replaced text isn't scanned again: in
    // "{Product} {Product}" the first match is at 0, the next search starts at 6 and finds the
    // second at 7.
    for (size_t at = caption.find(placeholder); at != std::string::npos;
         at = caption.find(placeholder, at + std::char_traits<char>::length(kProductName)))
        caption.replace(at, placeholder.size(), kProductName);
    return caption;
}

std::string DriverInstaller::CommandLine(const std::string& program,
                                         const std::vector<std::string>& arguments) {
    // Arguments aren't quoted, so one with blanks can't be told from two. The result serves the
    // error message; the process layer gets the separate list.
    std::string line = "\"" + program + "\"";
    for (const std::string& argument : arguments)
        line += " " + argument;
    return line;
}

std::string DriverInstaller::LastErrorText(int error) {
    // Zero is no error, and the system's text for it would read like a success.
    return error == 0 ? std::string() : std::system_category().message(error);
}

void DriverInstaller::Load() {
    try {
        InstallNextStep();
    } catch (const LibraryError& error) {
        window_.ShowError(error.what());
        window_.Unload(kExitFailed);
    }
}

bool DriverInstaller::InstallNextStep() {
    // OnTimer counts the step before asking for the next one, so that second call returns here
    // without querying the library. A LibraryError can therefore come only from the call in Load,
    // which catches it.
    if (completedSteps_ > 0)
        return false;
    if (os_.OS_IsWinNT() == kTrue)
        StartProgram(DriversPath() + (os_.OS_IsWin64() == kTrue ? kPackageInstaller64 : kPackageInstaller32),
                     {});
    else
        RunInfSection(DriversPath() + kInfPath, kInfSection);
    return true;
}

void DriverInstaller::RunInfSection(const std::string& infPath, const std::string& section) {
    const std::string directory = os_.OS_IsWinNT() == kTrue ? SystemDirectory() : WindowsDirectory();
    // The INF path is one argument, blanks and all; the command line shows
    // the arguments as the installer would have been given them in one line.
    StartProgram(directory + kInfInstaller, {"setupapi,InstallHinfSection", section, "132", infPath});
}

void DriverInstaller::StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
    StartResult started = processes_.Start(program, arguments);
    // The child decides whether the start worked; the error number is read only when there is
    // none.
    if (started.child) {
        process_ = std::move(started.child);
        window_.StartTimer(kTimerIntervalMs);
        return;
    }
    std::string text = "Could not start program.";
    const std::string reason = LastErrorText(started.error);
    if (!reason.empty())
        text += "\n" + reason;
    text += "\nPath: " + CommandLine(program, arguments);
    window_.ShowError(text);
    window_.Unload(kExitFailed);
}

std::string DriverInstaller::FailureText(const ChildEnd& end) {
    std::string text = std::string("The ") + kProductName + " drivers were not installed: the installer ";
    // The signal is tested first, because the exit code is just -1 when a signal ended the
    // program.
    if (end.signal != 0)
        text += "was ended by signal " + std::to_string(end.signal) + ".";
    else
        text += "ended with exit status " + std::to_string(end.exitCode) + ".";
    if (!end.lastErrorLine.empty())
        text += "\n" + end.lastErrorLine;
    return text;
}

void DriverInstaller::OnTimer() {
    // A tick can find no child once it has been let go of, for instance after the window closed.
    if (!process_)
        return;
    const std::optional<ChildEnd> end = process_->Ended();
    if (!end)
        return;
    // Let go of before any message or unload, so the closing window doesn't report an installer
    // that is still running. The end was returned by value and outlives the child.
    CloseProcessHandle();
    ++completedSteps_;
    // Our installer has no window of its own: its failure is told here, and
    // the exit code tells the main program that nothing was installed.
    if (end->exitCode != 0 || end->signal != 0) {
        // Stopped before the modal box opens, as its event loop would go on delivering ticks.
        window_.StopTimer();
        window_.ShowError(FailureText(*end));
        window_.Unload(kExitFailed);
        return;
    }
    if (!InstallNextStep()) {
        window_.StopTimer();
        window_.Unload(kExitDone);
    }
}

void DriverInstaller::CloseProcessHandle() {
    process_.reset();
}

std::string DriverInstaller::SystemDirectory() {
    return os_.OS_GetSystemDirectory();
}

std::string DriverInstaller::WindowsDirectory() {
    return os_.OS_GetWindowsDirectory();
}

std::string DriverInstaller::DriversPath() const {
    std::string path = programFolder_;
    // "/opt/app" and "/opt/app/" both give "/opt/app/Drivers"; an empty folder gives "/Drivers".
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + "Drivers";
}

} // namespace installer
