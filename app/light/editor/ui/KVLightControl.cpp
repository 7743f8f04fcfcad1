/*
 * Drives the light editor: a tab strip picks one channel, all channels, the transmitter range or
 * the simulator, and one set of widgets is shown, hidden and refilled to suit. The document holds
 * the values: entries go into it, its signals come back, and the Update methods copy the model
 * into the widgets. On a tab change the view flag is set first, then contents, then geometry,
 * because the later steps read the earlier ones. Tabs, tracks and segments count from 1, with 0
 * for none. Layout is reckoned in design twips and enlarged by scale_ on conversion to pixels.
 */
#include "app/light/editor/ui/KVLightControl.h"

#include "app/core/base/debug/GuardedConnect.h"
#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/uiseam/IUi.h"
#include "app/core/base/uiseam/Messenger.h"
#include "app/core/base/uiseam/Twips.h"
#include "app/core/base/values/NumberReader.h"
#include "app/core/documents/History.h"
#include "app/core/host/KVInterfaceChanger.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/startup/Program.h"
#include "app/light/LightProgram.h"
#include "app/light/changes/ILightChange.h"
#include "app/light/programmer/LightDebugDump.h"
#include "app/light/programmer/LightProgrammingHost.h"
#include "app/light/programmer/ui/KVLightProgramming.h"
#include "app/light/simulator/ui/KVLightSimulatorControl.h"
#include "app/light/ui/KVLightScrollableTracks.h"
#include "app/light/ui/KVLightTrack.h"
#include "app/ui/CaptionFit.h"
#include "app/ui/KVRedraw.h"
#include "app/ui/ProductEditorFactory.h"
#include "app/ui/SystemColors.h"
#include "app/ui/TwipsRect.h"
#include "app/ui/controls/TripPointControl.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace app {

namespace {

// The two tags are stored as tab data and compared there, so these views are recognised without
// regard to their captions.
const QString kTransmitterTag = QStringLiteral("XMit");
const QString kSimulatorTag = QStringLiteral("Sim");
// ActiveChannel cuts as many characters as this prefix has from a tab's caption and reads the rest
// as the channel number, so tab captions and prefix must change together.
const QLatin1String kChannelCaption("Channel ");

// The design's geometry, in twips.
constexpr int32_t kButtonWidth = 1095;
constexpr int32_t kButtonHeight = 615;
// Left edges in the order of the captions in BuildControlFrame. A step of 1200 less the button
// width of 1095 leaves 105 between neighbours; the step from 7200 to 8640 leaves 345 and sets the
// debug buttons apart.
constexpr std::array<int32_t, 9> kButtonLefts = {0, 1200, 2400, 3600, 4800, 6000, 7200, 8640, 9840};
constexpr int32_t kTripPointWidth = 855;
constexpr int32_t kPagesTop = 720;
constexpr int32_t kGap = 105;
constexpr int32_t kTabStripMargin = 120;
constexpr int32_t kMainFrameLeft = 240;
constexpr int32_t kMainFrameTop = 600;
constexpr int32_t kOptionsFrameHeight = 495;
constexpr int32_t kAdvancedFrameHeight = 855;
constexpr int32_t kAdvancedButtonWidth = 1455;
constexpr int32_t kAdvancedButtonHeight = 375;
constexpr int32_t kRowHeight = 315;
// The block count label is sized for this text at least.
const QString kWidestBlockCount = QStringLiteral("000/106 blocks used");

// Design twips in pixels and back, the design enlarged scale times (below).
int Px(int32_t twips, double scale = 1) {
    // Scales before converting, so rounding to whole twips happens on the enlarged value: 1095
    // twips at a scale of 1.2 become 1314 and then pixels.
    return Twips::ToPixels(static_cast<int32_t>(std::lround(twips * scale)));
}

int32_t Tw(int pixels, double scale = 1) {
    // The reverse of Px: dividing by the scale gives design twips again, which can be added to the
    // constants above. Both directions round, so a round trip may be off by a little.
    return static_cast<int32_t>(std::lround(Twips::FromPixels(pixels) / scale));
}

// A rectangle given in twips, negative sizes (a window too small for the
// layout) taken as 0.
QRect TwipsBox(int32_t left, int32_t top, int32_t width, int32_t height, double scale = 1) {
    // Position and size are scaled separately. Only the sizes are held at 0 or more; a negative
    // left or top is passed on.
    auto scaled = [scale](int32_t twips) { return static_cast<int32_t>(std::lround(twips * scale)); };
    return TwipsRect{scaled(left), scaled(top), scaled(std::max(width, 0)), scaled(std::max(height, 0))}
        .ToPixels();
}

// Enlarges the design geometry of frame's controls scale times.
void ScaleChildren(QWidget* frame, double scale) {
    // Child geometry is relative to the frame, so position and size both grow. The result replaces
    // the current geometry, so a second call would enlarge the controls again.
    for (QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect g = child->geometry();
        child->setGeometry(static_cast<int>(std::lround(g.x() * scale)),
                           static_cast<int>(std::lround(g.y() * scale)),
                           static_cast<int>(std::lround(g.width() * scale)),
                           static_cast<int>(std::lround(g.height() * scale)));
    }
}

QLabel* Caption(const QString& text, QWidget* parent, int32_t left, int32_t top, int32_t width) {
    auto* label = new QLabel(text, parent);
    // Captions and boxes share kRowHeight, so a caption and a box given the same top line up.
    label->setGeometry(TwipsBox(left, top, width, kRowHeight));
    return label;
}

QLineEdit* Box(QWidget* parent, int32_t left, int32_t top, int32_t width) {
    auto* box = new QLineEdit(parent);
    box->setGeometry(TwipsBox(left, top, width, kRowHeight));
    return box;
}

} // namespace

// Takes the pieces out of the services and delegates, so the other constructor can be used without
// an EditorServices object.
KVLightControl::KVLightControl(const EditorServices& services, QWidget* parent)
    : KVLightControl(services.link, services.program.ui(), services.program.random(),
                     services.program.clock(), services.program.startup().IsDebugMode(), parent) {}

