#pragma once
// The Qt implementation of the user-interface seam: message boxes with the
// requested title, icon and buttons, the input box, file and colour dialogs, the busy
// cursor and the beep.

#include "app/core/base/uiseam/IUi.h"

#include <QPointer>
#include <QWidget>

namespace app {

class FileDialogFolder;

class QtUi final : public IUi {
public:
    // parent: the window that owns the boxes and dialogs (may change later).
    explicit QtUi(QWidget* parent = nullptr) : parent_(parent) {}
    ~QtUi() override;
    void SetParent(QWidget* parent) { parent_ = parent; }
    // Where the file dialogs start and the last folder is kept; without one
    // they start in the document's folder or the home folder.
    void SetDialogFolder(FileDialogFolder* folders) { folders_ = folders; }

    MessageResult MessageBox(const QString& text, const QString& title, MessageIcon icon,
                             MessageButtons buttons, int defaultButton = 0) override;
    std::optional<QString> OpenFileName(const FileDialogRequest& request) override;
    std::optional<QString> SaveFileName(const FileDialogRequest& request) override;
    std::optional<QString> InputBox(const QString& prompt, const QString& title,
                                    const QString& defaultText = QString()) override;
    std::optional<uint32_t> ChooseColor(uint32_t initial) override;
    std::optional<uint32_t> ChooseColor(uint32_t initial, const QString& title) override;
    // Sets or clears one override cursor, however often it is called.
    void SetBusyCursor(bool busy) override;
    bool IsBusy() const { return busy_; }
    void Beep(BeepKind kind) override;

    // The one rule for line breaks in every box and prompt of the program: a
    // CR LF pair, a lone CR and a lone LF are each one line break. Messages
    // keep their CR LF pairs as written, and all of them look the same.
    static QString DisplayText(const QString& text);

private:
    QString DialogStart(const QString& initialPath) const;
    void Chosen(const QString& path);

    QPointer<QWidget> parent_;
    FileDialogFolder* folders_ = nullptr;
    bool busy_ = false;
};

} // namespace app
