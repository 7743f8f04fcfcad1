/*
 * Builds the editor's widgets and joins them to the document in both directions. A user action
 * calls a model method; the model records the change and signals back, and the matching Refresh
 * method copies the model's value into the widget, so the widgets hold no settings of their own.
 * The two pages share one rectangle and are swapped by visibility, while the trip-point control
 * stays in view beside both. Widgets must exist before the model, which draws on the simulator's
 * relay, and the model before any refresh.
 */
#include "app/editors/relay/ui/KVRelayControl.h"

#include "app/core/base/debug/GuardedConnect.h"
#include "app/core/base/uiseam/Twips.h"
#include "app/core/startup/Program.h"
#include "app/editors/relay/KVRelayDocument.h"
#include "app/editors/relay/ui/KVRelayRelay.h"
#include "app/ui/KVRedraw.h"
#include "app/ui/ProductEditorFactory.h"
#include "app/ui/controls/TripPointControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// Layout distances in twips (1/1440 inch), turned into pixels by Px; at 96 dpi, 120 twips are 8
// pixels.
constexpr int32_t kTabStripMargin = 120;
constexpr int32_t kFrameLeft = 240;
constexpr int32_t kFrameTop = 600;
constexpr int32_t kTripPointTop = 720;
constexpr int32_t kPagesGap = 105;
const QString kSimulatorTag = QStringLiteral("Sim");

int Px(int32_t twips) {
    return Twips::ToPixels(twips);
}

// Negative sizes become 0.
QRect Box(int left, int top, int width, int height) {
    return QRect(left, top, std::max(0, width), std::max(0, height));
}

} // namespace

KVRelayControl::KVRelayControl(const EditorServices& services, QWidget* parent)
    : KVRelayControl(services.link, services.program.ui(), parent) {}

// Members initialise in declaration order, so mainFrame_ must stay declared ahead of the buttons,
// label and trip-point control that take it as their parent.
KVRelayControl::KVRelayControl(KVCommLink& link, IUi& ui, QWidget* parent)
    : QWidget(parent), tabStrip_(new QTabBar(this)), tabBody_(new QFrame(this)),
      mainFrame_(new QWidget(this)), program_(new QPushButton(QStringLiteral("Program"), mainFrame_)),
      read_(new QPushButton(QStringLiteral("Read Settings"), mainFrame_)),
      programmingLabel_(new QLabel(mainFrame_)), tripPoint_(new TripPointControl(mainFrame_)) {
    tabStrip_->addTab(QStringLiteral("Settings"));
    tabStrip_->addTab(QStringLiteral("Simulator"));
    // Only the simulator tab carries data. The tab handler compares this tag rather than a
    // position, so reordering tabs would not change what they mean.
    tabStrip_->setTabData(1, kSimulatorTag);
    tabStrip_->setDrawBase(false);
    tabBody_->setFrameShape(QFrame::StyledPanel);
    // The body was created after the tab strip and would be stacked over it; lowering it keeps it
    // behind its siblings.
    tabBody_->lower();
    programmingLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Status text is shown literally, so angle brackets in it are not taken for markup.
    programmingLabel_->setTextFormat(Qt::PlainText);
    // These buttons sit in no layout, so they need their natural size now: LayOut places the
    // neighbours by their widths.
    program_->adjustSize();
    read_->adjustSize();
    settingsPage_ = BuildSettingsPage();
    simulatorPage_ = BuildSimulatorPage(link);

    // The model keeps a reference to the simulator's relay, which BuildSimulatorPage has just
    // created. Connecting only now also means that the currentChanged raised by adding the first
    // tab does not reach the model.
    model_ = std::make_unique<KVRelayDocument>(link, ui, *simulatorRelay_);
    ConnectModel();
    RefreshAll();
    ShowPages();
}

// Defined here, where KVRelayDocument is a complete type, as the unique_ptr needs in order to
// delete it.
KVRelayControl::~KVRelayControl() = default;

