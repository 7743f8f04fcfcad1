#pragma once
// The program-wide switches from the command line, the restart request that
// is carried out when the main window closes, and the trace callbacks that
// KVLib calls with the link's bytes.

#include "app/core/ByteArray.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace kvapp {

class ILinkApi;
class IProcessLauncher;
class IUi;

enum class StartupSwitch { None, Debug, Debug2, Slow, Program, Program2, EEPROM, Register };

struct CommandLine {
    StartupSwitch startupSwitch = StartupSwitch::None;
    QString documentPath; // empty when none
};

class Startup {
public:
    bool IsDebugMode() const { return debug_; }
    bool IsProgramMode() const { return program_; }
    bool IsProgram2Mode() const { return program2_; }
    bool IsEEPROMMode() const { return eeprom_; }
    // There is no development environment to run inside on this platform.
    bool IsInIDE() const { return false; }

    // The file name (in the program folder) to start when the main window
    // closes, and its arguments; empty means none.
    QString RestartProgram;
    QString RestartArguments;

    // Sets the flags of a recognised switch; "-register" is only reported.
    CommandLine ParseCommandLine(const QString& argumentText);
    // The argument text of a Linux argument vector (without the program path).
    static QString ArgumentText(const QStringList& arguments);

    // Writes the file associations of every product (skipped in a development run).
    void RegisterAllFileAssociations() const;
    // The last step of the main window's unload: the associations are written
    // again, then the restart program (in programFolder) is started when one
    // was requested.
    void ShutDown(IProcessLauncher& launcher, IUi& ui, const QString& programFolder) const;

    // Registers the four trace callbacks below with the library.
    static void RegisterTraceCallbacks(ILinkApi& link);
    static void OnDebugReceived(const uint8_t* data, int32_t length);
    static void OnDebugSent(const uint8_t* data, int32_t length);
    static void OnDebugSending(const uint8_t* data, int32_t length);
    static void OnDebugLinkError(const uint8_t* data, int32_t length);

    // A 1-based copy of length bytes.
    static ByteArray CopyBytes(const uint8_t* data, int32_t length);
    // The bytes 1..upper bound in decimal, separated by single blanks.
    static QString BytesToDecimalText(const ByteArray& bytes);

private:
    bool debug_ = false;
    bool program_ = false;
    bool program2_ = false;
    bool eeprom_ = false;
};

} // namespace kvapp
