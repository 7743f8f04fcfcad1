/*
 * Builds the larger progress dialog's widgets at places in dialog units and leaves their behaviour
 * to the window class that creates it. The change log and Yes start hidden, until permission is
 * asked.
 */
#include "launcher/qt/CWin32Window.h"

namespace Mirava::Patcher::Win32 {

CWin32Window::CWin32Window()
    : UpdateDialog(275, 146,
                   Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName("CWin32Window");
    changeLog_ = new QPlainTextEdit(this);
    changeLog_->setObjectName("changeLog");
    changeLog_->setReadOnly(true);
    changeLog_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    changeLog_->setGeometry(Dlu(6, 18, 264, 90));
    changeLog_->hide();
    yes_ = new QPushButton("Yes", this);
    yes_->setObjectName("yes");
    yes_->setDefault(true);
    yes_->setGeometry(Dlu(156, 126, 50, 14));
    yes_->hide();
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cancel");
    cancel_->setGeometry(Dlu(216, 126, 50, 14));
    // A failure message may need more than its line: it wraps, and the dialog grows.
    message_ = AddTextLine("message", Dlu(6, 114, 265, 10), true);
    header_ = AddTextLine("header", Dlu(6, 6, 265, 10));
    // Shares a row with the buttons, ending at 6 + 144 = 150, short of Yes at 156. The row begins
    // at 126, below the message's end at 124, so ShowWhole moves it down as one.
    state_ = AddTextLine("state", Dlu(6, 126, 144, 10));
}

} // namespace Mirava::Patcher::Win32
