/*
 * Owns the dialog and runs a nested event loop for each timer tick, after which the patcher's
 * events are handled. Closing by the user or a launch destroys the dialog, and later pumps return
 * false.
 */
#include "launcher/qt/DialogWindow.h"

#include <QEventLoop>

namespace Mirava::Patcher::Win32 {

DialogWindow::~DialogWindow() {
    // A pending deleteLater may never get an event loop to run in, so both are deleted directly. A
    // dialog Qt has already deleted reads as null here, which is harmless to delete.
    delete dialog_.data();
    delete dying_.data();
}

void DialogWindow::Adopt(UpdateDialog* dialog) {
    dialog_ = dialog;
    QObject::connect(dialog, &UpdateDialog::closedByUser, dialog, [this] {
        closed_ = true;
        DestroyDialog();
    });
    dialog->Timer().start();
}

void DialogWindow::DestroyDialog() {
    if (!dialog_)
        return;
    dialog_->Timer().stop();
    dialog_->hide();
    // Its own signal may be on the stack.
    dying_ = dialog_;
    dialog_->deleteLater();
    dialog_ = nullptr;
}

bool DialogWindow::PumpMessages(bool& launch) {
    if (!dialog_ || closed_)
        return false;
    QEventLoop loop;
    bool ticked = false;
    QObject::connect(&dialog_->Timer(), &QTimer::timeout, &loop, [&] {
        ticked = true;
        loop.quit();
    });
    QObject::connect(dialog_, &UpdateDialog::closedByUser, &loop, &QEventLoop::quit);
    QObject::connect(dialog_, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    if (!ticked || closed_ || !dialog_)
        return false;
    PumpPatcherEvents(launch);
    // The launching tick still returns true; the next call returns false because the dialog is
    // gone.
    if (launch)
        DestroyDialog();
    return true;
}

void DialogWindow::Show() {
    if (!dialog_ || dialog_->isVisible())
        return;
    dialog_->CentreOnScreen();
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

} // namespace Mirava::Patcher::Win32