// Stores the new buttons in the caller's array slots through the two references. The label takes
// all the stretch, which pushes the buttons to the right edge.
QWidget* KVRelayControl::BuildPair(const QString& label, QRadioButton*& on, QRadioButton*& off,
                                   QWidget* parent) {
    // A frame of its own, so the two buttons exclude each other only.
    auto* inner = new QWidget(parent);
    inner->setObjectName(QStringLiteral("InnerFrame"));
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(label, inner), 1);
    on = new QRadioButton(QStringLiteral("On"), inner);
    off = new QRadioButton(QStringLiteral("Off"), inner);
    row->addWidget(on);
    row->addWidget(off);
    return inner;
}

QGroupBox* KVRelayControl::BuildPairsFrame(const QString& caption, int pair, bool withIndicator,
                                           QWidget* parent) {
    auto* frame = new QGroupBox(caption, parent);
    auto* rows = new QVBoxLayout(frame);
    rows->setContentsMargins(6, 2, 6, 2);
    rows->setSpacing(0);
    // Slot of the pair's On button, with Off right after it: pair 2 fills slots 4 and 5.
    const size_t on = static_cast<size_t>(2 * pair);
    rows->addWidget(BuildPair(QStringLiteral("Relay:"), optRelay_[on], optRelay_[on + 1], frame));
    // Loss of signal has no indicator setting, and optIndicator_ has only four slots, so pair 2
    // must come with withIndicator false.
    if (withIndicator)
        rows->addWidget(
            BuildPair(QStringLiteral("Indicator LED:"), optIndicator_[on], optIndicator_[on + 1], frame));
    return frame;
}

QWidget* KVRelayControl::BuildSettingsPage() {
    auto* page = new QWidget(mainFrame_);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(BuildPairsFrame(QStringLiteral("Above Trip Point"), 0, true, page));
    column->addWidget(BuildPairsFrame(QStringLiteral("Below Trip Point"), 1, true, page));
    column->addWidget(BuildPairsFrame(QStringLiteral("At Loss of Signal"), 2, false, page));
    auto* band = new QHBoxLayout();
    band->addWidget(new QLabel(QStringLiteral("Hysteresis: +/-"), page));
    hysteresis_ = new QLineEdit(page);
    hysteresis_->setObjectName(QStringLiteral("Hysteresis"));
    hysteresis_->setFixedWidth(Px(495));
    band->addWidget(hysteresis_);
    band->addWidget(new QLabel(QStringLiteral("%"), page));
    band->addStretch(1);
    column->addLayout(band);
    column->addStretch(1);
    return page;
}

QWidget* KVRelayControl::BuildSimulatorPage(KVCommLink& link) {
    auto* page = new QWidget(mainFrame_);
    simulatorRelay_ = new KVRelayRelay(link, page);
    simulatorRelay_->setObjectName(QStringLiteral("SimulatorRelay"));
    // The height set here is kept by LayOutSimulatorPage; only the width is fitted to the page
    // later.
    simulatorRelay_->resize(Px(1800), Px(900));
    lossOfSignal_ = new QCheckBox(QStringLiteral("Simulate Loss of Signal"), page);
    lossOfSignal_->adjustSize();
    return page;
}

