/*
 * Shows one segment of a light track as a coloured body whose width follows its time, and lets the
 * user edit it by text boxes, slider, grip and menu. Values are read from the model by index,
 * while texts_ holds what is typed, slid or dragged and not yet committed; the colour is drawn
 * from those texts. A commit normalises the text and, if the value differs from the model's,
 * records it with the segment editor. ModelChanged brings a change of the model back into texts,
 * width and display. Initialize must come before InitializeComplete, and after Detach the element
 * only waits to be deleted.
 */
#include "app/light/ui/KVLightTrackElement.h"

#include "app/core/base/debug/GuardedConnect.h"
#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/uiseam/IUi.h"
#include "app/core/base/values/KVLib.h"
#include "app/core/base/values/Rounding.h"
#include "app/light/ui/BrightnessSlider.h"
#include "app/light/ui/KVLightDragArea.h"
#include "app/light/ui/SegmentColours.h"
#include "app/ui/KVKeyboard.h"
#include "app/ui/SystemColors.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace app {

namespace {

const QColor kSelectionColour(0xFF, 0x00, 0x00);
const int kSelectionPen = 2;

// Mouse positions arrive in pixels, while geometry and layout are kept in twips.
QPointF InTwips(const QPointF& pixels) {
    return pixels * Twips::kPerPixel;
}

int32_t RoundTwips(double twips) {
    return static_cast<int32_t>(Rounding::Round(twips));
}

} // namespace

KVLightTrackElement::KVLightTrackElement(LightTrack& model, int32_t index, IUi& ui, QWidget* parent)
    : QWidget(parent), model_(&model), index_(index), ui_(ui) {
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    dragArea_ = new KVLightDragArea(this);
    // The grip is a child widget of its own, so its mouse events are taken in eventFilter.
    dragArea_->installEventFilter(this);
    BuildMenu();
}

KVLightTrackElement::~KVLightTrackElement() = default;

const LightSegment& KVLightTrackElement::Segment() const {
    // A detached element still paints until it is deleted; it shows defaults.
    static const LightSegment detached;
    if (model_ == nullptr)
        return detached;
    // index_ must be current: after an insertion or removal the track renumbers its elements
    // before it makes or arranges any.
    return model_->GetTrack(index_);
}

int32_t KVLightTrackElement::brightness() const {
    return Segment().brightness();
}

int32_t KVLightTrackElement::brightness2() const {
    return Segment().brightness2();
}

QString KVLightTrackElement::functionCode() const {
    return Segment().functionCode();
}

double KVLightTrackElement::time() const {
    return Segment().time();
}

// Goes by the model's time, not by a typed one, and does not tell the host: the track arranges
// once after it has scaled its elements.
void KVLightTrackElement::SetTimeScale(float timeScale) {
    timeScale_ = timeScale;
    SetWidthForTime(time());
}

// The host is told on every write, even of the same value. The track also uses such a write to
// refresh the outlines when its own selected state changes.
void KVLightTrackElement::SetSelected(bool selected) {
    selected_ = selected;
    UpdateSelectionDisplay();
    ToHost([](Host& host) { host.SelectionWritten(); });
}

void KVLightTrackElement::Initialize(float timeScale) {
    timeScale_ = timeScale;
    // Until InitializeComplete, this keeps paintEvent from queueing the panel and ApplyPanelLayout
    // from enabling or showing its parts.
    initializing_ = true;
    SetText(Box::BrightnessBox, QString::number(brightness()));
    SetText(Box::Brightness2Box, QString::number(brightness2()));
    SetText(Box::TimeBox, LightSegment::FormatTime(time()));
    SetWidthForTime(time());
    UpdateFunctionDisplay();
}

void KVLightTrackElement::InitializeComplete() {
    initializing_ = false;
    // Makes up for what was held back; the repaint it asks for is the one that can queue the
    // panel.
    LayoutElement();
}

void KVLightTrackElement::Commit() {
    for (Box box : {Box::BrightnessBox, Box::Brightness2Box, Box::TimeBox}) {
        // A handler of the previous commit may have removed the segment.
        if (host_ == nullptr)
            return;
        // A box whose text still reads as the model's value records nothing, so committing all
        // three makes edits only for real changes.
        CommitBox(box);
    }
}

