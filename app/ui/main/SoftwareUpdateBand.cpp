/*
 * Puts the update model on screen and feeds it clicks and timer ticks. A click goes to the model,
 * whose Changed signal leads to Refresh, which copies texts and visibility into the widgets and
 * then lays out the regions. Deadlines take a second path: the model names its next one, ArmTimer
 * waits for it, and the timeout runs what is due and arms the timer again. Both paths read the
 * model when its signal arrives, so its state has to be up to date before it emits.
 */
#include "app/ui/main/SoftwareUpdateBand.h"

#include "app/core/base/debug/GuardedConnect.h"
#include "app/core/base/uiseam/Twips.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace app {

namespace {

// Geometry inside the regions, in pixels.
constexpr int kMargin = 8; // 120 twips
constexpr int kButtonWidth = 75;
constexpr int kDetailsButtonWidth = 90;
constexpr int kButtonHeight = 23;
constexpr int kGap = 6;

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QFrame* MakeDivider(QWidget* parent, const char* name) {
    auto* line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

// model_ is declared ahead of the widgets and so is built first, which lets detailsButton_ take
// its caption from it here. The two container widgets likewise have to be declared before the
// widgets they parent.
SoftwareUpdateBand::SoftwareUpdateBand(ILinkApi& link, platform::IClock& clock, platform::IRegistry& registry,
                                       Startup& startup, QWidget* parent)
    : QWidget(parent), model_(link, clock, registry, startup), mainRegion_(new QWidget(this)),
      notifyLabel_(new QLabel(mainRegion_)), yesNoButtons_(new QWidget(mainRegion_)),
      yesButton_(MakeButton(yesNoButtons_, "YesButton", QStringLiteral("Yes"))),
      noButton_(MakeButton(yesNoButtons_, "NoButton", QStringLiteral("No"))),
      detailsButton_(MakeButton(mainRegion_, "DetailsButton", model_.DetailsCaption())),
      restartButton_(MakeButton(mainRegion_, "RestartButton", QStringLiteral("Restart"))),
      mainRegionDividerLine_(MakeDivider(mainRegion_, "MainRegionDividerLine")),
      detailsRegion_(new QWidget(this)), changeLogText_(new QPlainTextEdit(detailsRegion_)),
      detailsRegionDividerLine_(MakeDivider(detailsRegion_, "DetailsRegionDividerLine")),
      timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("SoftwareUpdateBand"));
    mainRegion_->setObjectName(QStringLiteral("MainRegion"));
    notifyLabel_->setObjectName(QStringLiteral("NotifyLabel"));
    // The message is shown literally, so a "<" or "&" in it is not taken for markup.
    notifyLabel_->setTextFormat(Qt::PlainText);
    notifyLabel_->setWordWrap(true);
    yesNoButtons_->setObjectName(QStringLiteral("YesNoButtons"));
    detailsRegion_->setObjectName(QStringLiteral("DetailsRegion"));
    changeLogText_->setObjectName(QStringLiteral("ChangeLogText"));
    changeLogText_->setReadOnly(true);
    changeLogText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    timer_->setObjectName(QStringLiteral("BandTimer"));
    timer_->setSingleShot(true);
    // A coarse timer may fire a few percent early, before the model's deadline has come; the
    // precise type keeps to the millisecond count it was given.
    timer_->setTimerType(Qt::PreciseTimer);

    GuardedConnect(yesButton_, &QPushButton::clicked, this, [this] { model_.Yes(); });
    GuardedConnect(noButton_, &QPushButton::clicked, this, [this] { model_.No(); });
    GuardedConnect(detailsButton_, &QPushButton::clicked, this, [this] { model_.Details(); });
    GuardedConnect(restartButton_, &QPushButton::clicked, this, [this] { model_.Restart(); });
    GuardedConnect(timer_, &QTimer::timeout, this, [this] { model_.RunDueTimers(); });
    // Connected second, so the timer is armed again after the due timers,
    // also when one of them was abandoned.
    connect(timer_, &QTimer::timeout, this, &SoftwareUpdateBand::ArmTimer);
    connect(&model_, &SoftwareUpdateBandModel::Changed, this, &SoftwareUpdateBand::Refresh);
    connect(&model_, &SoftwareUpdateBandModel::TimersChanged, this, &SoftwareUpdateBand::ArmTimer);
    // The signal goes out first so that the owner can resize the band, and the regions are then
    // laid out in the new size. The explicit call is needed because a band that is moved but keeps
    // its size gets no resize event.
    connect(&model_, &SoftwareUpdateBandModel::MoveRequested, this, [this] {
        emit MoveRequested();
        LayoutRegions();
    });
    connect(&model_, &SoftwareUpdateBandModel::UnloadRequested, this, &SoftwareUpdateBand::UnloadRequested);