// Members are initialised in the order the class declares them, not the order written here.
// mainFrame_ must come before the widgets parented to it, and document_ before the simulator that
// takes a reference to it.
KVLightControl::KVLightControl(KVCommLink& link, IUi& ui, IRandom& random, platform::IClock& clock,
                               bool debugMode, QWidget* parent)
    : QWidget(parent), link_(link), ui_(ui),
      programming_(new LightProgrammingHost(link, ui, &KVLightProgramming::Open, this)),
      dump_(new LightDebugDump(link, ui, this)), tabStrip_(new QTabBar(this)), tabBody_(new QFrame(this)),
      mainFrame_(new QWidget(this)),
      document_(new LightDocument(ui, link.Api(), random, clock, TranslateColor(kColorButtonFace), this)),
      tripPoint_(new TripPointControl(mainFrame_)), tracks_(new KVLightScrollableTracks(ui, mainFrame_)),
      simulator_(new KVLightSimulatorControl(*document_, link, ui, mainFrame_)) {
    // Channel tabs come first, so tab number and channel number are the same: tab 3 is channel 3.
    for (int32_t c = 1; c <= LightProgram::kChannelCount; ++c)
        tabStrip_->addTab(kChannelCaption + QString::number(c));
    tabStrip_->addTab(QStringLiteral("All Channels"));
    tabStrip_->addTab(QStringLiteral("Transmitter"));
    // The question's tab numbers count from 1 and the tab bar's from 0, hence the subtraction.
    // They must match the order of the addTab calls, or the tag lands on the wrong tab.
    tabStrip_->setTabData(LightSwitchQuestion::kTransmitterTab - 1, kTransmitterTag);
    tabStrip_->addTab(QStringLiteral("Simulator"));
    tabStrip_->setTabData(LightSwitchQuestion::kSimulatorTab - 1, kSimulatorTag);
    tabStrip_->setDrawBase(false);
    tabStrip_->setExpanding(false);
    tabBody_->setFrameShape(QFrame::StyledPanel);
    // Puts the panel behind its siblings, since its area also covers that of mainFrame_.
    tabBody_->lower();
    tripPoint_->resize(Px(kTripPointWidth), tripPoint_->height());
    simulator_->setObjectName(QStringLiteral("SimulatorView"));
    BuildControlFrame(debugMode);
    BuildOptionsFrames();
    BuildTransmitterFrame();
    // Measures and enlarges what the three build methods made, so it has to follow all of them.
    FitCaptions();

    // The light editor connects only to program or to dump.
    link_.SetMaintainConnection(false);
    // The tracks get the history before their number is set, and the number before the loop below
    // hands each track its model.
    tracks_->Initialize(&document_->history());
    // Two tracks per channel; UpdateTrackVisibility shows both on the channel's own tab and one of
    // them on All Channels.
    tracks_->SetTrackCount(2 * Model().ChannelCount());
    for (int32_t t = 1; t <= tracks_->TrackCount(); ++t)
        tracks_->track(t)->SetModel(&Model().Track(t));
    ConnectTracks();
    ConnectHistory();
    ConnectSettings();
    // Connected after the tabs are added: a tab bar emits currentChanged when its first tab goes
    // in, and TabClick would then run before the frames exist.
    GuardedConnect(tabStrip_, &QTabBar::currentChanged, this, [this] { TabClick(); });
    // Nothing has called TabClick yet, so the first fill and layout are made here, in the same
    // order as there.
    Update();
    ArrangeControls();
}

KVLightControl::~KVLightControl() = default;

// --- building ---------------------------------------------------------------

void KVLightControl::BuildControlFrame(bool debugMode) {
    controlFrame_ = new QWidget(mainFrame_);
    const std::array<const char*, 9> captions = {"Add",     "Insert",     "Delete",
                                                 "Zoom In", "Zoom Out",   "Zoom to Fit",
                                                 "Program", "Dump EEROM", "Disconnect"};
    std::array<QPushButton*, 9> buttons{};
    for (size_t i = 0; i < buttons.size(); ++i) {
        buttons[i] = new QPushButton(QString::fromLatin1(captions[i]), controlFrame_);
        buttons[i]->setGeometry(TwipsBox(kButtonLefts[i], 0, kButtonWidth, kButtonHeight));
        // Reachable with the Tab key but not focused by a click, so clicking a button leaves the
        // keyboard focus in the box that has it.
        buttons[i]->setFocusPolicy(Qt::TabFocus);
    }
    // The indices follow the order of captions and kButtonLefts; a button put in the middle shifts
    // all that come after it.
    addButton_ = buttons[0];
    insertButton_ = buttons[1];
    deleteButton_ = buttons[2];
    zoomInButton_ = buttons[3];
    zoomOutButton_ = buttons[4];
    zoomToFitButton_ = buttons[5];
    programButton_ = buttons[6];
    debugButton_ = buttons[7];
    debugDisconnectButton_ = buttons[8];
    // Must agree with the starting value of canCopy_, because RefreshSelectionState sets these two
    // buttons only when that flag changes.
    insertButton_->setEnabled(false);
    deleteButton_->setEnabled(false);
    // Besides hiding the buttons, this decides which one counts as the last in the row when the
    // block count label is placed and the minimum width worked out.
    debugButton_->setVisible(debugMode);
    debugDisconnectButton_->setVisible(debugMode);
    blockCountLabel_ = new QLabel(controlFrame_);
    blockCountLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Plain text keeps the label from examining its contents for rich text markup.
    blockCountLabel_->setTextFormat(Qt::PlainText);

    // True adds after the existing segments' order as the document defines appending, false
    // inserts; both go through AddSegment and use the selected track.
    GuardedConnect(addButton_, &QPushButton::clicked, this, [this] { AddSegment(true); });
    GuardedConnect(insertButton_, &QPushButton::clicked, this, [this] { AddSegment(false); });
    GuardedConnect(deleteButton_, &QPushButton::clicked, this, [this] { DeleteSelectedSegments(); });
    GuardedConnect(zoomInButton_, &QPushButton::clicked, this, [this] { tracks_->ZoomIn(); });
    GuardedConnect(zoomOutButton_, &QPushButton::clicked, this, [this] { tracks_->ZoomOut(); });
    GuardedConnect(zoomToFitButton_, &QPushButton::clicked, this, [this] { tracks_->ZoomToFit(); });
    GuardedConnect(programButton_, &QPushButton::clicked, this, [this] { ProgramController(); });
    GuardedConnect(debugButton_, &QPushButton::clicked, this, [this] { dump_->Dump(); });
    GuardedConnect(debugDisconnectButton_, &QPushButton::clicked, this, [this] { dump_->Disconnect(); });
}

