#pragma once
// Operating-system questions and starting programs. The window-related
// functions (centring a form, opening documents, redraw, keyboard) live in
// the widget layer.

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace app {

class IProcessLauncher;
class IUi;
class IWatchedProgram;

namespace KVOS {

struct OsVersionInfo {
    int32_t platformId = 0; // 2: the NT family
    int32_t majorVersion = 0;
    int32_t minorVersion = 0;
};

// This platform answers as a current member of the NT family.
OsVersionInfo GetVersionInfo();
bool IsWinNT();
bool IsWin98OrLater();
// The rule for a given version (NT family: 5.0 or later; otherwise 4.10 or later).
bool IsWin98OrLater(const OsVersionInfo& info);

// The centre of the desktop in twips: of the work area (pixels, right and
// bottom exclusive) when there is one and neither coordinate comes out 0,
// otherwise of the screen (twips).
struct TwipsPoint {
    int32_t x = 0;
    int32_t y = 0;
};
struct PixelRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
TwipsPoint DesktopCentre(const std::optional<PixelRect>& workArea, int32_t screenWidthTwips,
                         int32_t screenHeightTwips);

// The command line shown to the user: the quoted program path in
// programFolder, then a blank and arguments when there are any.
QString CommandLineText(const QString& programFolder, const QString& program, const QString& arguments);
// Starts program from programFolder with the blank-separated arguments and
// does not wait; when the start fails, shows "Failed to start <command line>."
void ShellProgram(IProcessLauncher& launcher, IUi& ui, const QString& programFolder, const QString& program,
                  const QString& arguments);
// The same, keeping hold of the started program to learn how it ended; null
// (after the message) when it could not be started.
std::unique_ptr<IWatchedProgram> ShellProgramWatched(IProcessLauncher& launcher, IUi& ui,
                                                     const QString& programFolder, const QString& program,
                                                     const QString& arguments);

} // namespace KVOS

} // namespace app