    // The signals were connected after the model was built, so whatever it set up in its
    // constructor has to be fetched once by hand: first the texts, then a deadline that may
    // already be waiting.
    Refresh();
    ArmTimer();
}

// Nothing is deleted by hand: the widgets and the timer are children of the band and go with the
// QWidget base, after model_ has been destroyed.
SoftwareUpdateBand::~SoftwareUpdateBand() = default;

void SoftwareUpdateBand::Refresh() {
    notifyLabel_->setText(model_.Message());
    yesNoButtons_->setVisible(model_.YesNoVisible());
    restartButton_->setVisible(model_.RestartVisible());
    detailsButton_->setText(model_.DetailsCaption());
    // Setting the text again would throw the reader back to the top of the log, so an unchanged
    // log is left alone.
    if (changeLogText_->toPlainText() != model_.ChangeLog())
        changeLogText_->setPlainText(model_.ChangeLog());
    // Which buttons show decides where the others stand, so every refresh ends with a new layout.
    LayoutRegions();
}

// Places the buttons from the right edge inwards, and the message gets what is left. With a width
// of 600 and all buttons showing, Restart starts at 517, the Yes/No pair at 355 and Details at
// 259, leaving the message 245 pixels. A hidden button takes no room, so Details moves right.
void SoftwareUpdateBand::LayoutRegions() {
    const int width = std::max(0, contentsRect().width());
    const int mainHeight = Twips::ToPixels(SoftwareUpdateBandModel::kMainRegionHeight);
    const int detailsHeight = Twips::ToPixels(SoftwareUpdateBandModel::kDetailsRegionHeight);

    mainRegion_->setGeometry(0, 0, width, mainHeight);
    mainRegionDividerLine_->setGeometry(0, 0, width, 2);
    const int buttonTop = (mainHeight - kButtonHeight) / 2;
    int right = width - kMargin;
    // The model is asked rather than the widget, because isVisible is false for every child while
    // the band itself is hidden.
    if (model_.RestartVisible()) {
        right -= kButtonWidth;
        restartButton_->setGeometry(right, buttonTop, kButtonWidth, kButtonHeight);
        right -= kGap;
    }
    if (model_.YesNoVisible()) {
        const int pair = 2 * kButtonWidth + kGap;
        right -= pair;
        yesNoButtons_->setGeometry(right, buttonTop, pair, kButtonHeight);
        yesButton_->setGeometry(0, 0, kButtonWidth, kButtonHeight);
        noButton_->setGeometry(kButtonWidth + kGap, 0, kButtonWidth, kButtonHeight);
        right -= kGap;
    }
    right -= kDetailsButtonWidth;
    detailsButton_->setGeometry(right, buttonTop, kDetailsButtonWidth, kButtonHeight);
    // Starts below the 2 pixel divider at the top. On a narrow band the width stops at 0 instead
    // of going negative.
    notifyLabel_->setGeometry(kMargin, 2, std::max(0, right - kGap - kMargin), mainHeight - 2);

    const bool details = model_.DetailsRegionVisible();
    if (details) {
        detailsRegion_->setGeometry(0, mainHeight, width, detailsHeight);
        detailsRegionDividerLine_->setGeometry(0, detailsHeight - 2, width, 2);
        // The log ends 8 pixels above the region's bottom, which leaves the divider in the last 2
        // pixels uncovered.
        changeLogText_->setGeometry(kMargin, 0, std::max(0, width - 2 * kMargin), detailsHeight - kMargin);
    }
    detailsRegion_->setVisible(details);
    detailsRegion_->setEnabled(details);
}

void SoftwareUpdateBand::ArmTimer() {
    // No value means that nothing is pending, and the timer then stops. Starting a timer that
    // already runs replaces its old wait, so a deadline that moved needs no stop first.
    const std::optional<int32_t> next = model_.MillisecondsToNextTimer();
    if (next)
        timer_->start(*next);
    else
        timer_->stop();
}

void SoftwareUpdateBand::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutRegions();
}

} // namespace app
