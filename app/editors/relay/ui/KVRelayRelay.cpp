/*
 * Draws a simulated relay switch as a coloured panel with a caption and a small LED. Setters store
 * the state and repaint only on a change; blinking is a timer that flips the LED through the same
 * setter, so the timer itself is the only record of whether it blinks.
 */
#include "app/editors/relay/ui/KVRelayRelay.h"

#include "app/core/link/EditorTimer.h"

#include <QLabel>
#include <QPalette>

namespace app {

namespace {

constexpr int kIndicatorSize = 16;
const QColor kLit(0, 255, 0);
const QColor kDark(0, 0, 0);
const QColor kRelayOnBack(255, 255, 255);
const QColor kRelayOffBack(128, 128, 128);

// Shows only on widgets that fill their own background. Children inherit a palette colour unless
// they set it themselves, so the LED keeps its own when the panel changes.
void Fill(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

} // namespace

KVRelayRelay::KVRelayRelay(KVCommLink& link, QWidget* parent)
    : QWidget(parent), indicatorPicture_(new QWidget(this)), relayLabel_(new QLabel(this)),
      timerBlink_(new EditorTimer(
          link, [this] { SetIndicatorOn(!indicatorOn_); }, this)) {
    setAutoFillBackground(true);
    indicatorPicture_->setAutoFillBackground(true);
    indicatorPicture_->resize(kIndicatorSize, kIndicatorSize);
    relayLabel_->setAlignment(Qt::AlignCenter);
    QFont bold = relayLabel_->font();
    bold.setBold(true);
    relayLabel_->setFont(bold);
    timerBlink_->Timer().setInterval(kBlinkIntervalMs);
    // Drawn directly, since the setters would return early for the initial state and leave the
    // colours and caption unset.
    DrawIndicator();
    DrawRelay();
}

KVRelayRelay::~KVRelayRelay() = default;

void KVRelayRelay::SetIndicatorOn(bool on) {
    if (on == indicatorOn_)
        return;
    indicatorOn_ = on;
    DrawIndicator();
}

void KVRelayRelay::SetRelayOn(bool on) {
    if (on == relayOn_)
        return;
    relayOn_ = on;
    DrawRelay();
}

bool KVRelayRelay::IndicatorBlinking() const {
    return timerBlink_->Timer().isActive();
}

// A repeated start is ignored, so it does not restart the running interval. Stopping leaves the
// LED in whichever phase it had reached.
void KVRelayRelay::SetIndicatorBlinking(bool blinking) {
    if (blinking == IndicatorBlinking())
        return;
    if (blinking)
        timerBlink_->Timer().start();
    else
        timerBlink_->Timer().stop();
}

void KVRelayRelay::DrawIndicator() {
    Fill(indicatorPicture_, indicatorOn_ ? kLit : kDark);
}

void KVRelayRelay::DrawRelay() {
    relayLabel_->setText(relayOn_ ? QStringLiteral("RELAY ON") : QStringLiteral("RELAY OFF"));
    Fill(this, relayOn_ ? kRelayOnBack : kRelayOffBack);
}

void KVRelayRelay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int labelHeight = relayLabel_->sizeHint().height();
    // Full width with centred text, and centred by height: a 20-pixel label in a 60-pixel panel
    // starts at 20.
    relayLabel_->setGeometry(0, (height() - labelHeight) / 2, width(), labelHeight);
    // One pixel beyond the right and bottom edges, as the switch's own LED sits.
    indicatorPicture_->move(width() - indicatorPicture_->width() + 1,
                            height() - indicatorPicture_->height() + 1);
}

} // namespace app