int32_t KVLightTrackElement::EvaluateBrightness(int32_t position, int32_t tripPoint) {
    if (model_ == nullptr)
        return 0;
    return Segment().EvaluateBrightness(position, tripPoint, AskTopTrack(), model_->Random());
}

// Brings one changed value into the view. A brightness needs no Recolour here, as SetText does it.
// A function code needs a layout, since the second brightness box comes and goes with it. A new
// time changes the width, so the host is told to move the elements that follow.
void KVLightTrackElement::ModelChanged(LightTrack::Field field) {
    switch (field) {
    case LightTrack::Field::Brightness:
        SetText(Box::BrightnessBox, QString::number(brightness()));
        emit BrightnessChanged(brightness());
        break;
    case LightTrack::Field::Brightness2:
        SetText(Box::Brightness2Box, QString::number(brightness2()));
        emit Brightness2Changed(brightness2());
        break;
    case LightTrack::Field::FunctionCode:
        UpdateFunctionDisplay();
        LayoutElement();
        emit FunctionChanged(functionCode());
        break;
    case LightTrack::Field::Time:
        SetText(Box::TimeBox, LightSegment::FormatTime(time()));
        SetWidthForTime(time());
        emit TimeChanged(time());
        ToHost([](Host& host) { host.ElementResized(); });
        break;
    }
}

void KVLightTrackElement::ModelBinaryChanged() {
    // The model has limited the values already; the texts and the slider follow.
    SetText(Box::BrightnessBox, QString::number(brightness()));
    SetText(Box::Brightness2Box, QString::number(brightness2()));
    SetText(Box::TimeBox, LightSegment::FormatTime(time()));
    // The slider image depends on the binary state, so it is chosen again here.
    if (panel_)
        ApplyPanelLayout();
    // Needed even if no text changed, because the binary state takes part in the colour too.
    Recolour();
}

void KVLightTrackElement::ModelLightColorChanged() {
    Recolour();
}

// Without a host a running Commit stops before its next box. Without a model, painting shows the
// last colours, and mouse events caught by the filter are swallowed.
void KVLightTrackElement::Detach() {
    host_ = nullptr;
    model_ = nullptr;
}

void KVLightTrackElement::FocusEntered() {
    // Still set when the window lost the focus and regained it, as the track ignores a move to no
    // widget. Coming back then makes no selection step.
    if (hasFocus_)
        return;
    hasFocus_ = true;
    // A click that gave the focus makes its one selection step here; the
    // press that follows must not make another.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        // Qt moves the focus before it delivers the press, so PressStep finds this flag and uses
        // it up. The timer clears it if no press arrives there, as after a click in a text box,
        // whose events are not filtered.
        pressGaveFocus_ = true;
        QTimer::singleShot(0, this, [this] { pressGaveFocus_ = false; });
    }
    // Focus given by a command selects this element alone, whatever modifier keys are held.
    if (commandFocus_)
        ToHost([this](Host& host) { host.SelectOnly(*this); });
    else
        SelectionStep();
}

void KVLightTrackElement::TakeFocus() {
    // Set only for the length of setFocus, during which the focus change comes in through the
    // track's FocusMoved and reaches FocusEntered.
    commandFocus_ = true;
    setFocus(Qt::OtherFocusReason);
    commandFocus_ = false;
}

void KVLightTrackElement::FocusLeft() {
    if (!hasFocus_)
        return;
    // Cleared before the commit, whose handlers may move the focus again.
    hasFocus_ = false;
    Commit();
}

void KVLightTrackElement::FocusLeftBox(QWidget* box) {
    if (!panel_)
        return;
    for (Box b : {Box::BrightnessBox, Box::Brightness2Box, Box::TimeBox})
        if (panel_->TextBox(b) == box)
            CommitBox(b);
}

// The track decides left and height; the width follows from the time and is not touched. A new
// left only moves the widget, while a new height needs a new inner layout.
void KVLightTrackElement::Place(int32_t left, int32_t height) {
    if (left == geometry_.left && height == geometry_.height)
        return;
    const bool resized = height != geometry_.height;
    geometry_.left = left;
    geometry_.height = height;
    ApplyGeometry();
    if (resized)
        LayoutElement();
}

