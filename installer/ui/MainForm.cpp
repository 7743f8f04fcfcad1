/*
 * Shows the notice and acts as the window that DriverInstaller drives, so calls run both ways:
 * Load and the timer's ticks go to installer_, which calls back to control the timer, show errors
 * or unload. Closing by the user and Unload both end in closeEvent, which emits Unloaded once with
 * exitCode_.
 */
#include "installer/ui/MainForm.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <cstdio>

namespace installer {

namespace {

// Sizes as designed, in twips (15 to a pixel).
constexpr int Pixels(int twips) {
    // The window's 5550 by 1215 twips become 370 by 81 pixels.
    return twips / 15;
}

} // namespace

// installer_ receives this object while it is still being built, and only stores the reference;
// its calls back start with Load.
MainForm::MainForm(IOsQueries& os, IProcessLayer& processes, std::string programFolder)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), mainContainer_(new QFrame(this)),
      driverNotify_(new QLabel(mainContainer_)), installer_(os, processes, *this, std::move(programFolder)) {
    setObjectName("MainForm");
    setWindowTitle("Install KVLink Drivers");
    setFixedSize(Pixels(5550), Pixels(1215));

    mainContainer_->setObjectName("MainContainer");
    mainContainer_->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    mainContainer_->setGeometry(rect());

    driverNotify_->setObjectName("DriverNotify");
    driverNotify_->setTextFormat(Qt::PlainText);
    driverNotify_->setAlignment(Qt::AlignCenter);
    driverNotify_->setGeometry(0, Pixels(480), Pixels(5490), Pixels(255));
    driverNotify_->setText(DriverInstaller::kNotice);

    connect(&timer_, &QTimer::timeout, this, [this] { installer_.OnTimer(); });
}

void MainForm::Load() {
    driverNotify_->setText(
        QString::fromStdString(DriverInstaller::ProductCaption(driverNotify_->text().toStdString())));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    // Comes last, since a failed start shows its message and closes the window before this call
    // returns.
    installer_.Load();
}

void MainForm::closeEvent(QCloseEvent* event) {
    // The installer goes on; only the program's hold on it ends.
    timer_.stop();
    // Must be asked before the handle is released below, which makes HasProcess false.
    if (!unloaded_ && installer_.HasProcess()) {
        std::fprintf(stderr, "Portfit: closed while the installer was still running; whether the drivers "
                             "were installed is not known.\n");
        std::fflush(stderr);
    }
    installer_.CloseProcessHandle();
    QWidget::closeEvent(event);
    // A further close event must not announce the end a second time.
    if (!unloaded_) {
        unloaded_ = true;
        emit Unloaded(exitCode_);
    }
}

void MainForm::StartTimer(int intervalMs) {
    timer_.start(intervalMs);
}

void MainForm::StopTimer() {
    timer_.stop();
}

void MainForm::ShowError(const std::string& text) {
    // Also where no one sees the window: a terminal or the session's log.
    std::fprintf(stderr, "Portfit: %s\n", text.c_str());
    std::fflush(stderr);
    QMessageBox box(QMessageBox::Critical, "Error", QString::fromStdString(text), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    // Blocks in an event loop of its own until the box is dismissed.
    box.exec();
}

void MainForm::Unload(int exitCode) {
    // Set before close(), which runs closeEvent at once and sends this value. A close by the user
    // skips this and leaves kExitAbandoned.
    exitCode_ = exitCode;
    close();
}

} // namespace installer