void KVLightControl::BuildOptionsFrames() {
    optionsFrame_ = new QWidget(mainFrame_);
    optionsFrame_->setObjectName(QStringLiteral("OptionsFrame"));
    Caption(QStringLiteral("Light Color:"), optionsFrame_, 0, 90, 1095);
    lightColorSample_ = new QFrame(optionsFrame_);
    lightColorSample_->setFrameShape(QFrame::Box);
    // The sample is painted with the Window colour of its palette, which UpdateLightColor sets and
    // ChangeLightColor reads back.
    lightColorSample_->setAutoFillBackground(true);
    lightColorSample_->setGeometry(TwipsBox(1140, 90, 615, kRowHeight));
    changeLightColorButton_ = new QPushButton(QStringLiteral("Change"), optionsFrame_);
    // Taller than the row but centred on it: 45 + 405/2 and 90 + 315/2 both give 247.5.
    changeLightColorButton_->setGeometry(TwipsBox(1860, 45, 975, 405));
    // The box and both its captions are kept as members because UpdateMaxCurrent hides them
    // together.
    maxCurrentLabel1_ = Caption(QStringLiteral("Max Current:"), optionsFrame_, 3120, 90, 1335);
    maxCurrent_ = Box(optionsFrame_, 4500, 90, 735);
    maxCurrentLabel2_ = Caption(QStringLiteral("mA"), optionsFrame_, 5310, 90, 375);

    advancedOptionsFrame_ = new QWidget(mainFrame_);
    advancedOptionsFrame_->setObjectName(QStringLiteral("AdvancedOptionsFrame"));
    Caption(QStringLiteral("Turn Off Below:"), advancedOptionsFrame_, 0, 60, 1695);
    turnOffPoint_ = Box(advancedOptionsFrame_, 1740, 60, 615);
    Caption(QStringLiteral("%"), advancedOptionsFrame_, 2400, 60, 255);
    Caption(QStringLiteral("Hysteresis: +/-"), advancedOptionsFrame_, 2880, 60, 1575);
    hysteresis_ = Box(advancedOptionsFrame_, 4500, 60, 615);
    Caption(QStringLiteral("%"), advancedOptionsFrame_, 5160, 60, 255);
    Caption(QStringLiteral("No Signal Default:"), advancedOptionsFrame_, 0, 480, 1695);
    // The two radio buttons share a parent and are therefore exclusive: checking one unchecks the
    // other, which UpdateNoSignal relies on.
    noSignalTop_ = new QRadioButton(QStringLiteral("top track"), advancedOptionsFrame_);
    noSignalTop_->setGeometry(TwipsBox(1740, 480, 1335, kRowHeight));
    noSignalBottom_ = new QRadioButton(QStringLiteral("bottom track"), advancedOptionsFrame_);
    noSignalBottom_->setGeometry(TwipsBox(3120, 480, 1695, kRowHeight));

    // Made after the two option frames and so stacked above them; ArrangeControls puts it over
    // their lower right corner, where it must stay clickable.
    advancedButton_ = new QPushButton(QStringLiteral("Advanced >>"), mainFrame_);
    // The size alone is set here, since the position depends on the height of the main frame.
    advancedButton_->resize(Px(kAdvancedButtonWidth), Px(kAdvancedButtonHeight));
    GuardedConnect(advancedButton_, &QPushButton::clicked, this, [this] { ToggleAdvanced(); });
}

void KVLightControl::BuildTransmitterFrame() {
    transmitterFrame_ = new QWidget(mainFrame_);
    transmitterFrame_->setObjectName(QStringLiteral("TransmitterFrame"));
    Caption(QStringLiteral("Range:"), transmitterFrame_, 0, 120, 735);
    xmitMin_ = Box(transmitterFrame_, 780, 120, 735);
    Caption(QStringLiteral("-"), transmitterFrame_, 1560, 120, 135);
    xmitMax_ = Box(transmitterFrame_, 1740, 120, 735);
    Caption(QStringLiteral("µs"), transmitterFrame_, 2520, 120, 375);
    xmitReset_ = new QPushButton(QStringLiteral("Reset to Default"), transmitterFrame_);
    xmitReset_->setGeometry(TwipsBox(3000, 75, 1575, 405));
}

// The design holds its captions in the designer's font; a wider desktop font
// enlarges the whole layout until the widest caption fits.
void KVLightControl::FitCaptions() {
    // Starting at 1 means the layout can grow but does not shrink below the design when captions
    // have room to spare.
    scale_ = 1;
    for (const QWidget* frame : {controlFrame_, optionsFrame_, advancedOptionsFrame_, transmitterFrame_})
        scale_ = std::max(scale_, CaptionFit::ScaleFor(*frame));
    scale_ = std::max(scale_, CaptionFit::Shortfall(*advancedButton_));
    if (scale_ <= 1)
        return;
    // The frames' children were placed at scale 1 and are enlarged once here. Widgets placed later
    // by ArrangeControls get scale_ through Px, Tw and TwipsBox instead.
    for (QWidget* frame : {controlFrame_, optionsFrame_, advancedOptionsFrame_, transmitterFrame_})
        ScaleChildren(frame, scale_);
    advancedButton_->resize(Px(kAdvancedButtonWidth, scale_), Px(kAdvancedButtonHeight, scale_));
    // The width alone is scaled; ArrangeControls sets the height from the space available.
    tripPoint_->resize(Px(kTripPointWidth, scale_), tripPoint_->height());
}

QSize KVLightControl::minimumSizeHint() const {
    // The tab strip shows every tab, and the button row its block count
    // label, without scroll arrows or overlap.
    const QPushButton* lastButton =
        debugDisconnectButton_->isVisibleTo(this) ? debugDisconnectButton_ : programButton_;
    // The + 1 is needed because QRect::right() is the last column inside the rectangle, not the
    // edge after it. The two frame margins count because the row lies inside mainFrame_.
    const int row = lastButton->geometry().right() + 1 + Px(kGap, scale_) +
                    blockCountLabel_->fontMetrics().horizontalAdvance(kWidestBlockCount) +
                    Px(2 * kMainFrameLeft, scale_);
    const int strip = tabStrip_->sizeHint().width() + Px(2 * kTabStripMargin, scale_);
    // A height of 0 sets no lower bound of its own; only the width is asked for.
    return {std::max(row, strip), 0};
}

