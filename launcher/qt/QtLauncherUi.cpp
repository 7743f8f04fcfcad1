/*
 * Shows error boxes and creates update windows, making the QApplication first on both paths
 * because Qt widgets cannot exist without one.
 */
#include "launcher/qt/QtLauncherUi.h"

#include "launcher/qt/Win32SimpleWindow.h"

#include <QMessageBox>

namespace launcher {

void QtLauncherUi::EnsureApplication() {
    // An application that already exists in the process is used, and application_ then stays null.
    if (QCoreApplication::instance() == nullptr)
        application_ = std::make_unique<QApplication>(qtArgc_, qtArgv_);
}

void QtLauncherUi::ShowError(const std::string& text) {
    EnsureApplication();
    QMessageBox box(QMessageBox::Critical, "Error", QString::fromStdString(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

std::unique_ptr<Mirava::Patcher::Win32::WindowBase>
QtLauncherUi::CreateUpdateWindow(Mirava::Patcher::Win32::WindowBase::Owner& owner) {
    EnsureApplication();
    return std::make_unique<Mirava::Patcher::Win32::Win32SimpleWindow>(owner);
}

} // namespace launcher
