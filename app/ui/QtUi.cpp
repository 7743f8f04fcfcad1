/*
 * Runs the program's modal boxes and dialogs through Qt, turning its own enums into Qt's on the
 * way in and Qt's answers into its results on the way out. The file dialogs share one path:
 * DialogStart picks where to open, and an accepted name goes through Chosen so that the folder
 * store, if one is set, remembers it. A cancelled file, input or colour dialog gives nullopt. The
 * parent is held weakly, so once that window is destroyed the dialogs open without an owner.
 */
#include "app/ui/QtUi.h"

#include "app/core/base/uiseam/DialogFilter.h"
#include "app/core/settings/FileDialogFolder.h"
#include "app/ui/SystemColors.h"
#include "app/ui/TitleFit.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>

#include <utility>
#include <vector>

namespace app {

namespace {

QMessageBox::Icon ToQt(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Exclamation:
        return QMessageBox::Warning;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The order of the pairs matters, because MessageBox takes defaultButton as an index into this
// list: for YesNoCancel, 0 is Yes, 1 is No and 2 is Cancel.
std::vector<std::pair<QMessageBox::StandardButton, MessageResult>> Buttons(MessageButtons buttons) {
    using B = QMessageBox;
    using R = MessageResult;
    switch (buttons) {
    case MessageButtons::Ok:
        return {{B::Ok, R::Ok}};
    case MessageButtons::OkCancel:
        return {{B::Ok, R::Ok}, {B::Cancel, R::Cancel}};
    case MessageButtons::YesNo:
        return {{B::Yes, R::Yes}, {B::No, R::No}};
    case MessageButtons::YesNoCancel:
        return {{B::Yes, R::Yes}, {B::No, R::No}, {B::Cancel, R::Cancel}};
    case MessageButtons::RetryCancel:
        return {{B::Retry, R::Retry}, {B::Cancel, R::Cancel}};
    case MessageButtons::AbortRetryIgnore:
        return {{B::Abort, R::Abort}, {B::Retry, R::Retry}, {B::Ignore, R::Ignore}};
    }
    // A value outside the cases above still gets a box that can be answered.
    return {{B::Ok, R::Ok}};
}

// The result of closing the box without a button: Cancel where there is one.
MessageResult EscapeResult(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok:
        return MessageResult::Ok;
    case MessageButtons::YesNo:
        return MessageResult::No;
    case MessageButtons::AbortRetryIgnore:
        return MessageResult::Abort;
    default:
        return MessageResult::Cancel;
    }
}

} // namespace

QtUi::~QtUi() {
    // The override cursor belongs to the whole application and would outlive this object. When not
    // busy, this does nothing.
    SetBusyCursor(false);
}

MessageResult QtUi::MessageBox(const QString& text, const QString& title, MessageIcon icon,
                               MessageButtons buttons, int defaultButton) {
    QMessageBox box(ToQt(icon), title, DisplayText(text), QMessageBox::NoButton, parent_);
    box.setTextFormat(Qt::PlainText); // texts may hold outside data
    const auto list = Buttons(buttons);
    QMessageBox::StandardButtons set;
    for (const auto& entry : list)
        set |= entry.first;
    box.setStandardButtons(set);
    // An index outside the list leaves the default button to Qt. With RetryCancel, 1 selects
    // Cancel, while 2 or -1 selects nothing.
    if (defaultButton >= 0 && defaultButton < static_cast<int>(list.size()))
        box.setDefaultButton(list[static_cast<size_t>(defaultButton)].first);
    // A short text ("Assertion failed.") must not leave the title cut.
    TitleFit::Apply(box);
    const auto clicked = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const auto& entry : list)
        if (entry.first == clicked)
            return entry.second;
    // Reached when the value from exec matches none of the buttons offered.
    return EscapeResult(buttons);
}

QString QtUi::DialogStart(const QString& initialPath) const {
    if (folders_)
        return folders_->StartPath(initialPath);
    return FileDialogFolder::StartPath(initialPath, QString(), QDir::homePath());
}

void QtUi::Chosen(const QString& path) {
    if (folders_)
        folders_->Remember(path);
}

std::optional<QString> QtUi::OpenFileName(const FileDialogRequest& request) {
    const QString name = QFileDialog::getOpenFileName(parent_, request.title,
                                                      DialogStart(request.initialPath), request.filter);
    if (name.isEmpty())
        return std::nullopt;
    Chosen(name);
    return name;
}

// Works on a dialog object rather than one of Qt's static calls, because the default suffix has to
// follow the file type while the dialog is open.
std::optional<QString> QtUi::SaveFileName(const FileDialogRequest& request) {
    QFileDialog dialog(parent_, request.title, DialogStart(request.initialPath), request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets the chosen type's, before the
    // dialog asks whether to replace an existing file of that name.
    const auto followFilter = [&dialog](const QString& entry) {
        dialog.setDefaultSuffix(FilterExtension(entry));
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, followFilter);
    // filterSelected reports later choices, so the type selected at the start has to be applied by
    // hand.
    followFilter(dialog.selectedNameFilter());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // Also when a system dialog leaves the suffix to us.
    const QString name = WithFilterExtension(dialog.selectedFiles().first(), dialog.selectedNameFilter());
    // An empty name counts as a cancel and is not remembered.
    if (name.isEmpty())
        return std::nullopt;
    Chosen(name);
    return name;
}

// Accepting an empty field returns an empty string, so a caller can tell it from a cancel, which
// returns nullopt.
std::optional<QString> QtUi::InputBox(const QString& prompt, const QString& title,
                                      const QString& defaultText) {
    QInputDialog dialog(parent_);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(DisplayText(prompt));
    dialog.setTextValue(defaultText);
    // The dialog builds its layout when it is first needed (reading a button's
    // text is such a need); the title's room has to go into that layout.
    static_cast<void>(dialog.okButtonText());
    TitleFit::Apply(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<uint32_t> QtUi::ChooseColor(uint32_t initial) {
    return ChooseColor(initial, QString()); // Qt's own title
}

std::optional<uint32_t> QtUi::ChooseColor(uint32_t initial, const QString& title) {
    const QColor colour = QColorDialog::getColor(ColorFromRgbValue(initial), parent_, title);
    // Qt reports a cancelled colour dialog as an invalid colour.
    if (!colour.isValid())
        return std::nullopt;
    return RgbValueFromColor(colour);
}

// Qt stacks override cursors, so a second set would need a second restore. Acting just on a change
// of busy_ keeps at most one on the stack from here: true, true, false sets once and restores
// once.
void QtUi::SetBusyCursor(bool busy) {
    // qApp is null before the application object exists and after it is gone; the destructor may
    // run that late.
    if (busy == busy_ || !qApp)
        return;
    busy_ = busy;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

// The kind makes no difference: all of them sound the application's one beep.
void QtUi::Beep(BeepKind) {
    QApplication::beep();
}

QString QtUi::DisplayText(const QString& text) {
    QString shown = text;
    // Pairs have to go first: "a\r\nb" becomes "a\nb". Were lone CRs replaced first, it would
    // become "a\n\nb" and show an empty line.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

} // namespace app
