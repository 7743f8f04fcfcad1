#pragma once
// The "Controller Configuration" dialog: the controller's receiver number as
// three option buttons ("1" to "3"; the setting is the option's index). OK
// writes the setting through the editor and closes only when that worked;
// Cancel closes. Shown modeless; it deletes itself when closed.

#include "app/editors/tressel/TresselDocument.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <cstdint>

class QPushButton;
class QRadioButton;

namespace app {

class TresselControllerConfiguration : public QDialog {
    Q_OBJECT
public:
    explicit TresselControllerConfiguration(QWidget* parent = nullptr);

    // Selects optReceiver(setting) when there is such a button.
    void Initialize(TresselDocument& control, int32_t setting);
    int32_t Setting() const { return setting_; }

    QRadioButton* OptReceiver(int index) const { return optReceiver_.at(static_cast<size_t>(index)); }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

private:
    void OnOk();

    std::array<QRadioButton*, 3> optReceiver_{};
    QPushButton* ok_;
    QPushButton* cancel_;
    // The editor may go first while the dialog stays open.
    QPointer<TresselDocument> control_;
    int32_t setting_ = 0;
};

} // namespace app