// For a caller that needs the panel before a paint has led to it. A timer already queued then
// finds the panel made and does nothing.
KVLightElementPanel* KVLightTrackElement::Panel() {
    if (!panel_)
        CreatePanel();
    return panel_;
}

QAction* KVLightTrackElement::Action(const char* name) const {
    return popup_->findChild<QAction*>(QLatin1String(name));
}

void KVLightTrackElement::OpenPopup(const QPoint& globalPos) {
    PreparePopup();
    popup_->popup(globalPos);
}

// --- the track, the document and the editor ----------------------------------

bool KVLightTrackElement::PasteAllowed() {
    bool allowed = false;
    ToCommands([&](ISegmentCommands& commands, int32_t) { allowed = commands.CanPaste(); });
    return allowed;
}

// A "PT" segment plays above the trip point on the channel's top track.
bool KVLightTrackElement::AskTopTrack() {
    return model_ != nullptr && model_->TopTrack();
}

// --- texts and commits ------------------------------------------------------

void KVLightTrackElement::SetText(Box box, const QString& text) {
    if (texts_[box] == text)
        return;
    // Written before the box is, so the textChanged sent by setText finds an equal text in
    // PanelTextEdited and ends there.
    texts_[box] = text;
    if (panel_)
        panel_->TextBox(box)->setText(text);
    // The colour is drawn from the texts, so a changed brightness text is the
    // one place a brightness change needs to recolour.
    if (box != Box::TimeBox)
        Recolour();
}

void KVLightTrackElement::PanelTextEdited(Box box, const QString& text) {
    if (texts_[box] == text)
        return;
    texts_[box] = text;
    // The colour follows what is typed before it is committed.
    if (box != Box::TimeBox)
        Recolour();
}

void KVLightTrackElement::CommitBox(Box box) {
    if (box == Box::TimeBox)
        CommitTime();
    else
        CommitBrightness(box);
}

// The text is first rewritten as the value read from it, then that value is compared with the
// model's. The editor is called only if they differ, and its last argument is true for the second
// brightness.
void KVLightTrackElement::CommitBrightness(Box box) {
    const int32_t b = SegmentColours::ReadBrightness(texts_[box], Binary());
    SetText(box, QString::number(b));
    const bool first = box == Box::BrightnessBox;
    if (b != (first ? brightness() : brightness2()))
        ToEditor([&](ISegmentEditor& editor, int32_t track) {
            editor.RecordBrightness(track, index_, b, !first);
        });
}

void KVLightTrackElement::CommitTime() {
    const double t = LightSegment::QuantizeTime(KVLib::SafeCDbl(texts_[Box::TimeBox]));
    // The width is not touched here: it follows when the model announces the new time through
    // ModelChanged.
    SetText(Box::TimeBox, LightSegment::FormatTime(t));
    if (t != time())
        ToEditor([&](ISegmentEditor& editor, int32_t track) { editor.RecordTime(track, index_, t); });
}

// --- layout -----------------------------------------------------------------

void KVLightTrackElement::ApplyGeometry() {
    // geometry_ keeps the exact twips. Several twips values fall on one pixel, so the widget is
    // moved only when the pixel rectangle differs.
    const QRect pixels = geometry_.ToPixels();
    if (geometry() != pixels)
        setGeometry(pixels);
}

// The track uses this too, for segments without an element, so a segment takes the same width
// before and after its element is made. At 300 twips per second, 2.5 seconds give 750 twips.
int32_t KVLightTrackElement::WidthFor(float timeScale, double seconds) {
    return RoundTwips(static_cast<double>(timeScale) * seconds);
}

// Changes this element only. The neighbours stay where they are until the track arranges, so the
// caller must see to that.
void KVLightTrackElement::SetWidthForTime(double seconds) {
    const int32_t width = WidthFor(timeScale_, seconds);
    if (width == geometry_.width)
        return;
    geometry_.width = width;
    ApplyGeometry();
    LayoutElement();
}

