#pragma once
// A progress window whose dialog is a Qt widget: runs the dialog's events
// until the next timer tick and shows the patcher's events on it.

#include "launcher/WindowBase.h"
#include "launcher/qt/UpdateDialog.h"

#include <QPointer>

namespace Mirava::Patcher::Win32 {

class DialogWindow : public WindowBase {
public:
    using WindowBase::WindowBase;
    ~DialogWindow() override;

    bool PumpMessages(bool& launch) override;
    void Show() override;

    // Null once the dialog is gone.
    UpdateDialog* Dialog() const { return dialog_; }

protected:
    // Takes the newly built dialog and starts its timer.
    void Adopt(UpdateDialog* dialog);
    // Runs change with the dialog's painting held back, so that a text never shows half-changed.
    template <typename F> void Locked(F&& change) {
        if (!dialog_)
            return;
        dialog_->setUpdatesEnabled(false);
        change();
        dialog_->setUpdatesEnabled(true);
    }

private:
    void DestroyDialog();

    QPointer<UpdateDialog> dialog_;
    QPointer<UpdateDialog> dying_; // hidden, deleted later
    bool closed_ = false;
};

} // namespace Mirava::Patcher::Win32
