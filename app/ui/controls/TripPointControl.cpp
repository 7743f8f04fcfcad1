#include "app/ui/controls/TripPointControl.h"

#include "app/core/base/debug/GuardedConnect.h"
#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/uiseam/Twips.h"
#include "app/core/base/values/KVMath.h"
#include "app/core/base/values/NumberReader.h"
#include "app/core/base/values/Rounding.h"
#include "app/ui/controls/WheelNeedsFocus.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

constexpr int32_t kControlWidth = 855;
constexpr int32_t kLabelHeight = 255;
constexpr int32_t kSliderWidth = 480;
constexpr int32_t kBoxWidth = 495;
constexpr int32_t kBoxHeight = 285;
constexpr int32_t kPercentWidth = 120;

int Px(int32_t twips) {
    return Twips::ToPixels(twips);
}

} // namespace

TripPointControl::TripPointControl(QWidget* parent)
    : QWidget(parent), frame_(new QWidget(this)), label_(new QLabel(QStringLiteral("Trip Point:"), frame_)),
      slider_(new QSlider(Qt::Vertical, frame_)), box_(new QLineEdit(frame_)),
      percent_(new QLabel(QStringLiteral("%"), frame_)) {
    frame_->setAutoFillBackground(true);
    // The caption has to fit the control's fixed width.
    QFont small = label_->font();
    small.setPointSizeF(std::min(small.pointSizeF(), 8.0));
    label_->setFont(small);
    slider_->setRange(0, 100);
    // Position 0 at the top: the value (100 - position) grows upward.
    slider_->setInvertedAppearance(true);
    slider_->setInvertedControls(true);
    slider_->setSingleStep(1);
    slider_->setPageStep(10);
    slider_->setTickPosition(QSlider::TicksBothSides);
    slider_->setTickInterval(10);
    // The wheel moves the slider only once the user has chosen it, so that
    // its change is committed by leaving it like any other.
    WheelNeedsFocus::Apply(slider_);
    slider_->resize(Px(kSliderWidth), slider_->height());
    slider_->move(0, Px(kLabelHeight));
    label_->resize(label_->width(), Px(kLabelHeight));
    box_->resize(Px(kBoxWidth), Px(kBoxHeight));
    // The sign's designed width holds it only in the designer's font.
    const int percentWidth = percent_->fontMetrics().horizontalAdvance(percent_->text()) +
                             percent_->contentsMargins().left() + percent_->contentsMargins().right() +
                             2 * percent_->margin();
    percent_->resize(std::max(Px(kPercentWidth), percentWidth), percent_->height());
    SetValue(0);

    GuardedConnect(slider_, &QSlider::valueChanged, this, [this] {
        if (!settingSlider_)
            OnSliderMoved();
    });
    connect(slider_, &QSlider::sliderReleased, this, [] { QToolTip::hideText(); });
    GuardedConnect(box_, &QLineEdit::textChanged, this, [this] { OnTextChanged(); });
    slider_->installEventFilter(this);
    box_->installEventFilter(this);

    setFixedWidth(Px(kControlWidth));
    resize(Px(kControlWidth), Px(2400));
}

void TripPointControl::SetSimulating(bool value) {
    if (value == simulating_)
        return;
    simulating_ = value;
    label_->setText(value ? QStringLiteral("Stick At:") : QStringLiteral("Trip Point:"));
}

int32_t TripPointControl::Value() const {
    return 100 - slider_->value();
}

void TripPointControl::SetValue(int32_t value) {
    const int32_t v = KVMath::Clamp(value, 0, 100);
    if (slider_->value() != 100 - v) {
        settingSlider_ = true;
        slider_->setValue(100 - v);
        settingSlider_ = false;
    }
    const QString tip = QString::number(v) + QLatin1Char('%');
    if (slider_->toolTip() != tip)
        slider_->setToolTip(tip);
    const QString text = QString::number(v);
    if (box_->text() != text)
        box_->setText(text); // raises Change through OnTextChanged
}

void TripPointControl::OnSliderMoved() {
    SetValue(100 - slider_->value());
    if (slider_->isSliderDown())
        ShowDragTip();
    emit Change();
}

void TripPointControl::ShowDragTip() {
    // The value follows the handle while it is dragged, just right of it.
    QStyleOptionSlider option;
    option.initFrom(slider_);
    option.orientation = slider_->orientation();
    option.minimum = slider_->minimum();
    option.maximum = slider_->maximum();
    option.sliderPosition = slider_->sliderPosition();
    option.sliderValue = slider_->value();
    option.upsideDown = slider_->invertedAppearance();
    const QRect handle =
        slider_->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider_);
    QToolTip::showText(slider_->mapToGlobal(QPoint(slider_->width(), handle.center().y())),
                       slider_->toolTip(), slider_);
}

int32_t TripPointControl::TypedValue() const {
    // The number the box starts with (digits and a point: a pasted "1e2" is
    // 1), halves to even; anything beyond the range only needs to stay beyond
    // it (SetValue clamps and rewrites).
    const double typed = Rounding::Round(NumberReader::ReadDouble(box_->text(), NumberReader::Blanks::Leading,
                                                                  NumberReader::Exponent::Ignored));
    return static_cast<int32_t>(KVMath::Clamp(typed, -1.0, 101.0));
}

void TripPointControl::OnTextChanged() {
    SetValue(TypedValue());
    emit Change();
}

bool TripPointControl::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && (watched == box_ || watched == slider_)) {
        // Switching to another window or opening a menu is not leaving.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // Leaving a part of the control and leaving the whole control
            // are one finish of the edit: one Commit.
            KVDebug::RunHandler([&] { Finish(watched); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TripPointControl::CommitPendingEntry() {
    const QWidget* focus = QApplication::focusWidget();
    if (focus == box_ || focus == slider_)
        Finish(focus);
}

void TripPointControl::Finish(const QObject* part) {
    if (part == box_)
        SetValue(TypedValue());
    emit Commit();
}

void TripPointControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

void TripPointControl::LayOut() {
    if (width() != Px(kControlWidth))
        resize(Px(kControlWidth), height());
    frame_->setGeometry(0, 0, width(), height());
    const int innerWidth = frame_->width();
    const int innerHeight = frame_->height();
    label_->setGeometry(0, 0, innerWidth, label_->height());
    const int boxLeft = (innerWidth - (box_->width() + percent_->width())) / 2;
    const int boxTop = innerHeight - box_->height() - Px(105);
    box_->move(boxLeft, boxTop);
    percent_->move(boxLeft + box_->width(), boxTop + Px(15));
    // The slider's height is measured from where it stood before the move.
    const int sliderHeight = std::max(0, boxTop - slider_->y());
    slider_->setGeometry((innerWidth - slider_->width()) / 2, label_->height(), slider_->width(),
                         sliderHeight);
}

} // namespace app