void KVLightTrackElement::LayoutElement() {
    // The panel height of the last layout goes in and the new one is kept for the next call, so
    // the result can depend on the layout before.
    layout_ = ElementLayout::Compute(geometry_.width, geometry_.height, panelHeight_, isEnabled(),
                                     !functionCode().isEmpty());
    panelHeight_ = layout_.panelHeight;
    const QRect grip = TwipsRect{layout_.gripLeft, 0, ElementLayout::kGripWidth, geometry_.height}.ToPixels();
    // isHidden tells whether this widget itself is hidden, even while a parent is not on the
    // screen, which isVisible would mix in. Equal values here mean that the state does not fit and
    // has to be switched.
    if (dragArea_->isHidden() == layout_.gripVisible)
        dragArea_->setVisible(layout_.gripVisible);
    if (layout_.gripVisible && dragArea_->geometry() != grip)
        dragArea_->setGeometry(grip);
    if (panel_)
        ApplyPanelLayout();
    update();
}

void KVLightTrackElement::ApplyPanelLayout() {
    const TwipsRect place{RoundTwips(layout_.panelLeft), RoundTwips(layout_.panelTop), layout_.panelWidth,
                          layout_.panelHeight};
    const QRect pixels = place.ToPixels();
    if (panel_->geometry() != pixels)
        panel_->setGeometry(pixels);
    QWidget* bar = panel_->FunctionPicture();
    if (bar->isHidden() == layout_.withFunction)
        bar->setVisible(layout_.withFunction);
    // The place and the function bar are settled by now; the rest waits for the layout that
    // InitializeComplete makes.
    if (initializing_)
        return;
    // Writes only a difference, as this code runs again with each layout, also during a grip drag.
    auto enable = [](QWidget* w, bool on) {
        if (w->isEnabled() != on)
            w->setEnabled(on);
    };
    enable(panel_->TextBox(Box::BrightnessBox), layout_.full);
    enable(panel_->TextBox(Box::TimeBox), layout_.full);
    if (panel_->isHidden() == layout_.shown)
        panel_->setVisible(layout_.shown);
    const bool withFunction = layout_.withFunction;
    enable(panel_->TextBox(Box::Brightness2Box), withFunction);
    const QString caption = KVLightElementPanel::BrightnessCaption(withFunction);
    if (panel_->Label(0)->text() != caption)
        panel_->Label(0)->setText(caption);
    QWidget* second = panel_->Frame(Box::Brightness2Box);
    if (second->isHidden() == withFunction)
        second->setVisible(withFunction);
    // The rows lie 360 twips apart. With a function they stand at 60, 420 and 780; without one the
    // second brightness row is hidden and the time row moves up to its place at 420.
    panel_->SetFrameTop(Box::BrightnessBox, 60);
    panel_->SetFrameTop(Box::Brightness2Box, 420);
    panel_->SetFrameTop(Box::TimeBox, withFunction ? 780 : 420);
    using BrightnessSlider::Kind;
    // The binary state is asked first, so it decides the image even when the segment has a
    // function.
    const Kind slider = Binary() ? Kind::Binary : withFunction ? Kind::NonBinaryBig : Kind::NonBinary;
    panel_->SetSliderImage(BrightnessSlider::Image(slider));
}

void KVLightTrackElement::CreatePanel() {
    panel_ = new KVLightElementPanel(this);
    // The filters bring mouse events on the panel and its parts to this element. The text boxes
    // get none, so clicking and marking text in them works as usual.
    panel_->installEventFilter(this);
    panel_->GradientPicture()->installEventFilter(this);
    panel_->FunctionLabel()->installEventFilter(this);
    for (Box box : {Box::BrightnessBox, Box::Brightness2Box, Box::TimeBox}) {
        panel_->Frame(box)->installEventFilter(this);
        QLineEdit* edit = panel_->TextBox(box);
        // Filled before the connection is made, so this text is not taken for typing.
        edit->setText(texts_[box]);
        GuardedConnect(edit, &QLineEdit::textChanged, this,
                       [this, box](const QString& text) { PanelTextEdited(box, text); });
    }
    for (int32_t i = 0; i < 2 * KVLightElementPanel::kBoxCount; ++i)
        panel_->Label(i)->installEventFilter(this);
    // The function text may have been set while there was no panel to show it.
    if (panel_->FunctionLabel()->text() != functionText_)
        panel_->FunctionLabel()->setText(functionText_);
    // Starts hidden; ApplyPanelLayout gives the panel its place and then shows it if the layout
    // wants it.
    panel_->hide();
    ApplyPanelLayout();
}

// --- display ----------------------------------------------------------------