void KVLightControl::ConnectTracks() {
    // A segment's edits go straight to the document, its menu's commands here.
    tracks_->SetEditing(document_, this);
    connect(tracks_, &KVLightScrollableTracks::SelectionChanged, this, [this] { RefreshSelectionState(); });
}

void KVLightControl::ConnectHistory() {
    History* h = &document_->history();
    // A reset may change any value, so everything is refilled instead of the single setting that
    // SettingChanged names.
    connect(document_, &LightDocument::DocumentReset, this, &KVLightControl::Update);
    connect(h, &History::Changed, this, &KVLightControl::UpdateBlockCountLabel);
    // The request is remembered before it is tried. If the tracks cannot be measured yet,
    // showEvent, resizeEvent or TabClick carries it out later.
    connect(h, &History::FileOpened, this, [this] {
        fitPending_ = true;
        FitOpenedFile();
    });
    connect(h, &History::NewFileCreated, this, [this] { tracks_->ZoomToDefault(); });
    // Redrawing stops while the history is frozen, so the steps done under a FreezeGuard appear as
    // one change. Each suspend here relies on a matching Unfreezing to resume.
    connect(h, &History::Freezing, this, [this] { KVRedraw::SuspendRedraw(this); });
    connect(h, &History::Unfreezing, this, [this](bool quick) {
        if (quick)
            KVRedraw::ResumeRedraw(this);
        else
            KVRedraw::ResumeAndRedraw(this);
    });
    // The slot answers by writing to the signal's cancel reference, so the connection must be a
    // direct one that finishes before the emit returns.
    connect(h, &History::FilteringRequested, this, &KVLightControl::AskToSwitch);
}

void KVLightControl::ConnectSettings() {
    // The channel passed along is ignored: the Update methods read the active channel, and
    // refilling it is harmless when another one changed.
    connect(document_, &LightDocument::SettingChanged, this,
            [this](int32_t, const QString& name) { SettingChanged(name); });
    // The names are the keys that SettingChanged compares, so the spelling must match there. The
    // last field tells whether the value belongs to the active channel or, as with the transmitter
    // range, to none.
    settingsBoxes_ = {{maxCurrent_, "Max Current", LightProgram::kMaxCurrentRange, true},
                      {hysteresis_, "Hysteresis", LightProgram::kPercentRange, true},
                      {turnOffPoint_, "Turn Off Point", LightProgram::kPercentRange, true},
                      {xmitMin_, "XMit Min", LightProgram::kXMitRange, false},
                      {xmitMax_, "XMit Max", LightProgram::kXMitRange, false}};
    // The lambda copies its entry, because the loop's reference is gone by the time the box
    // finishes editing.
    for (const SettingsBox& entry : settingsBoxes_)
        GuardedConnect(entry.box, &QLineEdit::editingFinished, this,
                       [this, entry] { CommitSettingsBox(entry); });
    // clicked fires on the user's action and not on setChecked, so UpdateNoSignal can set the
    // buttons without writing back to the document.
    GuardedConnect(noSignalTop_, &QRadioButton::clicked, this,
                   [this] { document_->ChooseNoSignal(ActiveChannel(), false); });
    GuardedConnect(noSignalBottom_, &QRadioButton::clicked, this,
                   [this] { document_->ChooseNoSignal(ActiveChannel(), true); });
    GuardedConnect(changeLightColorButton_, &QPushButton::clicked, this, [this] { ChangeLightColor(); });
    // Change reports movement and is used for the stick position; Commit hands the value to the
    // document as the active channel's trip point.
    GuardedConnect(tripPoint_, &TripPointControl::Change, this, [this] { TripPointChanging(); });
    GuardedConnect(tripPoint_, &TripPointControl::Commit, this,
                   [this] { document_->CommitTripPoint(ActiveChannel(), tripPoint_->Value()); });
    GuardedConnect(xmitReset_, &QPushButton::clicked, this, [this] { ResetTransmitterRange(); });
}

// --- the host's members -----------------------------------------------------

void KVLightControl::ProcessPacket(const KVPacket& packet) {
    KVDebug::RunHandler([&] {
        // Both receive the packet, programming first.
        programming_->ProcessPacket(packet);
        dump_->ProcessPacket(packet);
    });
}

bool KVLightControl::SetInterfaceChanger(KVInterfaceChanger* changer) {
    // May be null, in which case ProgramController uses the top-level window as host.
    interfaceChanger_ = changer;
    return true;
}

History* KVLightControl::HistoryObject() {
    return &document_->history();
}

bool KVLightControl::SetDebugger(KVDebugger* debugger) {
    dump_->SetDebugger(debugger);
    return true;
}

void KVLightControl::CommitPendingEntry() {
    // Boxes commit when they lose focus or Return is pressed. A command that moves no focus would
    // miss text still being typed, so the focused box is committed here; focus outside this
    // control leaves nothing to do.
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || !isAncestorOf(focus))
        return;
    for (const SettingsBox& entry : settingsBoxes_)
        if (entry.box == focus)
            CommitSettingsBox(entry);
    tripPoint_->CommitPendingEntry();
    // A segment's boxes: the track commits the one that was typed into.
    for (int32_t t = 1; t <= tracks_->TrackCount(); ++t)
        if (tracks_->track(t)->isAncestorOf(focus))
            tracks_->track(t)->Commit();
}

Messenger* KVLightControl::Clipboard_Messenger() {
    // Made on first use and parented to this control, which deletes it. Later calls return the
    // same object, so listeners stay connected.
    if (clipboardMessenger_ == nullptr)
        clipboardMessenger_ = new Messenger(this);
    return clipboardMessenger_;
}

std::optional<bool> KVLightControl::Clipboard_CanPaste() const {
    // Without a selected track, or with the tracks hidden, the answer is a plain false. Otherwise
    // the document's answer is passed on, which may also be empty.
    const int32_t t = tracks_->SelectedIndex();
    if (t == 0 || !TracksView())
        return false;
    return document_->CanPaste(t);
}

