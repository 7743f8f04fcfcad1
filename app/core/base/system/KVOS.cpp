/*
 * Answers version questions with fixed values, computes the desktop's centre and starts programs
 * through the launcher it is given. Both start functions build the path with ProgramPath and the
 * arguments with ArgumentList, and report a failure through StartFailed. The message shows
 * CommandLineText, which is for display and is never executed.
 */
#include "app/core/base/system/KVOS.h"

#include "app/core/base/system/IProcessLauncher.h"
#include "app/core/base/uiseam/IUi.h"
#include "app/core/base/uiseam/Twips.h"
#include "app/core/base/values/Rounding.h"

#include <QStringList>

namespace app {

namespace KVOS {

namespace {

// An empty folder adds no slash, since "/" in front would turn a relative name into one at the
// root.
QString ProgramPath(const QString& programFolder, const QString& program) {
    if (programFolder.isEmpty() || programFolder.endsWith(QLatin1Char('/')))
        return programFolder + program;
    return programFolder + QLatin1Char('/') + program;
}

} // namespace

OsVersionInfo GetVersionInfo() {
    // Platform 2 with major version 10 makes both IsWinNT and IsWin98OrLater answer true.
    return OsVersionInfo{2, 10, 0};
}

bool IsWinNT() {
    return GetVersionInfo().platformId == 2;
}

bool IsWin98OrLater() {
    return IsWin98OrLater(GetVersionInfo());
}

bool IsWin98OrLater(const OsVersionInfo& info) {
    if (info.platformId == 2)
        return info.majorVersion >= 5;
    // The minor version is compared as a whole number: 4.9 fails and 4.10 passes.
    return (info.majorVersion == 4 && info.minorVersion >= 10) || info.majorVersion >= 5;
}

TwipsPoint DesktopCentre(const std::optional<PixelRect>& workArea, int32_t screenWidthTwips,
                         int32_t screenHeightTwips) {
    if (workArea) {
        // Multiplying as double keeps the half of an odd sum of edges until Round decides on it;
        // integer division would cut it off first.
        const TwipsPoint centre{static_cast<int32_t>(Rounding::Round((workArea->left + workArea->right) *
                                                                     double(Twips::kPerPixel) / 2)),
                                static_cast<int32_t>(Rounding::Round((workArea->top + workArea->bottom) *
                                                                     double(Twips::kPerPixel) / 2))};
        // A zero in either coordinate counts as no usable work area, as with a rectangle of all
        // zeros, and the screen's centre is used instead.
        if (centre.x != 0 && centre.y != 0)
            return centre;
    }
    return TwipsPoint{screenWidthTwips / 2, screenHeightTwips / 2};
}

QString CommandLineText(const QString& programFolder, const QString& program, const QString& arguments) {
    QString text = QLatin1Char('"') + ProgramPath(programFolder, program) + QLatin1Char('"');
    if (!arguments.isEmpty())
        text += QLatin1Char(' ') + arguments;
    return text;
}

namespace {

// Each run of blanks separates, and quotes have no special meaning: "-a  b" gives two arguments,
// and a single argument cannot contain a blank.
std::vector<std::string> ArgumentList(const QString& arguments) {
    std::vector<std::string> argv;
    for (const QString& argument : arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        argv.push_back(argument.toStdString());
    return argv;
}

void StartFailed(IUi& ui, const QString& programFolder, const QString& program, const QString& arguments) {
    ui.MessageBox(QStringLiteral("Failed to start ") + CommandLineText(programFolder, program, arguments) +
                      QLatin1Char('.'),
                  QString::fromLatin1(kErrorTitle), MessageIcon::Critical, MessageButtons::Ok);
}

} // namespace

void ShellProgram(IProcessLauncher& launcher, IUi& ui, const QString& programFolder, const QString& program,
                  const QString& arguments) {
    if (!launcher.Start(ProgramPath(programFolder, program).toStdString(), ArgumentList(arguments)))
        StartFailed(ui, programFolder, program, arguments);
}

std::unique_ptr<IWatchedProgram> ShellProgramWatched(IProcessLauncher& launcher, IUi& ui,
                                                     const QString& programFolder, const QString& program,
                                                     const QString& arguments) {
    // The launcher gets the path without quotes, because path and arguments travel separately.
    std::unique_ptr<IWatchedProgram> started =
        launcher.StartWatched(ProgramPath(programFolder, program).toStdString(), ArgumentList(arguments));
    if (!started)
        StartFailed(ui, programFolder, program, arguments);
    return started;
}

} // namespace KVOS

} // namespace app
