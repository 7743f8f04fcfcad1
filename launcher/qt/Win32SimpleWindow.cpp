/*
 * Fits the small dialog to the patcher's events, approving by itself and staying hidden while
 * files are checked. Closing is refused until an error has been shown.
 */
#include "launcher/qt/Win32SimpleWindow.h"

namespace Mirava::Patcher::Win32 {

void Win32SimpleWindow::Create() {
    auto* dialog = new CWin32SimpleWindow;
    dialog->setWindowTitle("Update KVLink");
    dialog->SetCloseAllowed([this] { return ErrorShown(); });
    Adopt(dialog);
    ShowContactingText();
}

void Win32SimpleWindow::SetText(int kind, const std::string& text) {
    CWin32SimpleWindow* dialog = SimpleDialog();
    if (!dialog)
        return;
    // Header and change log texts have no label here and are dropped, the contacting notice among
    // them.
    QLabel* label = kind == MessageText ? dialog->message() : kind == StateText ? dialog->state() : nullptr;
    if (label)
        Locked([&] {
            label->setText(QString::fromStdString(text));
            // The message grows and shrinks back with its text; the state
            // line keeps one line.
            if (label == dialog->message())
                dialog->FitMessage();
        });
}

void Win32SimpleWindow::ShowError() {
    if (CWin32SimpleWindow* dialog = SimpleDialog()) {
        dialog->closeButton()->show();
        dialog->closeButton()->setFocus();
    }
    // The run may fail while the dialog is still hidden, so an error has to bring it up.
    Show();
}

} // namespace Mirava::Patcher::Win32
