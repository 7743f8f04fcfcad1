/*
 * Shows a caption as a link that changes colour under the pointer and is opened through the shell
 * when clicked. The label's mouse events arrive through the event filter and, like the timer's
 * ticks, lead to UpdateHighlight, which picks colour and cursor from the pointer's position. The
 * timer runs while the pointer is over the label, to notice it leaving when no mouse event says
 * so. It stops itself outside, and the next move on the label starts it again.
 */
#include "app/ui/controls/HyperlinkControl.h"

#include "app/core/base/debug/GuardedConnect.h"
#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/system/KVOS.h"
#include "app/ui/KVOSWidgets.h"
#include "app/ui/SystemColors.h"

#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

namespace app {

namespace {

// These names are the keys in the saved properties; renaming one makes stored values fall back to
// the defaults.
const QString kBackColorName = QStringLiteral("BackColor");
const QString kCaptionName = QStringLiteral("Caption");

} // namespace

HyperlinkControl::HyperlinkControl(QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)), timer_(new QTimer(this)), backColor_(kColorButtonFace) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.25);
    font.setUnderline(true);
    label_->setFont(font);
    label_->setTextFormat(Qt::PlainText);
    label_->setMouseTracking(true);
    label_->installEventFilter(this);
    label_->move(0, 0);
    setMouseTracking(true);
    setAutoFillBackground(true);
    timer_->setInterval(50);
    GuardedConnect(timer_, &QTimer::timeout, this, [this] { UpdateHighlight(); });
    // The first tick stops the timer again unless the pointer is already over the label.
    timer_->start();
    SetBackColor(kColorButtonFace);
    SetCaption(QString::fromLatin1(kMakerWebAddress));
    SetLabelColor(kNormalColor);
}

void HyperlinkControl::SetBackColor(uint32_t color) {
    // Kept untranslated, so that WriteProperties saves a system colour as such and not the
    // palette's colour of the moment.
    backColor_ = color;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ColorFromRgbValue(TranslateColor(color)));
    setPalette(palette);
}

QString HyperlinkControl::Caption() const {
    return label_->text();
}

void HyperlinkControl::SetCaption(const QString& caption) {
    label_->setText(caption);
    label_->adjustSize();
    // The control takes the label's size, so the area that reacts follows the caption.
    resize(label_->size());
}

// Leaves out values equal to their defaults. ReadProperties fills in the same defaults, so the two
// have to change together; an empty map restores the button face colour and the maker's address.
QVariantMap HyperlinkControl::WriteProperties() const {
    QVariantMap properties;
    if (backColor_ != kColorButtonFace)
        properties.insert(kBackColorName, backColor_);
    if (Caption() != QLatin1String(kMakerWebAddress))
        properties.insert(kCaptionName, Caption());
    return properties;
}

void HyperlinkControl::ReadProperties(const QVariantMap& properties) {
    SetBackColor(properties.value(kBackColorName, kColorButtonFace).toUInt());
    SetCaption(properties.value(kCaptionName, QString::fromLatin1(kMakerWebAddress)).toString());
}

bool HyperlinkControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched != label_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove:
        KVDebug::RunHandler([this] { UpdateHighlight(); });
        // Taken here: passed on to the control, it would count as a move
        // outside the label.
        return true;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            pressed_ = true;
            KVDebug::RunHandler([this] { UpdateHighlight(); });
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // A click is a press and a release on the label.
            const bool click =
                pressed_ && label_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
            // Cleared before the update, which would otherwise paint the pressed colour again
            // instead of the hover colour.
            pressed_ = false;
            KVDebug::RunHandler([this] { UpdateHighlight(); });
            if (click)
                KVOS::ShellOpen(Caption());
        }
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Reached by moves on the control outside the label, as the filter keeps the label's own.
void HyperlinkControl::mouseMoveEvent(QMouseEvent* event) {
    SetLabelColor(kNormalColor);
    QWidget::mouseMoveEvent(event);
}

void HyperlinkControl::UpdateHighlight() {
    // The pointer's own position, not the event's: the timer asks too.
    const QPoint at = mapFromGlobal(QCursor::pos());
    // The label sits at 0,0, so the control's coordinates are the label's too. The far edges are
    // excluded: a label 100 wide covers x from 0 to 99.
    const bool over = at.x() >= 0 && at.y() >= 0 && at.x() < label_->width() && at.y() < label_->height();
    if (over) {
        if (!timer_->isActive())
            timer_->start();
        // A press keeps its colour while the pointer is on the label; dragged off, the label turns
        // normal although pressed_ stays set until the release.
        SetLabelColor(pressed_ ? kPressedColor : kHoverColor);
        label_->setCursor(KVOS::IsWin98OrLater() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    } else {
        timer_->stop();
        SetLabelColor(kNormalColor);
        label_->setCursor(Qt::ArrowCursor);
    }
}

void HyperlinkControl::SetLabelColor(uint32_t color) {
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, ColorFromRgbValue(color));
    label_->setPalette(palette);
}

} // namespace app