void KVLightControl::Clipboard_Copy() {
    if (!canCopy_)
        return;
    const int32_t t = tracks_->SelectedIndex();
    // Listeners are told only when the document reports that something was copied.
    if (t != 0 && document_->Copy(t, SelectedSegments()))
        NotifyClipboard();
}

void KVLightControl::Clipboard_Cut() {
    if (!canCopy_)
        return;
    // Shares its path with Delete; the flag makes the document cut the segments instead of just
    // deleting them.
    RemoveSelectedSegments(true);
    NotifyClipboard();
}

void KVLightControl::Clipboard_Delete() {
    if (canCopy_)
        DeleteSelectedSegments();
}

void KVLightControl::Paste(int32_t trackIndex, int32_t segmentIndex) {
    // An empty answer from Clipboard_CanPaste counts as no.
    if (!Clipboard_CanPaste().value_or(false))
        return;
    // -1 stands for the current selection, here and for segmentIndex below. With no track selected
    // this gives 0, which the range check then rejects.
    if (trackIndex == -1)
        trackIndex = tracks_->SelectedIndex();
    if (trackIndex < 1 || trackIndex > tracks_->TrackCount())
        return;
    // With no segment selected the track reports 0, which is raised to 1, so pasting into track 3
    // without a selected segment asks for position 1.
    if (segmentIndex == -1)
        segmentIndex = std::max(tracks_->track(trackIndex)->SelectedIndex(), 1);
    document_->Paste(trackIndex, segmentIndex);
}

// --- selection --------------------------------------------------------------

int32_t KVLightControl::SelectedChannel() const {
    return LightProgram::ChannelOf(tracks_->SelectedIndex());
}

bool KVLightControl::SelectedOnState() const {
    return LightProgram::OnStateOf(tracks_->SelectedIndex());
}

void KVLightControl::FocusOn(int32_t channel, bool onState, int32_t segmentIndex) {
    tracks_->FocusOn(LightProgram::TrackOf(channel, onState), segmentIndex);
}

bool KVLightControl::SegmentSelected() const {
    // The track is tested first because index 0 names no track to ask.
    const int32_t t = tracks_->SelectedIndex();
    return t != 0 && tracks_->track(t)->SelectedIndex() != 0;
}

bool KVLightControl::TracksView() const {
    // simulatorShown_ is set in TabClick, so between a tab change and that call this still answers
    // for the old view.
    return !IsEditingTransmitter() && !simulatorShown_;
}

std::vector<int32_t> KVLightControl::SelectedSegments() const {
    std::vector<int32_t> selected;
    const int32_t t = tracks_->SelectedIndex();
    if (t == 0)
        return selected;
    const KVLightTrack* track = tracks_->track(t);
    // The track numbers its selection from 1; the returned vector holds those segment indices from
    // element 0 on.
    for (int32_t i = 1; i <= track->SelectedIndexCount(); ++i)
        selected.push_back(track->SelectedIndices(i));
    return selected;
}

void KVLightControl::RefreshSelectionState() {
    // A view without tracks hides the selection; the segment commands would
    // act on segments the user cannot see.
    const bool s = SegmentSelected() && TracksView();
    if (s == canCopy_)
        return;
    // Set before the notice goes out, so a listener that answers by calling Clipboard_Copy or
    // Clipboard_Cut meets the new value.
    canCopy_ = s;
    NotifyClipboard();
    deleteButton_->setEnabled(canCopy_);
    insertButton_->setEnabled(canCopy_);
}

void KVLightControl::NotifyClipboard() {
    Clipboard_Messenger()->Notify(QStringLiteral("Update"), this);
}

// --- segment commands -------------------------------------------------------

void KVLightControl::AddSegment(bool append) {
    const int32_t t = tracks_->SelectedIndex();
    if (t == 0)
        return;
    // Held to the end of the method, so the new segment and the move of the selection are drawn
    // together.
    History::FreezeGuard freeze(document_->history());
    KVLightTrack* track = tracks_->track(t);
    // The selected index may be 0 when the track has no selected segment. The document decides the
    // position and returns it, and the selection then follows the new segment.
    const int32_t position = document_->AddSegment(t, track->SelectedIndex(), append);
    track->SetSelectedIndex(position);
    FocusOn(SelectedChannel(), SelectedOnState(), track->SelectedIndex());
}

void KVLightControl::DeleteSelectedSegments() {
    RemoveSelectedSegments(false);
}

void KVLightControl::RemoveSelectedSegments(bool cut) {
    const int32_t t = tracks_->SelectedIndex();
    if (t == 0)
        return;
    History::FreezeGuard freeze(document_->history());
    // Copied out before the document removes anything, since removal changes the track's
    // selection.
    const std::vector<int32_t> selected = SelectedSegments();
    const int32_t next = cut ? document_->Cut(t, selected) : document_->DeleteSegments(t, selected);
    // The document returns the segment to select next; 0 means there is none, and the selection is
    // then left as it is.
    if (next != 0) {
        tracks_->track(t)->SetSelectedIndex(next);
        FocusOn(SelectedChannel(), SelectedOnState(), next);
    }
}

void KVLightControl::ProgramController() {
    // The interface changer's form comes first and the widget's own window is the fallback.
    QObject* hostForm = interfaceChanger_ != nullptr ? interfaceChanger_->Form() : window();
    programming_->ProgramController(hostForm, document_->Program());
}

// --- tabs and views ---------------------------------------------------------

int32_t KVLightControl::SelectedTab() const {
    // No current tab is index -1 and becomes 0, the usual mark for none.
    return tabStrip_->currentIndex() + 1;
}

int32_t KVLightControl::ActiveChannel() const {
    const QString caption = tabStrip_->tabText(tabStrip_->currentIndex());
    if (caption.size() < kChannelCaption.size())
        return 0;
    // "Channel 3" has nine characters and the prefix eight, so "3" is read. "All Channels" leaves
    // "nels", "Transmitter" leaves "ter" and "Simulator" leaves "r"; callers count on such text
    // reading as 0, meaning no channel.
    return NumberReader::ReadInt32(QStringView(caption).right(caption.size() - kChannelCaption.size()));
}

bool KVLightControl::IsEditingTransmitter() const {
    return tabStrip_->tabData(tabStrip_->currentIndex()).toString() == kTransmitterTag;
}

