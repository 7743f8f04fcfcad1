/*
 * Stacks the tracks in a black container above a horizontal scroll bar, shows them at one common
 * time scale and scrolls by giving them a shared negative left edge. ArrangeTracks settles the
 * vertical places and the container size, UpdateScroll the horizontal places and the bar's range;
 * where both are needed, ArrangeTracks goes first. Track numbers count from 1, and a selected
 * index of 0 means none. Initialize must supply the history before zooming in or out, fitting or
 * focusing an element, as these freeze it while they work.
 */
#include "app/light/ui/KVLightScrollableTracks.h"

#include "app/core/base/debug/GuardedConnect.h"
#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/uiseam/Twips.h"
#include "app/core/base/values/NumberReader.h"
#include "app/core/documents/History.h"
#include "app/light/ui/KVLightTrack.h"
#include "app/light/ui/TrackStackGeometry.h"
#include "app/ui/TwipsRect.h"

#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <optional>

namespace app {

namespace Geometry = TrackStackGeometry;

namespace {

// Rounded element widths can keep the widest track a little over the pixel
// limit after a lowered time scale; a few further passes settle it, and the
// limit allows for what is left after these.
const int kMaxCapPasses = 16;
// Fitting repeats for the same reason, each pass starting from the content width the last one
// produced.
const int kMaxFitPasses = 8;

} // namespace

KVLightScrollableTracks::KVLightScrollableTracks(IUi& ui, QWidget* parent)
    : QWidget(parent), ui_(ui), container_(new QWidget(this)), scroll_(new QScrollBar(Qt::Horizontal, this)) {
    container_->setObjectName(QStringLiteral("KVLightContainer"));
    container_->setAutoFillBackground(true);
    QPalette black = container_->palette();
    black.setColor(QPalette::Window, Qt::black);
    container_->setPalette(black);
    scroll_->setObjectName(QStringLiteral("HScroll"));
    scroll_->setMinimum(0);
    scroll_->setMaximum(0);
    GuardedConnect(scroll_, &QScrollBar::valueChanged, this, [this] { UpdateScroll(); });
    // Listens to the whole application, because the focus lands on widgets deep inside a track and
    // not on this one.
    GuardedConnect(qApp, &QApplication::focusChanged, this,
                   [this](QWidget*, QWidget* now) { FocusMoved(now); });
    ArrangeTracks();
    // ZoomToDefault needs no history, so it can run before Initialize.
    ZoomToDefault();
}

KVLightScrollableTracks::~KVLightScrollableTracks() = default;

void KVLightScrollableTracks::Initialize(History* history) {
    KVDebug::Assert(history != nullptr);
    history_ = history;
    // Nothing is drawn while the history is frozen, so the tracks lay out once at its end.
    connect(history, &History::Freezing, this, [this] { HoldLayout(true); });
    GuardedConnect(history, &History::Unfreezing, this, [this] { HoldLayout(false); });
}

void KVLightScrollableTracks::SetEditing(ISegmentEditor* editor, ISegmentCommands* commands) {
    // Kept as well as passed on, so that tracks created later receive the same editor and
    // commands.
    editor_ = editor;
    commands_ = commands;
    for (int32_t index = 1; index <= TrackCount(); ++index)
        track(index)->SetEditing(index, editor, commands);
}

void KVLightScrollableTracks::HoldLayout(bool hold) {
    // Remembered so that a track created during a freeze starts with its layout held like the
    // others.
    layoutHeld_ = hold;
    for (KVLightTrack* t : tracks_)
        t->HoldLayout(hold);
}

void KVLightScrollableTracks::SetTrackCount(int32_t count) {
    const int32_t current = TrackCount();
    if (count == current || count < 0)
        return;
    // Removal goes from the end, so the remaining tracks keep their numbers. Losing the selected
    // track leaves none selected; no other track takes its place here.
    while (TrackCount() > count) {
        KVLightTrack* gone = tracks_.back();
        tracks_.pop_back();
        if (selectedIndex_ > TrackCount())
            selectedIndex_ = 0;
        // Its own handlers may be on the stack (a menu of one of its elements).
        gone->hide();
        gone->deleteLater();
    }
    // Going from 3 to 5 creates tracks 4 and 5. After a removal, current + 1 is already above
    // count and the loop does nothing.
    for (int32_t index = current + 1; index <= count; ++index)
        tracks_.push_back(CreateTrack(index));
    trackVisible_.resize(static_cast<size_t>(count), false);
    ArrangeTracks();
    UpdateScroll();
}

KVLightTrack* KVLightScrollableTracks::CreateTrack(int32_t index) {
    auto* t = new KVLightTrack(ui_, container_);
    t->setObjectName(QStringLiteral("KVLightTrack") + QString::number(index));
    // Hidden and disabled to match the false entry SetTrackCount adds to trackVisible_;
    // SetTrackVisible switches both on.
    t->hide();
    t->setEnabled(false);
    t->SetTimeScale(timeScale_);
    t->HoldLayout(layoutHeld_);
    t->SetEditing(index, editor_, commands_);
    GuardedConnect(t, &KVLightTrack::ContentWidthChanged, this, [this] {
        // While SetTimeScale runs, each track may report a new width; the single UpdateScroll at
        // its end serves them together.
        if (!zooming_)
            UpdateScroll();
    });
    connect(t, &KVLightTrack::FocusRequested, this, [t] { t->setFocus(Qt::OtherFocusReason); });
    connect(t, &KVLightTrack::SelectionChanged, this, &KVLightScrollableTracks::SelectionChanged);
    return t;
}

KVLightTrack* KVLightScrollableTracks::track(int32_t index) const {
    KVDebug::Assert(index >= 1 && index <= TrackCount());
    return tracks_[static_cast<size_t>(index) - 1];
}

bool KVLightScrollableTracks::TrackVisible(int32_t index) const {
    KVDebug::Assert(index >= 1 && index <= TrackCount());
    return trackVisible_[static_cast<size_t>(index) - 1];
}

void KVLightScrollableTracks::SetTrackVisible(int32_t index, bool visible) {
    if (TrackVisible(index) == visible)
        return;
    trackVisible_[static_cast<size_t>(index) - 1] = visible;
    KVLightTrack* t = track(index);
    t->setEnabled(visible);
    t->setVisible(visible);
    // The first track shown while nothing is selected becomes the selected one.
    if (selectedIndex_ == 0 && visible) {
        SetSelectedIndex(index);
    } else if (selectedIndex_ == index && !visible) {
        SetSelectedIndex(0);
        const int32_t count = TrackCount();
        for (int32_t k = 1; k <= count; ++k) {
            // Searches upward from the hidden track and wraps round. With four tracks and index 3
            // the order is 4, 1, 2, 3; the last is the track itself, already marked hidden. If
            // none is visible, the selection stays 0.
            const int32_t j = (index + k - 1) % count + 1;
            if (trackVisible_[static_cast<size_t>(j) - 1]) {
                SetSelectedIndex(j);
                break;
            }
        }
    }
    ArrangeTracks();
    UpdateScroll();
}

void KVLightScrollableTracks::SetSelectedIndex(int32_t index) {
    const int32_t current = selectedIndex_;
    if (index == current)
        return;
    if (current >= 1 && current <= TrackCount())
        track(current)->SetSelected(false);
    // Set before the new track is told, so a call coming back with the same index returns at once.
    selectedIndex_ = index;
    if (index >= 1 && index <= TrackCount())
        track(index)->SetSelected(true);
}

void KVLightScrollableTracks::SetTimeScale(float timeScale) {
    zooming_ = true;
    // Each pass applies a scale, measures the widest visible track and lowers the scale if that is
    // too wide. timeScale_ is set together with the tracks, so it names the scale they were given
    // even when the passes run out.
    for (int pass = 0; pass < kMaxCapPasses; ++pass) {
        timeScale_ = timeScale;
        for (KVLightTrack* t : tracks_)
            t->SetTimeScale(timeScale);
        const std::optional<float> capped = Geometry::CappedTimeScale(timeScale, MaxContentWidth());
        if (!capped || *capped == timeScale)
            break;
        timeScale = *capped;
    }
    zooming_ = false;
    UpdateScroll();
}

int32_t KVLightScrollableTracks::BlockCount() const {
    int32_t blocks = 0;
    for (KVLightTrack* t : tracks_)
        blocks += t->BlockCount();
    return blocks;
}

float KVLightScrollableTracks::ClampZoom(float value) {
    return Geometry::ClampZoom(value);
}

void KVLightScrollableTracks::ZoomIn() {
    KVDebug::Assert(history_ != nullptr);
    History::FreezeGuard freeze(*history_);
    // At the zoom limit the scale stays as it is, but the view still scrolls to the selection.
    SetTimeScale(ClampZoom(timeScale_ * 2));
    FocusOnSelection();
}

void KVLightScrollableTracks::ZoomOut() {
    KVDebug::Assert(history_ != nullptr);
    History::FreezeGuard freeze(*history_);
    SetTimeScale(ClampZoom(timeScale_ / 2));
    FocusOnSelection();
}

void KVLightScrollableTracks::ZoomToDefault() {
    if (timeScale_ != Geometry::kDefaultTimeScale)
        SetTimeScale(Geometry::kDefaultTimeScale);
}

void KVLightScrollableTracks::ZoomToFit() {
    KVDebug::Assert(history_ != nullptr);
    // Inside a freeze (an open's FileOpened) the tracks' layout is held, and
    // with it the content width: measure what the tracks hold now.
    for (KVLightTrack* t : tracks_)
        t->ArrangeIfStale();
    // Brings contentWidth_ and the scroll unit up to date, since the loop below starts from them.
    UpdateScroll();
    // Started at the first real change of scale, so a view that already fits causes no freeze.
    // Once started, it lasts until the function returns.
    std::optional<History::FreezeGuard> freeze;
    for (int pass = 0; pass < kMaxFitPasses && contentWidth_ > 0; ++pass) {
        const float fitted = Geometry::FitTimeScale(containerWidth_, timeScale_, contentWidth_);
        if (fitted == timeScale_)
            return;
        if (!freeze)
            freeze.emplace(*history_);
        SetTimeScale(fitted);
        // Another pass is worth it only while the content is still wider than the container;
        // content that ends a little narrower is accepted.
        if (!(containerWidth_ < contentWidth_))
            return;
    }
}

void KVLightScrollableTracks::FocusOn(int32_t trackIndex, int32_t elementIndex) {
    // 0 stands for no track or no element, which lets FocusOnSelection pass on an empty selection.
    if (trackIndex == 0 || elementIndex == 0)
        return;
    KVDebug::Assert(history_ != nullptr);
    History::FreezeGuard freeze(*history_);
    KVLightTrack* t = track(trackIndex);
    // The element's left edge and width are read below, and a held layout could still have old
    // ones.
    t->ArrangeIfStale();
    const int32_t value = Geometry::FocusScrollValue(
        scroll_->value(), scrollUnit_, containerWidth_, t->GetTrackLeft(elementIndex),
        t->GetTrackWidth(elementIndex), scroll_->minimum(), scroll_->maximum());
    // The bar's valueChanged signal runs UpdateScroll, so the tracks are moved before the focus
    // is.
    if (scroll_->value() != value)
        scroll_->setValue(value);
    history_->QuickUnfreeze();
    // Moving the focus through the track would make the focused element's
    // neighbour take a selection step; only a focus from outside goes there.
    QWidget* focus = QApplication::focusWidget();
    if (focus != t && !t->isAncestorOf(focus))
        t->setFocus(Qt::OtherFocusReason);
    t->FocusOn(elementIndex);
    // Pairs with QuickUnfreeze above; the guard still has its own freeze to end on return.
    history_->QuickFreeze();
}

void KVLightScrollableTracks::FocusOnSelection() {
    if (selectedIndex_ != 0)
        FocusOn(selectedIndex_, track(selectedIndex_)->SelectedIndex());
}

void KVLightScrollableTracks::ArrangeTracks() {
    const int32_t innerWidth = Twips::FromPixels(width());
    const int32_t innerHeight = Twips::FromPixels(height());
    const int32_t scrollTop = innerHeight - Geometry::kScrollBarHeight;
    const QRect scrollPixels = TwipsRect{0, scrollTop, innerWidth, Geometry::kScrollBarHeight}.ToPixels();
    if (scroll_->geometry() != scrollPixels)
        scroll_->setGeometry(scrollPixels);
    containerWidth_ = innerWidth;
    // A view lower than the scroll bar gives a negative scrollTop, hence the limit at 0.
    containerHeight_ = std::max(scrollTop, 0);
    const QRect containerPixels = TwipsRect{0, 0, containerWidth_, containerHeight_}.ToPixels();
    if (container_->geometry() != containerPixels)
        container_->setGeometry(containerPixels);
    if (TrackCount() < 1)
        return;
    const int32_t visibleCount =
        static_cast<int32_t>(std::count(trackVisible_.begin(), trackVisible_.end(), true));
    const int32_t rowHeight = Geometry::RowHeight(containerHeight_, visibleCount);
    int32_t top = 0;
    for (int32_t i = 1; i <= TrackCount(); ++i) {
        KVLightTrack* t = track(i);
        // Starts from the current place because left and width belong to UpdateScroll and must
        // survive this pass.
        TwipsRect place = t->Geometry();
        place.top = top;
        place.height = Geometry::TrackHeight(rowHeight);
        t->Place(place);
        const bool visible = trackVisible_[static_cast<size_t>(i) - 1];
        // isHidden tells the track's own state. isVisible would also be false while the window is
        // not shown yet.
        if (t->isHidden() == visible)
            t->setVisible(visible);
        // A hidden track takes no row: with rows of 1000 and the second of three tracks hidden,
        // the tops are 0, 1000 and 1000.
        if (visible)
            top += rowHeight;
    }
}

int32_t KVLightScrollableTracks::MaxContentWidth() const {
    int32_t widest = 0;
    for (size_t i = 0; i < tracks_.size(); ++i)
        if (trackVisible_.size() > i && trackVisible_[i])
            widest = std::max(widest, tracks_[i]->ContentWidth());
    return widest;
}

void KVLightScrollableTracks::UpdateScrollSteps() {
    const Geometry::ScrollSteps steps = Geometry::Steps(timeScale_, MaxContentWidth(), containerWidth_);
    // Twips per step of the bar's value. UpdateScroll needs it for both the maximum and the
    // offset, so it calls this first.
    scrollUnit_ = steps.unit;
    if (scroll_->singleStep() != steps.small)
        scroll_->setSingleStep(steps.small);
    if (scroll_->pageStep() != steps.large)
        scroll_->setPageStep(steps.large);
}

void KVLightScrollableTracks::UpdateScroll() {
    contentWidth_ = MaxContentWidth();
    int32_t overflow = contentWidth_ - containerWidth_;
    UpdateScrollSteps();
    int32_t trackWidth = contentWidth_;
    // When everything fits, the tracks are stretched to the container's width and the offset
    // becomes 0.
    if (overflow <= 0) {
        trackWidth = containerWidth_;
        overflow = 0;
    }
    const int32_t maximum = Geometry::ScrollMaximum(overflow, scrollUnit_);
    if (scroll_->maximum() != maximum)
        scroll_->setMaximum(maximum); // may move the value, which lays out again
    if (TrackCount() == 0)
        return;
    scrollOffset_ =
        std::min(NumberReader::RoundToInt32(scroll_->value() * static_cast<double>(scrollUnit_)), overflow);
    for (KVLightTrack* t : tracks_) {
        TwipsRect place = t->Geometry();
        place.left = -scrollOffset_;
        place.width = trackWidth;
        t->Place(place);
    }
}

void KVLightScrollableTracks::FocusMoved(QWidget* now) {
    // Climbs from the focused widget to the direct child of the container, which is the track.
    // Focus that is lost or goes elsewhere leaves the selection alone.
    for (QWidget* w = now; w != nullptr; w = w->parentWidget()) {
        if (w->parentWidget() != container_)
            continue;
        const auto it = std::find(tracks_.begin(), tracks_.end(), w);
        if (it != tracks_.end())
            SetSelectedIndex(static_cast<int32_t>(it - tracks_.begin()) + 1);
        return;
    }
}

void KVLightScrollableTracks::resizeEvent(QResizeEvent*) {
    KVDebug::RunHandler([this] {
        // This order matters: UpdateScroll compares the content with the container width that
        // ArrangeTracks has just set.
        ArrangeTracks();
        UpdateScroll();
    });
}

} // namespace app
