/*
 * Builds a dialog of three radio buttons with OK and Cancel, and turns the checked button into a
 * zero-based setting. The caller constructs it and then calls Initialize, which supplies the
 * document to write to and the starting choice; until then OK writes nothing and the dialog stays
 * open.
 */
#include "app/editors/tressel/ui/TresselControllerConfiguration.h"

#include "app/core/base/debug/GuardedConnect.h"
#include "app/editors/tressel/TresselDocument.h"
#include "app/ui/TitleFit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace app {

TresselControllerConfiguration::TresselControllerConfiguration(QWidget* parent)
    : QDialog(parent), ok_(new QPushButton(QStringLiteral("OK"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
    setWindowTitle(QStringLiteral("Controller Configuration"));
    // Closing also destroys the object, so a raw pointer kept by the opener dangles afterwards; a
    // QPointer becomes null instead.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(this);
    auto* receivers = new QHBoxLayout();
    receivers->addWidget(new QLabel(QStringLiteral("Receiver Number:"), this));
    for (size_t i = 0; i < optReceiver_.size(); ++i) {
        optReceiver_[i] = new QRadioButton(QString::number(i + 1), this);
        optReceiver_[i]->setObjectName(QStringLiteral("optReceiver"));
        receivers->addWidget(optReceiver_[i]);
    }
    column->addLayout(receivers);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    column->addLayout(buttons);
    ok_->setDefault(true);
    GuardedConnect(ok_, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::close);
    TitleFit::Apply(*this);
}

void TresselControllerConfiguration::Initialize(TresselDocument& control, int32_t setting) {
    control_ = &control;
    setting_ = setting;
    // A setting outside 0..2 checks no button but stays in setting_, so OK writes it back
    // unchanged unless the user picks an option.
    if (setting >= 0 && setting < static_cast<int32_t>(optReceiver_.size()))
        optReceiver_[static_cast<size_t>(setting)]->setChecked(true);
}

void TresselControllerConfiguration::OnOk() {
    for (size_t i = 0; i < optReceiver_.size(); ++i)
        if (optReceiver_[i]->isChecked())
            setting_ = static_cast<int32_t>(i);
    // control_ reads as null once the document has been destroyed. After a failed write the dialog
    // keeps the choice on screen for another try.
    if (control_ != nullptr && control_->WriteOptions(setting_))
        close();
}

} // namespace app
