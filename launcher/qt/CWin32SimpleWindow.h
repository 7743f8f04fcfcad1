#pragma once
// The launcher's small progress dialog: no title bar and no frame, a message
// line, a state line and a Close button that appears after an error.

#include "launcher/qt/UpdateDialog.h"

#include <QLabel>
#include <QPushButton>

namespace Mirava::Patcher::Win32 {

class CWin32SimpleWindow : public UpdateDialog {
    Q_OBJECT
public:
    CWin32SimpleWindow();

    QLabel* message() const { return message_; }        // control 1007
    QLabel* state() const { return state_; }            // control 1008
    QPushButton* closeButton() const { return close_; } // control 8

    // Grows the window downwards (and keeps it centred) so that the whole
    // message shows: an error's explanation can run to several paragraphs.
    void FitMessage();

private:
    QWidget* edge_;
    int templateHeight_;
    int messageHeight_;
    QLabel* message_;
    QLabel* state_;
    QPushButton* close_;
};

} // namespace Mirava::Patcher::Win32
