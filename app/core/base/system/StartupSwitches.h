#pragma once
// The program-wide switches from the command line. Kept apart from the
// shutdown and restart steps so that the debug layer and the link can ask for
// the modes without depending on start-up.

#include <QString>
#include <QStringList>

namespace app {

enum class StartupSwitch { None, Debug, Debug2, Slow, Program, Program2, EEPROM, Register };

struct CommandLine {
    StartupSwitch startupSwitch = StartupSwitch::None;
    QString documentPath; // empty when none
};

class StartupSwitches {
public:
    bool IsDebugMode() const { return debug_; }
    bool IsProgramMode() const { return program_; }
    bool IsProgram2Mode() const { return program2_; }
    bool IsEEPROMMode() const { return eeprom_; }
    // There is no development environment to run inside on this platform.
    bool IsInIDE() const { return false; }

    // Sets the flags of a recognised switch; "-register" is only reported.
    CommandLine ParseCommandLine(const QString& argumentText);
    // The argument text of a Linux argument vector (without the program path).
    static QString ArgumentText(const QStringList& arguments);

private:
    bool debug_ = false;
    bool program_ = false;
    bool program2_ = false;
    bool eeprom_ = false;
};

} // namespace app