// The handlers use clicked and editingFinished, which setChecked and setText do not raise, so
// refreshing those widgets from the model does not come back as a user edit.
void KVRelayControl::ConnectModel() {
    KVRelayDocument* model = model_.get();
    for (size_t i = 0; i < optRelay_.size(); ++i)
        GuardedConnect(optRelay_[i], &QRadioButton::clicked, this, [this, model, i] {
            // Either button of a pair reports the state of its On button. Clicking slot 3 gives
            // pair 1 and reads slot 2, which exclusivity has already cleared, so the model gets
            // false.
            const size_t pair = i / 2;
            model->ChooseRelay(static_cast<int32_t>(pair), optRelay_[2 * pair]->isChecked());
        });
    for (size_t i = 0; i < optIndicator_.size(); ++i)
        GuardedConnect(optIndicator_[i], &QRadioButton::clicked, this, [this, model, i] {
            const size_t pair = i / 2;
            model->ChooseIndicator(static_cast<int32_t>(pair), optIndicator_[2 * pair]->isChecked());
        });
    GuardedConnect(hysteresis_, &QLineEdit::editingFinished, this,
                   [this, model] { model->EnterHysteresis(hysteresis_->text()); });
    GuardedConnect(tripPoint_, &TripPointControl::Commit, this,
                   [this, model] { model->CommitTripPoint(tripPoint_->Value()); });
    GuardedConnect(tripPoint_, &TripPointControl::Change, this,
                   [this, model] { model->ChangeTripPoint(tripPoint_->Value()); });
    GuardedConnect(tabStrip_, &QTabBar::currentChanged, this, [this, model](int index) {
        // The Settings tab has no data, so its tag reads as empty text and switches simulating
        // off.
        model->SetSimulating(tabStrip_->tabData(index).toString() == kSimulatorTag);
    });
    GuardedConnect(lossOfSignal_, &QCheckBox::clicked, this,
                   [model](bool checked) { model->SetLossOfSignal(checked); });
    GuardedConnect(program_, &QPushButton::clicked, this, [model] { model->Program(); });
    GuardedConnect(read_, &QPushButton::clicked, this, [model] { model->ReadSettings(); });

    connect(model, &KVRelayDocument::SettingChanged, this, &KVRelayControl::OnSettingChanged);
    connect(model, &KVRelayDocument::SettingsReset, this, &KVRelayControl::RefreshAll);
    connect(model, &KVRelayDocument::StatusChanged, this, &KVRelayControl::RefreshStatus);
    // The value is refreshed last because TripPointShown now takes it from the other source: the
    // simulated signal or the stored trip point.
    connect(model, &KVRelayDocument::SimulatingChanged, this, [this] {
        ShowPages();
        tripPoint_->SetSimulating(model_->simulating());
        RefreshTripPoint();
    });
    History& history = model->history();
    // Redraw is suspended while the history is frozen. Each path of the Unfreezing handler must
    // resume it, or the editor would stay suspended.
    connect(&history, &History::Freezing, this, [this] { KVRedraw::SuspendRedraw(this); });
    connect(&history, &History::Unfreezing, this, [this](bool quick) {
        if (quick)
            KVRedraw::ResumeRedraw(this);
        else
            KVRedraw::ResumeAndRedraw(this);
    });
}

// Hands over text that is typed but not yet entered: editingFinished comes only with Enter or loss
// of focus, and a caller may need the value while the cursor is still in the box. Without focus
// the box has already reported its text.
void KVRelayControl::CommitPendingEntry() {
    if (QApplication::focusWidget() == hysteresis_)
        model_->EnterHysteresis(hysteresis_->text());
    tripPoint_->CommitPendingEntry();
}

void KVRelayControl::OnSettingChanged(const QString& name, int32_t index) {
    if (name == KVRelaySettings::kRelay)
        RefreshRelayPair(index);
    else if (name == KVRelaySettings::kIndicator)
        RefreshIndicatorPair(index);
    else if (name == KVRelaySettings::kTripPoint)
        RefreshTripPoint();
    else if (name == KVRelaySettings::kHysteresis)
        RefreshHysteresis();
}

// Pair 1 switched off checks slot 2 * 1 + 1 = 3. A pair outside the array makes at() throw.
void KVRelayControl::RefreshRelayPair(int pair) {
    const bool on = model_->settings().relayOn.at(static_cast<size_t>(pair));
    // The button to check first: an exclusive pair refuses to clear its checked button.
    optRelay_[static_cast<size_t>(2 * pair + (on ? 0 : 1))]->setChecked(true);
}

void KVRelayControl::RefreshIndicatorPair(int pair) {
    const bool on = model_->settings().indicatorOn.at(static_cast<size_t>(pair));
    optIndicator_[static_cast<size_t>(2 * pair + (on ? 0 : 1))]->setChecked(true);
}

// Goes through TripPointShown, so a trip point changed during simulation does not replace the
// simulated signal on the control.
void KVRelayControl::RefreshTripPoint() {
    tripPoint_->SetValue(model_->TripPointShown());
}

void KVRelayControl::RefreshHysteresis() {
    hysteresis_->setText(QString::number(model_->settings().hysteresis));
}

void KVRelayControl::RefreshStatus() {
    programmingLabel_->setText(model_->status());
    // Works on a copy of the label's palette, so only the text colour changes; it is set both
    // ways, so black returns after an error.
    QPalette palette = programmingLabel_->palette();
    palette.setColor(QPalette::WindowText, model_->statusIsError() ? QColor(255, 0, 0) : QColor(0, 0, 0));
    programmingLabel_->setPalette(palette);
}

