/*
 * Start launches the installer and a timer then calls Poll until an exit code is there. installer_
 * is set only while a start is being watched; Poll clears it before showing any message.
 */
#include "app/core/startup/DriverReinstall.h"

#include "app/core/base/system/IProcessLauncher.h"
#include "app/core/base/system/KVOS.h"
#include "app/core/base/uiseam/IUi.h"

namespace app {

namespace {

const QString kProgramName = QStringLiteral("KVLink");

} // namespace

DriverReinstall::DriverReinstall(IProcessLauncher& launcher, IUi& ui) : launcher_(launcher), ui_(ui) {
    timer_.setInterval(kPollIntervalMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
}

// Defined here because the header only forward-declares IWatchedProgram, and the unique_ptr needs
// the complete type to delete it.
DriverReinstall::~DriverReinstall() = default;

void DriverReinstall::Start(const QString& programFolder, const QString& program) {
    timer_.stop();
    installer_ = KVOS::ShellProgramWatched(launcher_, ui_, programFolder, program, QString());
    if (!installer_)
        return;
    timer_.start();
    // One that has already ended (or cannot be watched) is answered at once.
    Poll();
}

void DriverReinstall::Poll() {
    if (!installer_)
        return;
    const std::optional<int> exitCode = installer_->ExitCode();
    if (!exitCode)
        return;
    // Stopped and cleared before the message box, whose event loop could otherwise let the timer
    // call Poll again and show the note twice.
    timer_.stop();
    installer_.reset();
    if (*exitCode != 0)
        return;
    ui_.MessageBox(QStringLiteral("You will need to restart ") + kProgramName +
                       QStringLiteral(" to use the newly installed drivers."),
                   QStringLiteral("Restart Needed"), MessageIcon::Information, MessageButtons::Ok);
}

} // namespace app
