/*
 * Leads the user through the update with one button whose text follows the stage: Cancel at first,
 * No beside the question, a disabled Cancel after Yes, and Exit after an error. The whole dialog's
 * close rule depends on whether that button is enabled.
 */
#include "launcher/qt/Win32Window.h"

#include <stdexcept>

namespace Mirava::Patcher::Win32 {

void Win32Window::Create() {
    auto* dialog = new CWin32Window;
    dialog->setWindowTitle("Update KVLink");
    // Escape and the title bar's close pass through this rule, so disabling Cancel blocks them as
    // well.
    dialog->SetCloseAllowed([dialog] { return dialog->cancel()->isEnabled(); });
    QObject::connect(dialog->yes(), &QPushButton::clicked, dialog, [this] { OnYes(); });
    QObject::connect(dialog->cancel(), &QPushButton::clicked, dialog, &UpdateDialog::CloseByUser);
    Adopt(dialog);
    ShowContactingText();
}

void Win32Window::SetText(int kind, const std::string& text) {
    // Checked before the dialog is looked up, so a bad kind throws even after the dialog is gone.
    // It also leaves just HeaderText for the default case below.
    if (kind < ChangeLogText || kind > HeaderText)
        throw std::logic_error("Bad text type!");
    CWin32Window* dialog = FullDialog();
    if (!dialog)
        return;
    const QString value = QString::fromStdString(text);
    Locked([&] {
        switch (kind) {
        case ChangeLogText:
            dialog->changeLog()->setPlainText(value);
            break;
        case MessageText:
            dialog->message()->setText(value);
            dialog->ShowWhole(dialog->message());
            break;
        case StateText:
            dialog->state()->setText(value);
            break;
        default:
            dialog->header()->setText(value);
        }
    });
}

void Win32Window::ShowError() {
    if (CWin32Window* dialog = FullDialog()) {
        dialog->cancel()->setEnabled(true);
        dialog->cancel()->setFocus();
        dialog->cancel()->setText("Exit");
        dialog->yes()->hide();
    }
}

void Win32Window::AskPermission() {
    CWin32Window* dialog = FullDialog();
    if (!dialog)
        return;
    Locked([&] {
        dialog->changeLog()->show();
        dialog->yes()->show();
        dialog->cancel()->setText("No");
    });
    dialog->yes()->setFocus();
}

void Win32Window::OnYes() {
    CWin32Window* dialog = FullDialog();
    if (!dialog || Approved())
        return;
    dialog->cancel()->setFocus();
    dialog->cancel()->setText("Cancel");
    dialog->cancel()->setEnabled(false);
    dialog->yes()->hide();
    // Comes last because it lets the worker go on to install; by then Cancel must already be
    // disabled.
    Approve();
}

} // namespace Mirava::Patcher::Win32