// Serves both the first display and a reset, where no single setting is named.
void KVRelayControl::RefreshAll() {
    for (int pair = 0; pair < 3; ++pair)
        RefreshRelayPair(pair);
    for (int pair = 0; pair < 2; ++pair)
        RefreshIndicatorPair(pair);
    RefreshTripPoint();
    RefreshHysteresis();
    RefreshStatus();
}

void KVRelayControl::ShowPages() {
    const bool simulating = model_->simulating();
    settingsPage_->setVisible(!simulating);
    simulatorPage_->setVisible(simulating);
}

void KVRelayControl::ProcessPacket(const KVPacket& packet) {
    model_->ProcessPacket(packet);
}

History* KVRelayControl::HistoryObject() {
    return &model_->history();
}

std::optional<QString> KVRelayControl::ProductName() const {
    return KVRelayDocument::kProductName;
}

// The sizes are passed on as they stand, without the conversion by Px.
bool KVRelayControl::GetSuggestedClientSize(int32_t& width, int32_t& height) {
    width = kSuggestedWidth;
    height = kSuggestedHeight;
    return true;
}

void KVRelayControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

// Places everything by hand, outside in: later steps read sizes set by earlier ones, so the order
// matters. Box turns negative sizes into 0 when the window is too small.
void KVRelayControl::LayOut() {
    const int margin = Px(kTabStripMargin);
    const QRect strip = Box(margin, margin, width() - 2 * margin, height() - 2 * margin);
    tabStrip_->move(strip.topLeft());
    // Never wider than its tabs need. The body below starts at the strip's new height, so this
    // resize must come first.
    tabStrip_->resize(std::min(strip.width(), tabStrip_->sizeHint().width()), tabStrip_->sizeHint().height());
    tabBody_->setGeometry(Box(strip.left(), strip.top() + tabStrip_->height(), strip.width(),
                              strip.height() - tabStrip_->height()));

    const int left = Px(kFrameLeft);
    const int top = Px(kFrameTop);
    // The left margin serves on the right and at the bottom too; only the top differs, to clear
    // the tabs.
    mainFrame_->setGeometry(Box(left, top, width() - 2 * left, height() - top - left));
    const int frameWidth = mainFrame_->width();
    const int frameHeight = mainFrame_->height();

    program_->move(0, 0);
    read_->move(program_->width() + Px(60), 0);
    // QRect::right() is the last pixel inside, hence the + 1: a button at 80 with width 90 has
    // right() 169, and free space starts at 170.
    const int statusLeft = read_->geometry().right() + 1 + Px(60);
    const int statusHeight = programmingLabel_->sizeHint().height();
    programmingLabel_->setGeometry(
        Box(statusLeft, (program_->height() - statusHeight) / 2, frameWidth - statusLeft, statusHeight));

    const int pagesTop = Px(kTripPointTop);
    // Coordinates are now relative to mainFrame_. The control keeps its own width and takes the
    // height left below the buttons; the pages get the rest of the row.
    tripPoint_->setGeometry(Box(0, pagesTop, tripPoint_->width(), frameHeight - pagesTop));
    const int pagesLeft = tripPoint_->width() + Px(kPagesGap);
    const QRect pages = Box(pagesLeft, pagesTop, frameWidth - pagesLeft, frameHeight - pagesTop);
    settingsPage_->setGeometry(pages);
    simulatorPage_->setGeometry(pages);
    // Must follow the pages' setGeometry, as it reads the simulator page's size, which is up to
    // date even while the page is hidden.
    LayOutSimulatorPage();
}

void KVRelayControl::LayOutSimulatorPage() {
    const int pageWidth = simulatorPage_->width();
    const int pageHeight = simulatorPage_->height();
    // The relay narrows with the page but does not grow past its built width; in a page of 200
    // pixels, a relay of 120 starts at 40.
    const int relayWidth = std::min(Px(1800), pageWidth);
    simulatorRelay_->setGeometry(Box((pageWidth - relayWidth) / 2,
                                     (pageHeight - simulatorRelay_->height()) / 2, relayWidth,
                                     simulatorRelay_->height()));
    // Keeps the check box in the page's bottom left corner.
    lossOfSignal_->move(0, pageHeight - lossOfSignal_->height());
}

} // namespace app