void KVLightTrackElement::UpdateSelectionDisplay() {
    // selected_ is the state, selectionShown_ whether the outline is drawn. An element stays
    // selected, without an outline, while its track is not the selected one or while it is
    // narrower than the grip.
    const bool wanted = host_ != nullptr && host_->SelectionShown();
    const bool shown = selected_ && wanted && geometry_.width >= ElementLayout::kGripWidth;
    if (shown == selectionShown_)
        return;
    selectionShown_ = shown;
    update();
}

void KVLightTrackElement::UpdateFunctionDisplay() {
    const QString code = functionCode();
    const char* checked = nullptr;
    // An empty code leaves the label with its last text. A code other than the known two gets a
    // label of its own and no checked menu entry.
    QString label = functionText_;
    if (code.isEmpty()) {
        checked = "mnuPopupFunctionNormalBehavior";
    } else if (code == QLatin1String("P")) {
        checked = "mnuPopupFunctionProportional";
        label = QStringLiteral("PROPORTIONAL");
    } else if (code == QLatin1String("PT")) {
        checked = "mnuPopupFunctionProportionalFromTripPoint";
        label = QStringLiteral("PROP FROM TRIP");
    } else {
        label = QStringLiteral("UNKNOWN FUNCTION");
    }
    for (const char* name : {"mnuPopupFunctionNormalBehavior", "mnuPopupFunctionProportional",
                             "mnuPopupFunctionProportionalFromTripPoint"}) {
        QAction* action = Action(name);
        const bool on = checked != nullptr && qstrcmp(checked, name) == 0;
        // setChecked does not send triggered, so following the model here does not request a
        // function in turn.
        if (action->isChecked() != on)
            action->setChecked(on);
    }
    if (label != functionText_) {
        functionText_ = label;
        if (panel_)
            panel_->FunctionLabel()->setText(label);
    }
    Recolour();
}

void KVLightTrackElement::Recolour() {
    if (model_ == nullptr)
        return;
    const bool binary = Binary();
    // Read from the texts rather than from the model, so typing and sliding show before they are
    // committed.
    const int32_t b1 = SegmentColours::ReadBrightness(texts_[Box::BrightnessBox], binary);
    const int32_t b2 = SegmentColours::ReadBrightness(texts_[Box::Brightness2Box], binary);
    const QString code = functionCode();
    if (code.isEmpty()) {
        const QColor colour = ColorFromRgbValue(SegmentColours::ColourAt(0.0f, LightColor(), b1, b2, binary));
        // An unchanged plain colour needs no repaint. An image left over from a function must
        // still go, even if the colour is the same.
        if (colour == bodyColour_ && functionImage_.isNull())
            return;
        bodyColour_ = colour;
        functionImage_ = QImage();
    } else {
        functionImage_ = SegmentColours::FunctionBackground(
            code, LightColor(), b1, b2, binary, [this] { return AskTopTrack(); }, model_->Random());
    }
    update();
}

void KVLightTrackElement::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (functionImage_.isNull())
        painter.fillRect(rect(), bodyColour_);
    else
        painter.drawImage(rect(), functionImage_);
    if (selectionShown_ && layout_.selectionWidth > 0) {
        const int width = Twips::ToPixels(layout_.selectionWidth);
        painter.setPen(QPen(kSelectionColour, kSelectionPen, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 pixels wide and centred on the line, so the rectangle is set in by 1. For a
        // width of 40 it runs from 1 to 39, and the stroke covers 0 to 40.
        painter.drawRect(QRectF(1, 1, width - kSelectionPen, height() - kSelectionPen));
    }
    // The panel is built once the element is first on the screen, after this paint.
    if (layout_.shown && !panel_ && !panelQueued_ && !initializing_) {
        // Keeps further paints from queueing a second timer. The conditions are tested again when
        // it fires, as the element may have been resized, detached or given its panel by then.
        panelQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            panelQueued_ = false;
            if (layout_.shown && !panel_ && model_ != nullptr)
                CreatePanel();
        });
    }
}

// --- menu and prompts -------------------------------------------------------

