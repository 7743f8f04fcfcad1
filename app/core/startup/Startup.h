#pragma once
// The program-wide switches (see StartupSwitches), the restart request that
// is carried out when the main window closes, and the trace callbacks that
// KVLib calls with the link's bytes.

#include "app/core/base/bytes/ByteArray.h"
#include "app/core/base/system/StartupSwitches.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace platform {
class IRegistry;
}

namespace app {

class ILinkApi;
class IProcessLauncher;
class IUi;

class Startup : public StartupSwitches {
public:
    // The file name (in the program folder) to start when the main window
    // closes, and its arguments; empty means none.
    QString RestartProgram;
    QString RestartArguments;

    // Writes the file associations of every product into registry (skipped
    // in a development run).
    void RegisterAllFileAssociations(platform::IRegistry& registry) const;
    // The last step of the main window's unload: the associations are written
    // again, then the restart program (in programFolder) is started when one
    // was requested.
    void ShutDown(IProcessLauncher& launcher, IUi& ui, platform::IRegistry& registry,
                  const QString& programFolder) const;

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
};

} // namespace app
