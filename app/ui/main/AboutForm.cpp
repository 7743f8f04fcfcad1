/*
 * Builds a dialog whose constructor fixes fonts, widths and left edges, then calls Load once to
 * fill in the texts and stack the rows below the logo. The vertical positions set before that are
 * provisional, because the logo's height decides the final ones. Clicks on the logo arrive through
 * an event filter and open the same address that the link shows.
 */
#include "app/ui/main/AboutForm.h"

#include "app/core/base/uiseam/Twips.h"
#include "app/core/base/values/Rounding.h"
#include "app/ui/KVOSWidgets.h"
#include "app/ui/TitleFit.h"
#include "app/ui/controls/HyperlinkControl.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>

namespace app {

namespace {

// The designed layout, in twips.
constexpr int32_t kClientWidth = 6480;
constexpr int32_t kClientHeight = 3615;
constexpr int32_t kTextLeft = 240;
constexpr int32_t kTextWidth = 4680;
constexpr int32_t kLineHeight = 240;
constexpr int32_t kButtonLeft = 5040;
constexpr int32_t kButtonWidth = 1215;
constexpr int32_t kButtonHeight = 375;

int Px(int32_t twips) {
    return Twips::ToPixels(twips);
}

// Plain text format keeps Qt from reading markup in a caption. The top stays 0 until Load places
// the row.
QLabel* TextLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(Px(kTextLeft), 0, Px(kTextWidth), Px(kLineHeight));
    return label;
}

} // namespace

AboutForm::AboutForm(const QPixmap& logo, const QIcon& icon, QWidget* parent)
    : QDialog(parent), logo_(new QLabel(this)), label1_(TextLabel(this)), label2_(TextLabel(this)),
      label3_(TextLabel(this)), label4_(TextLabel(this)), link_(new HyperlinkControl(this)),
      ok_(new QPushButton(QStringLiteral("OK"), this)) {
    // Closing destroys the object, so it has to be created with new, and a plain pointer to it
    // dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(icon);
    logo_->setPixmap(logo);
    logo_->setGeometry(0, 0, logo.width(), logo.height());
    logo_->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so its mouse events are watched from here.
    logo_->installEventFilter(this);
    QFont title = label1_->font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.5);
    label1_->setFont(title);
    label1_->resize(label1_->width(), Px(2 * kLineHeight));
    label2_->setText(QStringLiteral("Set-up software for Corvane Engineering products."));
    label3_->setText(QStringLiteral("Copyright (C) Corvane Engineering."));
    label2_->hide();
    label3_->hide();
    // Only the left edge counts here; Load keeps it and sets the top.
    link_->move(Px(kTextLeft), 0);
    // The version stands above the button, in its column.
    label4_->setGeometry(Px(kButtonLeft - 240), 0, Px(kButtonWidth + 240), Px(kLineHeight));
    label4_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ok_->setGeometry(Px(kButtonLeft), Px(kClientHeight - kButtonHeight - 120), Px(kButtonWidth),
                     Px(kButtonHeight));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QWidget::close);
    resize(Px(kClientWidth), Px(kClientHeight));
    Load();
    TitleFit::Apply(*this);
}

void AboutForm::Load() {
    setWindowTitle(QStringLiteral("About ") + QStringLiteral("KVLink"));
    // y runs in twips and turns into pixels only at each move. A logo 1800 twips high puts the
    // title at 2145, the notices at 2625 and 2865, the link at 3225 and the window's bottom at
    // 3600.
    int32_t y = static_cast<int32_t>(Rounding::Round(Twips::FromPixels(logo_->height()) + 345.0));
    label1_->setText(QStringLiteral("KVLink"));
    label1_->move(label1_->x(), Px(y));
    y += 480;
    label4_->setText(QStringLiteral("Version: ") + QLatin1String(kProgramVersion));
    label2_->move(label2_->x(), Px(y));
    label2_->show();
    label3_->move(label3_->x(), Px(y + 240));
    label3_->show();
    link_->move(link_->x(), Px(y + 600));
    link_->SetCaption(QString::fromLatin1(HyperlinkControl::kMakerWebAddress));
    y += 975;
    // The button's bottom lines up with the link's; the version sits above it.
    ok_->move(ok_->x(), link_->y() + link_->height() - ok_->height());
    label4_->move(label4_->x(), ok_->y() - Px(360));
    resize(width(), std::max(0, Px(y)));
}

// Opens the site when the left button is released, then still passes the event on, so the label
// handles it as usual.
bool AboutForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == logo_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        KVOS::ShellOpen(QString::fromLatin1(HyperlinkControl::kMakerWebAddress));
    return QDialog::eventFilter(watched, event);
}

} // namespace app
