#pragma once
// The larger progress dialog: a header, the change log, a message line, a state
// line and Yes / Cancel buttons, with a title bar.

#include "launcher/qt/UpdateDialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace Mirava::Patcher::Win32 {

class CWin32Window : public UpdateDialog {
    Q_OBJECT
public:
    CWin32Window();

    QPlainTextEdit* changeLog() const { return changeLog_; } // control 1006
    QPushButton* yes() const { return yes_; }                // control 6
    QPushButton* cancel() const { return cancel_; }          // control 7
    QLabel* message() const { return message_; }             // control 1007
    QLabel* header() const { return header_; }               // control 1010
    QLabel* state() const { return state_; }                 // control 1008

private:
    QPlainTextEdit* changeLog_;
    QPushButton* yes_;
    QPushButton* cancel_;
    QLabel* message_;
    QLabel* header_;
    QLabel* state_;
};

} // namespace Mirava::Patcher::Win32