LightView KVLightControl::CurrentView() const {
    // ActiveChannel is 0 on the simulator and transmitter tabs too, so both must be ruled out
    // before 0 can mean All Channels.
    if (simulatorShown_)
        return LightView::Simulator;
    if (IsEditingTransmitter())
        return LightView::Transmitter;
    if (ActiveChannel() == 0)
        return LightView::AllChannels;
    return LightView::Channel;
}

void KVLightControl::SelectTab(int32_t tab) {
    // Choosing the tab already shown emits no currentChanged, so the click is run by hand to
    // refresh the view all the same.
    if (tab == SelectedTab())
        KVDebug::RunHandler([&] { TabClick(); });
    else
        tabStrip_->setCurrentIndex(tab - 1);
}

void KVLightControl::TabClick() {
    History::FreezeGuard freeze(document_->history());
    // Set before anything else, because TracksView, UpdateTrackVisibility and ArrangeControls all
    // read the flag.
    simulatorShown_ = tabStrip_->tabData(tabStrip_->currentIndex()).toString() == kSimulatorTag;
    // The simulator's model follows the settings while its view is shown.
    document_->SetSimulating(simulatorShown_);
    // Values and track visibility are settled before the layout, and the fit at the end needs the
    // tracks in their final place.
    Update();
    ArrangeControls();
    // A document opened while the tracks were hidden is fitted when they show.
    FitOpenedFile();
}

void KVLightControl::ToggleAdvanced() {
    // Kept while other tabs are shown, so the advanced panel is open again on returning to a
    // channel.
    advancedShown_ = !advancedShown_;
    advancedButton_->setText(advancedShown_ ? QStringLiteral("<< Advanced") : QStringLiteral("Advanced >>"));
    Update();
    ArrangeControls();
}

void KVLightControl::AskToSwitch(ChangePtr& change, bool undoing, bool& cancel) {
    KVDebug::RunHandler([&] {
        int32_t channel = 0;
        QString name;
        // A change of another kind keeps channel 0 and an empty name, and the question is worked
        // out from those.
        if (const auto* light = dynamic_cast<const ILightChange*>(change.get())) {
            channel = light->Channel();
            name = light->PropertyName();
        }
        const LightSwitchQuestion question =
            LightSwitchQuestion::For(CurrentView(), ActiveChannel(), channel, name, undoing);
        // A question without text switches without asking. Answering No cancels the change and
        // keeps the present tab.
        if (!question.text.isEmpty() &&
            ui_.MessageBox(question.text, QStringLiteral("Switch Channels"), MessageIcon::Question,
                           MessageButtons::YesNo) == MessageResult::No) {
            cancel = true;
            return;
        }
        // Tab 0 means the present view will do. The switch goes through SelectTab, so the view is
        // refreshed even when the tab stays the same.
        if (question.tab != 0)
            SelectTab(question.tab);
    });
}

// --- refresh ----------------------------------------------------------------

void KVLightControl::SettingChanged(const QString& name) {
    // The names match those in settingsBoxes_ where a box exists. The "XMit " prefix covers both
    // ends of the range, and a name not listed here refreshes nothing.
    if (name == QLatin1String("Light Color"))
        UpdateLightColor();
    else if (name == QLatin1String("Max Current"))
        UpdateMaxCurrent();
    else if (name == QLatin1String("Turn Off Point"))
        UpdateTurnOffPoint();
    else if (name == QLatin1String("Trip Point"))
        UpdateTripPoint();
    else if (name == QLatin1String("Hysteresis"))
        UpdateHysteresis();
    else if (name == QLatin1String("No Signal"))
        UpdateNoSignal();
    else if (name.startsWith(QLatin1String("XMit ")))
        UpdateXMit();
}

void KVLightControl::UpdateBlockCountLabel() {
    const int32_t n = tracks_->BlockCount();
    // The text is set before the label is placed, because PlaceBlockCountLabel measures it.
    blockCountLabel_->setText(QStringLiteral("%1/%2 blocks used").arg(n).arg(LightProgram::kBlockLimit));
    QPalette palette = blockCountLabel_->palette();
    // Reaching the limit is still black; red begins one block above it.
    palette.setColor(QPalette::WindowText,
                     n > LightProgram::kBlockLimit ? QColor(255, 0, 0) : QColor(0, 0, 0));
    blockCountLabel_->setPalette(palette);
    // A count with more digits needs more room than the layout gave the last one.
    PlaceBlockCountLabel();
}

void KVLightControl::PlaceBlockCountLabel() {
    // These hide the free functions of the same name, so the arithmetic below stays in design
    // twips and scale_ cannot be forgotten.
    const auto Tw = [this](int pixels) { return ::app::Tw(pixels, scale_); };
    const auto TwipsBox = [this](int32_t left, int32_t top, int32_t width, int32_t height) {
        return ::app::TwipsBox(left, top, width, height, scale_);
    };
    // Room for any three-digit count at least, so the label does not move as
    // the count grows; a longer count widens it.
    const QFontMetrics metrics = blockCountLabel_->fontMetrics();
    // What the label needs beyond its text. If the hint is 124 pixels for a text of 120, the
    // margin is 4; a widest text of 140 then asks for 144.
    const int margins =
        blockCountLabel_->sizeHint().width() - metrics.horizontalAdvance(blockCountLabel_->text());
    const int pixels = std::max(blockCountLabel_->sizeHint().width(),
                                metrics.horizontalAdvance(kWidestBlockCount) + margins);
    const int32_t frameWidth = Tw(controlFrame_->width());
    const int32_t labelWidth = Tw(pixels);
    // The label is held to the right edge of the frame and grows to the left.
    const int32_t labelLeft = frameWidth - labelWidth;
    blockCountLabel_->setGeometry(TwipsBox(labelLeft, 0, labelWidth, kButtonHeight));
    const QPushButton* lastButton =
        debugDisconnectButton_->isVisibleTo(this) ? debugDisconnectButton_ : programButton_;
    // When the frame is too narrow, the label disappears rather than cover the last button.
    blockCountLabel_->setVisible(Tw(lastButton->geometry().right() + 1) < labelLeft);
}