void KVLightTrackElement::BuildMenu() {
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("mnuPopup"));
    auto add = [](QMenu* menu, const char* name, const char* caption) {
        QAction* action = menu->addAction(QLatin1String(caption));
        action->setObjectName(QLatin1String(name));
        return action;
    };
    // The commands act on the editor's selection; Paste at this segment.
    auto command = [this](void (*run)(ISegmentCommands&, int32_t track, int32_t index)) {
        return [this, run] {
            ToCommands([&](ISegmentCommands& commands, int32_t track) { run(commands, track, index_); });
        };
    };

    GuardedConnect(add(popup_, "mnuPopupChangeBrightness", "Change &Brightness..."), &QAction::triggered,
                   this, [this] { PromptBrightness(); });
    GuardedConnect(add(popup_, "mnuPopupChangeTime", "Change Ti&me..."), &QAction::triggered, this,
                   [this] { PromptTime(); });
    popup_->addSeparator()->setObjectName(QStringLiteral("mnuPopupSeparator1"));
    functionMenu_ = popup_->addMenu(QStringLiteral("&Function"));
    functionMenu_->menuAction()->setObjectName(QStringLiteral("mnuPopupFunction"));
    QAction* normal = add(functionMenu_, "mnuPopupFunctionNormalBehavior", "&Normal Behavior");
    functionMenu_->addSeparator()->setObjectName(QStringLiteral("mnuPopupFunctionSeparator1"));
    QAction* proportional = add(functionMenu_, "mnuPopupFunctionProportional", "&Proportional");
    QAction* fromTrip =
        add(functionMenu_, "mnuPopupFunctionProportionalFromTripPoint", "P&roportional from Trip Point");
    for (QAction* entry : {normal, proportional, fromTrip})
        entry->setCheckable(true);
    GuardedConnect(normal, &QAction::triggered, this, [this] { RequestFunction(QString()); });
    GuardedConnect(proportional, &QAction::triggered, this, [this] { RequestFunction(QStringLiteral("P")); });
    GuardedConnect(fromTrip, &QAction::triggered, this, [this] { RequestFunction(QStringLiteral("PT")); });
    popup_->addSeparator()->setObjectName(QStringLiteral("mnuPopupSeparatorFunction"));
    GuardedConnect(add(popup_, "mnuPopupAddSegment", "&Add"), &QAction::triggered, this,
                   command([](ISegmentCommands& c, int32_t, int32_t) { c.AddSegment(true); }));
    GuardedConnect(add(popup_, "mnuPopupInsertSegment", "&Insert"), &QAction::triggered, this,
                   command([](ISegmentCommands& c, int32_t, int32_t) { c.AddSegment(false); }));
    GuardedConnect(add(popup_, "mnuPopupDeleteSegment", "&Delete"), &QAction::triggered, this,
                   command([](ISegmentCommands& c, int32_t, int32_t) { c.DeleteSelectedSegments(); }));
    popup_->addSeparator()->setObjectName(QStringLiteral("mnuPopupSeparator2"));
    GuardedConnect(add(popup_, "mnuPopupCut", "Cu&t"), &QAction::triggered, this,
                   command([](ISegmentCommands& c, int32_t, int32_t) { c.CutSelectedSegments(); }));
    GuardedConnect(add(popup_, "mnuPopupCopy", "&Copy"), &QAction::triggered, this,
                   command([](ISegmentCommands& c, int32_t, int32_t) { c.CopySelectedSegments(); }));
    GuardedConnect(add(popup_, "mnuPopupPaste", "&Paste"), &QAction::triggered, this,
                   command([](ISegmentCommands& c, int32_t track, int32_t index) { c.Paste(track, index); }));
}

// The order matters: the host first settles focus and selection, then typed values are committed,
// and the paste state is asked last, just before the menu shows. For a binary track the function
// entry and its separator disappear together.
void KVLightTrackElement::PreparePopup() {
    ToHost([this](Host& host) { host.MenuOpening(*this); });
    Commit();
    Action("mnuPopupPaste")->setEnabled(PasteAllowed());
    const bool function = !Binary();
    functionMenu_->menuAction()->setVisible(function);
    Action("mnuPopupSeparatorFunction")->setVisible(function);
}

void KVLightTrackElement::RequestFunction(const QString& code) {
    if (code != functionCode())
        ToEditor([&](ISegmentEditor& editor, int32_t track) { editor.RecordFunction(track, index_, code); });
}

