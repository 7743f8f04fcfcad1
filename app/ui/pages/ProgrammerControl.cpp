/*
 * Runs the EEPROM programming from one button and reports how it went. Readiness reported through
 * UpdateReadyState enables the button; a click then programs synchronously, inside the click
 * handler, and leaves its result in the status line until the next readiness report clears it.
 */
#include "app/ui/pages/ProgrammerControl.h"

#include "app/core/base/debug/GuardedConnect.h"
#include "app/core/base/uiseam/IUi.h"
#include "app/core/base/uiseam/Twips.h"
#include "app/core/link/KVFlash.h"

#include <QLabel>
#include <QPushButton>

namespace app {

namespace {

// The designed sizes, in twips.
constexpr int32_t kTextWidth = 6000;
// At 15 twips to the pixel the title is 29 pixels high and the button 113 by 33.
constexpr int32_t kTitleHeight = 435;
constexpr int32_t kStateHeight = 255;
constexpr int32_t kButtonWidth = 1695;
constexpr int32_t kButtonHeight = 495;
constexpr int32_t kMargin = 205;

const QString kProgrammed = QStringLiteral("Programming complete.");
const QString kFailed = QStringLiteral("Error programming device.");

} // namespace

ProgrammerControl::ProgrammerControl(ILinkApi& api, IUi& ui, IRandom& random, const QPixmap& logo,
                                     QWidget* parent)
    : QWidget(parent), api_(api), ui_(ui), random_(random), logo_(new QLabel(this)),
      label1_(new QLabel(this)), stateLabel_(new QLabel(this)),
      programButton_(new QPushButton(QStringLiteral("Program EEPROM"), this)) {
    logo_->setPixmap(logo);
    // The logo's height must be set here, because resizeEvent places the title and the status line
    // below it.
    logo_->setGeometry(0, 0, logo.width(), logo.height());
    QFont title = label1_->font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.6);
    label1_->setFont(title);
    label1_->setText(QStringLiteral("KVLink") + QStringLiteral(" Programmer"));
    label1_->resize(Twips::ToPixels(kTextWidth), Twips::ToPixels(kTitleHeight));
    stateLabel_->setTextFormat(Qt::PlainText);
    stateLabel_->resize(Twips::ToPixels(kTextWidth), Twips::ToPixels(kStateHeight));
    programButton_->resize(Twips::ToPixels(kButtonWidth), Twips::ToPixels(kButtonHeight));
    GuardedConnect(programButton_, &QPushButton::clicked, this, [this] { OnProgramClicked(); });
}

// Programming goes through the link library directly, so packets have no part in it.
void ProgrammerControl::ProcessPacket(const KVPacket&) {}

void ProgrammerControl::UpdateReadyState(bool ready) {
    programButton_->setEnabled(ready);
    stateLabel_->setText(QString());
}

void ProgrammerControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The sums are done in twips and converted once at the end. At 15 twips to the pixel, a 60
    // pixel logo is 900 twips, which puts the title at 1080 (pixel 72) and the status line at 1560
    // (pixel 104).
    const int32_t logoHeight = Twips::FromPixels(logo_->height());
    label1_->move(Twips::ToPixels(120), Twips::ToPixels(logoHeight + 180));
    stateLabel_->move(Twips::ToPixels(120), Twips::ToPixels(logoHeight + 660));
    // Keeps the button in the bottom right corner, its margin measured from its far edges.
    programButton_->move(Twips::ToPixels(Twips::FromPixels(width() - programButton_->width()) - kMargin),
                         Twips::ToPixels(Twips::FromPixels(height() - programButton_->height()) - kMargin));
}

void ProgrammerControl::OnProgramClicked() {
    ui_.SetBusyCursor(true);
    bool programmed = false;
    try {
        programmed = KVFlash::ReprogramLinkEEPROM(api_, random_);
    } catch (...) {
        // An exception must not leave the busy cursor behind; it is restored and the exception
        // goes on to the caller.
        ui_.SetBusyCursor(false);
        throw;
    }
    if (programmed) {
        stateLabel_->setText(kProgrammed);
        ui_.Beep(BeepKind::Default);
        ui_.SetBusyCursor(false);
    } else {
        // The cursor goes back before the message box opens, so the user does not have to answer
        // it under a busy cursor.
        ui_.SetBusyCursor(false);
        stateLabel_->setText(kFailed);
        ui_.MessageBox(kFailed, QString::fromLatin1(kErrorTitle), MessageIcon::Exclamation,
                       MessageButtons::Ok);
    }
}

} // namespace app