void KVLightControl::UpdateFrames() {
    const bool channelTab = ActiveChannel() != 0;
    // The same condition as in ArrangeControls, which reserves the panel's space; the two must
    // change together.
    const bool advanced = advancedShown_ && channelTab;
    optionsFrame_->setEnabled(channelTab);
    optionsFrame_->setVisible(channelTab);
    advancedOptionsFrame_->setEnabled(advanced);
    advancedOptionsFrame_->setVisible(advanced);
    advancedButton_->setEnabled(channelTab);
    advancedButton_->setVisible(channelTab);
}

void KVLightControl::UpdateLightColor() {
    const int32_t c = ActiveChannel();
    if (c == 0)
        return;
    QPalette palette = lightColorSample_->palette();
    palette.setColor(QPalette::Window, ColorFromRgbValue(Model().LightColor(c)));
    lightColorSample_->setPalette(palette);
}

void KVLightControl::UpdateMaxCurrent() {
    const int32_t c = ActiveChannel();
    if (c == 0)
        return;
    // Channels 5 and 6 switch without a current limit.
    const bool limited = c < 5;
    maxCurrentLabel1_->setVisible(limited);
    maxCurrentLabel2_->setVisible(limited);
    maxCurrent_->setVisible(limited);
    maxCurrent_->setEnabled(limited);
    // Filled even for a channel whose box is hidden, so no other channel's value stays in it.
    maxCurrent_->setText(QString::number(Model().MaxCurrent(c)));
}

void KVLightControl::UpdateTurnOffPoint() {
    if (const int32_t c = ActiveChannel(); c != 0)
        turnOffPoint_->setText(QString::number(Model().TurnOffPoint(c)));
}

void KVLightControl::UpdateHysteresis() {
    if (const int32_t c = ActiveChannel(); c != 0)
        hysteresis_->setText(QString::number(Model().Hysteresis(c)));
}

void KVLightControl::UpdateNoSignal() {
    const int32_t c = ActiveChannel();
    if (c == 0)
        return;
    // 0 is the top track and any other value the bottom one, in line with the false and true given
    // to ChooseNoSignal.
    if (Model().NoSignal(c) != 0)
        noSignalBottom_->setChecked(true);
    else
        noSignalTop_->setChecked(true);
}

void KVLightControl::UpdateTripPoint() {
    const int32_t c = ActiveChannel();
    // One control serves two purposes: on a channel tab it shows that channel's trip point,
    // elsewhere the stick position. The stick decides which tracks All Channels shows, so that
    // path updates them as well.
    if (c != 0) {
        tripPoint_->SetValue(Model().TripPoint(c));
        return;
    }
    tripPoint_->SetValue(Model().StickPosition());
    UpdateTrackVisibility();
}

void KVLightControl::UpdateXMit() {
    xmitMin_->setText(QString::number(Model().XMitMin()));
    xmitMax_->setText(QString::number(Model().XMitMax()));
    // Reset is available as soon as one end differs from its default.
    xmitReset_->setEnabled(Model().XMitMin() != LightProgram::kDefaultXMitMin ||
                           Model().XMitMax() != LightProgram::kDefaultXMitMax);
}

void KVLightControl::UpdateTrackVisibility() {
    // The simulator's model follows the stick through the document; the
    // tracks are not touched.
    if (simulatorShown_)
        return;
    const int32_t active = ActiveChannel();
    // Empty until a track really has to change, so a stick movement that crosses no trip point
    // causes no freeze and no redraw.
    std::optional<History::FreezeGuard> freeze;
    for (int32_t t = 1; t <= tracks_->TrackCount(); ++t) {
        const int32_t c = LightProgram::ChannelOf(t);
        // On a channel tab both tracks of that channel are wanted and no others.
        bool wanted = c == active;
        if (active == 0) {
            // With a trip point of 50, a stick at 60 shows the odd track of the pair and hides the
            // even one. At exactly 50 the comparison is false and the even track shows.
            const bool above = Model().StickPosition() > Model().TripPoint(c);
            wanted = t % 2 == 1 ? above : !above;
        }
        if (tracks_->TrackVisible(t) == wanted)
            continue;
        // May be nested in the guard that TabClick holds. On a channel tab none is taken here.
        if (active == 0 && !freeze)
            freeze.emplace(document_->history());
        tracks_->SetTrackVisible(t, wanted);
    }
}

void KVLightControl::Update() {
    UpdateBlockCountLabel();
    UpdateLightColor();
    UpdateMaxCurrent();
    UpdateTurnOffPoint();
    UpdateTripPoint();
    UpdateNoSignal();
    UpdateHysteresis();
    UpdateFrames();
    UpdateXMit();
    // UpdateTripPoint has done this already when no channel is active; the call is needed for
    // channel tabs and otherwise finds nothing to change.
    UpdateTrackVisibility();
}

// --- settings entries -------------------------------------------------------

void KVLightControl::CommitEntry(const QString& name, const QString& entered, LightProgram::Range range,
                                 bool channelSetting) {
    // The transmitter range belongs to no channel.
    const int32_t channel = channelSetting ? ActiveChannel() : 0;
    // Drops a channel entry that finishes when the current tab has no channel, since there is
    // nowhere to record it.
    if (channelSetting && channel == 0)
        return;
    // The text is passed on as typed, with its range; turning it into a number is left to the
    // document.
    document_->EnterSetting(channel, name, entered, range);
}

void KVLightControl::CommitSettingsBox(const SettingsBox& entry) {
    CommitEntry(QString::fromLatin1(entry.name), entry.box->text(), entry.range, entry.channelSetting);
}

void KVLightControl::ChangeLightColor() {
    const int32_t c = ActiveChannel();
    if (c == 0)
        return;
    const uint32_t shown = RgbValueFromColor(lightColorSample_->palette().color(QPalette::Window));
    // An empty result means no colour was chosen. That, or choosing the colour already shown,
    // leaves the document alone.
    const std::optional<uint32_t> chosen = ui_.ChooseColor(shown);
    if (!chosen || *chosen == shown)
        return;
    document_->ChooseLightColor(c, *chosen);
}

void KVLightControl::TripPointChanging() {
    // On a channel tab the movement is not recorded; the value goes to the document with Commit.
    if (ActiveChannel() != 0)
        return;
    document_->SetStickPosition(tripPoint_->Value());
    // Shows the position as the model now holds it and switches the tracks whose trip point was
    // crossed.
    UpdateTripPoint();
}