void KVLightTrackElement::PromptBrightness() {
    const UseScope use(useDepth_); // the prompt runs its own event loop
    const std::optional<QString> entry =
        ui_.InputBox(QStringLiteral("What percent brightness should this segment be?"),
                     QStringLiteral("Change Brightness"), texts_[Box::BrightnessBox]);
    // Cancelling or leaving the text as it was does nothing. Any other entry goes the way of typed
    // text, so CommitBrightness normalises it.
    if (!entry || *entry == texts_[Box::BrightnessBox])
        return;
    SetText(Box::BrightnessBox, *entry);
    CommitBrightness(Box::BrightnessBox);
}

void KVLightTrackElement::PromptTime() {
    const UseScope use(useDepth_);
    // The prompt only names the limits; the entry itself passes through CommitTime like a typed
    // one.
    const QString prompt = QStringLiteral("How many seconds should this segment take? (minimum ") +
                           LightSegment::FormatTime(LightSegment::kMinTime) + QStringLiteral(", maximum ") +
                           LightSegment::FormatTime(LightSegment::kMaxTime) + QStringLiteral(")");
    const std::optional<QString> entry =
        ui_.InputBox(prompt, QStringLiteral("Change Time"), texts_[Box::TimeBox]);
    if (!entry || *entry == texts_[Box::TimeBox])
        return;
    SetText(Box::TimeBox, *entry);
    CommitTime();
}

// --- mouse ------------------------------------------------------------------

void KVLightTrackElement::SelectionStep() {
    // Shift is tested first, so Shift together with Ctrl selects a range. Ctrl switches this
    // element alone and leaves the others as they are.
    if (KVKeyboard::IsShiftDown())
        ToHost([this](Host& host) { host.SelectRange(*this); });
    else if (KVKeyboard::IsCtrlDown())
        SetSelected(!selected_);
    else
        ToHost([this](Host& host) { host.SelectOnly(*this); });
}

// Sees to it that one press makes one selection step. If the click gave the focus, the step is
// already made; if the element had the focus, it is made here; otherwise setFocus leads to
// FocusEntered, which makes it.
void KVLightTrackElement::PressStep() {
    if (pressGaveFocus_) {
        pressGaveFocus_ = false;
        return;
    }
    if (hasFocus_)
        SelectionStep();
    else
        setFocus(Qt::MouseFocusReason); // the focus entry makes the step
}

// pos is in the element's own twips, and step is false when the caller has made the press step
// already. While the grip is hidden the whole surface stands in for it, so the position is passed
// on relative to the grip's left edge, as mouseMoveEvent does for the moves.
void KVLightTrackElement::SurfacePress(const QPointF& pos, Qt::MouseButton button, bool step) {
    if (step)
        PressStep();
    if (!layout_.gripVisible)
        GripPress(pos - QPointF(layout_.gripLeft, 0), button, false);
    // No menu opens in the middle of a drag with the left button.
    if (button == Qt::RightButton && !resizing_)
        OpenPopup(QCursor::pos());
}

void KVLightTrackElement::GripPress(const QPointF& pos, Qt::MouseButton button, bool step) {
    if (step)
        PressStep();
    if (button != Qt::LeftButton)
        return;
    resizing_ = true;
    // A drag starts from the present width and remembers where the grip was taken, so that
    // grabbing it off its edge does not make the width jump.
    dragWidth_ = static_cast<float>(geometry_.width);
    grabX_ = static_cast<float>(pos.x());
}

void KVLightTrackElement::GripMove(const QPointF& pos) {
    if (!resizing_)
        return;
    // The width cannot fall below zero. At 300 twips per second, a width of 450 sends 1.5 seconds
    // to QuantizeTime. The division needs a time scale above zero.
    dragWidth_ = std::max(0.0f, dragWidth_ + static_cast<float>(pos.x()) - grabX_);
    const double t = LightSegment::QuantizeTime(dragWidth_ / timeScale_);
    const QString text = LightSegment::FormatTime(t);
    // A move that still gives the same formatted time ends here, before any layout.
    if (text == texts_[Box::TimeBox])
        return;
    SetText(Box::TimeBox, text);
    SetWidthForTime(t);
    // If the quantised time leaves the element wider than the drag asked for, the drag goes on
    // from the real width.
    if (static_cast<float>(geometry_.width) > dragWidth_)
        dragWidth_ = static_cast<float>(geometry_.width);
    // Lets the track move the neighbours during the drag, although the model keeps the old time
    // until the release.
    ToHost([](Host& host) { host.ElementResized(); });
}