void KVLightControl::ResetTransmitterRange() {
    // The boxes show the defaults even when the range already has them.
    xmitMin_->setText(QString::number(LightProgram::kDefaultXMitMin));
    // Setting text from code does not fire editingFinished, so the boxes commit nothing here; the
    // document call below changes the range.
    xmitMax_->setText(QString::number(LightProgram::kDefaultXMitMax));
    document_->ResetTransmitterRange();
}

// --- layout -----------------------------------------------------------------

void KVLightControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    KVDebug::RunHandler([&] {
        // The tracks get their new width first, since the pending fit measures it.
        ArrangeControls();
        FitOpenedFile();
    });
}

void KVLightControl::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    KVDebug::RunHandler([&] { FitOpenedFile(); });
}

void KVLightControl::FitOpenedFile() {
    // A document given on the command line opens before the window has its
    // size; the fit waits until the tracks can be measured.
    if (!fitPending_ || !tracks_->isVisible() || tracks_->width() == 0)
        return;
    // Cleared before zooming, so the fit is done once and a later resize keeps the user's zoom.
    fitPending_ = false;
    tracks_->ZoomToFit();
}

void KVLightControl::ArrangeControls() {
    // The design's twips, enlarged to fit the desktop font's captions.
    const auto Px = [this](int32_t twips) { return ::app::Px(twips, scale_); };
    const auto Tw = [this](int pixels) { return ::app::Tw(pixels, scale_); };
    const auto TwipsBox = [this](int32_t left, int32_t top, int32_t width, int32_t height) {
        return ::app::TwipsBox(left, top, width, height, scale_);
    };
    // Which commands are available depends on the view as well as the selection, so it is worked
    // out again after a tab change.
    RefreshSelectionState();
    // Sent even when canCopy_ stayed the same, because Clipboard_CanPaste also depends on the view
    // shown.
    NotifyClipboard();
    const bool tracksView = TracksView();
    for (QPushButton* button : {addButton_, zoomInButton_, zoomOutButton_, zoomToFitButton_})
        button->setEnabled(tracksView);

    // Window size in design twips, so it can be combined with the constants: 18000 real twips at a
    // scale of 1.25 count as 14400.
    const int32_t w = Tw(width());
    const int32_t h = Tw(height());
    const QRect strip =
        TwipsBox(kTabStripMargin, kTabStripMargin, w - 2 * kTabStripMargin, h - 2 * kTabStripMargin);
    tabStrip_->move(strip.topLeft());
    // No wider than its tabs need, and cut to the window when that is narrower.
    tabStrip_->resize(std::min(strip.width(), tabStrip_->sizeHint().width()), tabStrip_->sizeHint().height());
    tabBody_->setGeometry(strip.left(), strip.top() + tabStrip_->height(), strip.width(),
                          std::max(strip.height() - tabStrip_->height(), 0));
    // With a window width of W the strip ends at W - 120 and the frame at 240 + (W - 240) - 240 =
    // W - 240, leaving a margin of 120 on the right. The same sum leaves 120 at the bottom.
    mainFrame_->setGeometry(TwipsBox(kMainFrameLeft, kMainFrameTop, Tw(strip.width()) - kMainFrameLeft,
                                     Tw(strip.height()) - kMainFrameTop));
    const int32_t frameWidth = Tw(mainFrame_->width());
    const int32_t frameHeight = Tw(mainFrame_->height());

    controlFrame_->setGeometry(TwipsBox(0, 0, frameWidth, kButtonHeight));
    // Follows the frame's new geometry, from whose width the label is placed.
    PlaceBlockCountLabel();

    // The upper edge of what is taken at the bottom; the panels stack upwards from here. In a
    // frame 6000 high with both panels open it goes to 5145, 4650 and, after the gap, 4545,
    // leaving 3825 for the tracks.
    int32_t y = frameHeight;
    advancedButton_->move(Px(frameWidth - kAdvancedButtonWidth), Px(frameHeight - kAdvancedButtonHeight));
    const int32_t panelLeft = kTripPointWidth + kGap;
    if (advancedShown_ && ActiveChannel() != 0) {
        y -= kAdvancedFrameHeight;
        advancedOptionsFrame_->setGeometry(
            TwipsBox(panelLeft, y, frameWidth - panelLeft, kAdvancedFrameHeight));
    }
    if (ActiveChannel() != 0) {
        y -= kOptionsFrameHeight;
        optionsFrame_->setGeometry(TwipsBox(panelLeft, y, frameWidth - panelLeft, kOptionsFrameHeight));
    }
    // The gap separates the tracks from a panel, so without panels they reach the bottom of the
    // frame.
    if (frameHeight > y)
        y -= kGap;
    const int32_t left = Tw(tripPoint_->width()) + kGap;

    // Tracks and simulator share this rectangle, as at most one of them is visible.
    const QRect pages = TwipsBox(left, kPagesTop, frameWidth - left, y - kPagesTop);
    tracks_->setVisible(tracksView);
    tracks_->setGeometry(pages);
    transmitterFrame_->setVisible(IsEditingTransmitter());
    // Starts at the left edge because the trip point control is hidden in this view.
    transmitterFrame_->setGeometry(TwipsBox(0, kPagesTop, frameWidth, frameHeight - kPagesTop));
    simulator_->setVisible(simulatorShown_);
    simulator_->setGeometry(pages);
    // Automatic updating runs only while the simulator is on view.
    simulator_->SetAutoUpdate(simulatorShown_);
    // Beside the simulator the control stands as high as its canvas.
    QRect tripPlace = TwipsBox(0, kPagesTop, Tw(tripPoint_->width()), y - kPagesTop);
    if (simulatorShown_) // the canvas is measured in the simulator's own twips
        tripPlace.setHeight(std::max(Twips::ToPixels(simulator_->CanvasHeight()), 0));
    tripPoint_->setGeometry(tripPlace);
    // The same test by which UpdateTripPoint chooses between trip point and stick position, so the
    // control's mode agrees with the value it is given.
    tripPoint_->SetSimulating(ActiveChannel() == 0);
    tripPoint_->setVisible(tracksView || simulatorShown_);
}

} // namespace app