void KVLightTrackElement::GripRelease(Qt::MouseButton button) {
    if (button != Qt::LeftButton || !resizing_)
        return;
    resizing_ = false;
    // The whole drag is recorded as one edit, and a drag that ends at the model's time records
    // none.
    if (KVLib::SafeCDbl(texts_[Box::TimeBox]) != time())
        CommitTime();
}

void KVLightTrackElement::SliderPress(const QPointF& pos, Qt::MouseButton button) {
    PressStep();
    if (button == Qt::LeftButton) {
        sliding_ = true;
        // Sliding changes only the text, and with it the colour; eventFilter commits it when the
        // button is released.
        SlideTo(pos.y());
    } else if (button == Qt::RightButton) {
        SurfacePress(pos, button, false);
    }
}

void KVLightTrackElement::SlideTo(double y) {
    // panel_ exists here, since slides come only from events of its gradient picture. If the
    // position gives no level, the text stays.
    const std::optional<int32_t> level = BrightnessSlider::LevelAt(y, panel_->SliderInnerHeight(), Binary());
    if (level)
        SetText(Box::BrightnessBox, QString::number(*level));
}

void KVLightTrackElement::mousePressEvent(QMouseEvent* event) {
    const UseScope use(useDepth_);
    KVDebug::RunHandler([&] { SurfacePress(InTwips(event->position()), event->button(), true); });
}

void KVLightTrackElement::mouseMoveEvent(QMouseEvent* event) {
    const UseScope use(useDepth_);
    KVDebug::RunHandler([&] { GripMove(InTwips(event->position()) - QPointF(layout_.gripLeft, 0)); });
}

void KVLightTrackElement::mouseReleaseEvent(QMouseEvent* event) {
    const UseScope use(useDepth_);
    KVDebug::RunHandler([&] { GripRelease(event->button()); });
}

void KVLightTrackElement::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The enabled state is an input of the layout, so a change of it lays the element out again.
    if (event->type() == QEvent::EnabledChange && model_ != nullptr)
        KVDebug::RunHandler([&] { LayoutElement(); });
}

bool KVLightTrackElement::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A quick second press arrives as a double click and has to count as a press as well.
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    if (!press && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    if (model_ == nullptr)
        return true;
    const UseScope use(useDepth_);
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* widget = static_cast<QWidget*>(watched);
    const Qt::MouseButton button = mouse->button();
    QPointF pos = InTwips(mouse->position());
    KVDebug::RunHandler([&] {
        if (widget == dragArea_) {
            if (press)
                GripPress(pos, button, true);
            else if (type == QEvent::MouseMove)
                GripMove(pos);
            else
                GripRelease(button);
        } else if (panel_ && widget == panel_->GradientPicture()) {
            // The slider is measured from inside the picture's border, not from the widget's edge.
            pos -= InTwips(panel_->GradientPicture()->contentsRect().topLeft());
            if (press) {
                SliderPress(pos, button);
            } else if (type == QEvent::MouseMove) {
                if (sliding_)
                    SlideTo(pos.y());
            } else if (button == Qt::LeftButton && sliding_) {
                // Cleared before the commit, whose handlers may run other code. The slide thus
                // becomes at most one edit.
                sliding_ = false;
                CommitBrightness(Box::BrightnessBox);
            }
        } else if (panel_ && widget == panel_->FunctionLabel()) {
            if (press) {
                // The same preparation as for the full menu, though only the function entries open
                // here.
                PreparePopup();
                functionMenu_->popup(QCursor::pos());
            }
        } else if (press) {
            const QPointF here = InTwips(widget->mapTo(this, mouse->position().toPoint()));
            // A direct child of the panel, other than the function picture, acts like the
            // element's own surface. On the remaining widgets a left press only makes the
            // selection step, and a right press opens the menu too.
            const bool frame = widget->parentWidget() == panel_ && widget != panel_->FunctionPicture();
            if (frame) {
                SurfacePress(here, button, true);
            } else {
                PressStep();
                if (button == Qt::RightButton)
                    SurfacePress(here, button, false);
            }
        }
    });
    // The event is used up here. Passed on, a press could travel up to the element's own
    // mousePressEvent and make a second selection step.
    return true;
}

} // namespace app
