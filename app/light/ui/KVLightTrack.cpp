/*
 * Keeps a row of segment elements in step with a light track model and lays them out from left to
 * right. The model's signals drive the view: an insertion or removal first changes elements_, then
 * renumbers the elements behind it, and only then makes, drops or arranges them, since an element
 * reads its segment by its index. During a hold, new entries stay null, and pending_ and
 * layoutStale_ remember what is owed; the end of the hold settles both. Focus moves become commits
 * for the element left and a selection step for the element entered. Segment indices are 1-based,
 * except as positions in elements_ and in Renumber.
 */
#include "app/light/ui/KVLightTrack.h"

#include "app/core/base/debug/GuardedConnect.h"
#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/values/Rounding.h"
#include "app/light/LightTrack.h"
#include "app/light/ui/ISegmentCommands.h"
#include "app/ui/SystemColors.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace app {

namespace {

const uint32_t kSelectedBackground = 0x000080;
const uint32_t kBackground = 0x000040;

} // namespace

KVLightTrack::KVLightTrack(IUi& ui, QWidget* parent) : QWidget(parent), ui_(ui) {
    setFocusPolicy(Qt::ClickFocus);
    // paintEvent fills the whole rectangle, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The signal is application-wide: a track also hears the focus moves of other widgets, and
    // ElementOf picks out those that concern it.
    GuardedConnect(qApp, &QApplication::focusChanged, this,
                   [this](QWidget* old, QWidget* now) { FocusMoved(old, now); });

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("mnuPopup"));
    QAction* add = popup_->addAction(QStringLiteral("&Add"));
    add->setObjectName(QStringLiteral("mnuPopupAdd"));
    popup_->addSeparator()->setObjectName(QStringLiteral("mnuPopupSep1"));
    QAction* paste = popup_->addAction(QStringLiteral("&Paste"));
    paste->setObjectName(QStringLiteral("mnuPopupPaste"));
    // commands_ and number_ are read when an entry is chosen, so SetEditing may come after
    // construction and may be called again.
    GuardedConnect(add, &QAction::triggered, this, [this] {
        if (commands_ != nullptr)
            commands_->AddSegment(true);
    });
    // The track's own menu pastes at its end.
    GuardedConnect(paste, &QAction::triggered, this, [this] {
        if (commands_ != nullptr)
            commands_->Paste(number_, GetTrackCount() + 1);
    });
    SetSelected(false);
}

void KVLightTrack::SetEditing(int32_t number, ISegmentEditor* editor, ISegmentCommands* commands) {
    number_ = number;
    editor_ = editor;
    commands_ = commands;
}

KVLightTrack::~KVLightTrack() = default;

void KVLightTrack::SetModel(LightTrack* model) {
    if (model == model_)
        return;
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    // The list is already empty when Clear arranges, so neither the old model nor the new one is
    // read for times.
    Clear();
    model_ = model;
    if (model == nullptr)
        return;
    connect(model, &LightTrack::SegmentInserted, this, &KVLightTrack::SegmentInserted);
    connect(model, &LightTrack::SegmentRemoved, this, &KVLightTrack::SegmentRemoved);
    connect(model, &LightTrack::SegmentChanged, this, [this](int32_t index, LightTrack::Field field) {
        // A made element sets its own width and then asks for a layout through ElementResized; an
        // unmade one cannot, so a new time asks for it here.
        if (KVLightTrackElement* element = elements_[static_cast<size_t>(index) - 1])
            element->ModelChanged(field);
        else if (field == LightTrack::Field::Time) // an unmade element's width
            ArrangeSoon();
    });
    connect(model, &LightTrack::BinaryChanged, this, [this] {
        for (KVLightTrackElement* element : elements_)
            if (element != nullptr)
                element->ModelBinaryChanged();
    });
    connect(model, &LightTrack::LightColorChanged, this, [this] {
        for (KVLightTrackElement* element : elements_)
            if (element != nullptr)
                element->ModelLightColorChanged();
    });
    connect(model, &QObject::destroyed, this, [this] { Clear(); });
    // One layout for the whole track rather than one per segment.
    elements_.assign(static_cast<size_t>(model->GetTrackCount()), nullptr);
    // Counting the null entries as pending lets BuildPending make the elements and arrange once,
    // even while a hold is on.
    pending_ = true;
    BuildPending();
}

// Empties elements_ before dropping anything: the focus change in Drop comes back through
// FocusMoved, which then finds no entry for the old element and commits nothing. Arranging the
// empty list brings the totals to zero.
void KVLightTrack::Clear() {
    std::vector<KVLightTrackElement*> elements;
    elements.swap(elements_);
    pending_ = false;
    for (KVLightTrackElement* element : elements)
        if (element != nullptr)
            Drop(element);
    Arrange();
}

// selected_ is written first because the elements read it through SelectionShown while their
// selection is rewritten. The last signal is needed for a track that is being deselected, as
// SelectionWritten stays silent then.
void KVLightTrack::SetSelected(bool selected) {
    selected_ = selected;
    update();
    SetSelectedIndex(SelectedIndex());
    emit SelectionChanged();
}

bool KVLightTrack::Binary() const {
    return model_ && model_->Binary();
}

uint32_t KVLightTrack::LightColor() const {
    return model_ ? model_->LightColor() : 0xFFFFFF;
}

// The elements change their widths here without telling the track, so one Arrange at the end is
// enough. The stored scale also gives the width of segments without an element.
void KVLightTrack::SetTimeScale(float timeScale) {
    timeScale_ = timeScale;
    for (KVLightTrackElement* element : elements_)
        if (element != nullptr)
            element->SetTimeScale(timeScale);
    Arrange();
}

int32_t KVLightTrack::BlockCount() const {
    return model_ ? model_->BlockCount() : 1;
}

// A segment without an element is not selected.
int32_t KVLightTrack::SelectedIndex() const {
    for (size_t i = 0; i < elements_.size(); ++i)
        if (elements_[i] != nullptr && elements_[i]->Selected())
            return static_cast<int32_t>(i) + 1;
    return 0;
}

// An index outside 1..GetTrackCount, such as 0, deselects all elements. A segment without an
// element gets one first, since the loop passes over null entries.
void KVLightTrack::SetSelectedIndex(int32_t index) {
    if (index >= 1 && index <= GetTrackCount() && elements_[static_cast<size_t>(index) - 1] == nullptr)
        BuildPending();
    for (size_t i = 0; i < elements_.size(); ++i)
        if (elements_[i] != nullptr)
            elements_[i]->SetSelected(static_cast<int32_t>(i) + 1 == index);
}

int32_t KVLightTrack::SelectedIndexCount() const {
    return static_cast<int32_t>(std::count_if(elements_.begin(), elements_.end(),
                                              [](auto* e) { return e != nullptr && e->Selected(); }));
}

int32_t KVLightTrack::SelectedIndices(int32_t n) const {
    KVDebug::Assert(n >= 1 && n <= SelectedIndexCount());
    int32_t seen = 0;
    // seen rises only on selected elements, as the tests before it cut the condition short. With 2
    // and 5 selected and n = 2, element 2 makes seen 1 and element 5 is returned.
    for (size_t i = 0; i < elements_.size(); ++i)
        if (elements_[i] != nullptr && elements_[i]->Selected() && ++seen == n)
            return static_cast<int32_t>(i) + 1;
    return 0;
}

// The loops use the entries without a null test, so missing elements are made first. With 2 and 3
// selected, last stops at 3; then k = 5 selects 2..5, k = 1 selects 1..3 and k = 2 keeps 2..3.
void KVLightTrack::SelectRangeTo(int32_t k) {
    BuildPending();
    const int32_t count = GetTrackCount();
    int32_t first = SelectedIndex();
    if (first == 0) {
        SetSelectedIndex(k);
        return;
    }
    int32_t last = first;
    // last is 1-based, so used as a position it names the element after it.
    while (last < count && elements_[static_cast<size_t>(last)]->Selected())
        ++last;
    if (k < first)
        first = k;
    if (k > first)
        last = k;
    for (int32_t i = 1; i <= count; ++i)
        elements_[static_cast<size_t>(i) - 1]->SetSelected(first <= i && i <= last);
}

void KVLightTrack::HoldLayout(bool hold) {
    layoutHeld_ = hold;
    if (hold)
        return;
    // BuildPending arranges by itself when it makes elements, which clears layoutStale_. The
    // second call serves a hold in which segments only changed their time or were removed.
    BuildPending();
    ArrangeIfStale();
}

void KVLightTrack::ArrangeIfStale() {
    if (layoutStale_)
        Arrange();
}

void KVLightTrack::ArrangeSoon() {
    if (layoutHeld_)
        layoutStale_ = true;
    else
        Arrange();
}

// Needs one model segment per entry, in the same order, because times are read by position. Widths
// come from the elements, which are ahead of the model during a grip drag, while timeLimit_ adds
// up the model's times. Widths of 300, 500 and 200 give a total of 1000; the second loop goes back
// from there to lefts of 800, 300 and 0.
void KVLightTrack::Arrange() {
    layoutStale_ = false;
    // A segment without an element takes the width its element will have.
    std::vector<int32_t> widths(elements_.size());
    int32_t total = 0;
    float time = 0;
    for (size_t i = 0; i < elements_.size(); ++i) {
        const double seconds = model_->GetTrack(static_cast<int32_t>(i) + 1).time();
        widths[i] = elements_[i] != nullptr ? elements_[i]->Geometry().width
                                            : KVLightTrackElement::WidthFor(timeScale_, seconds);
        total = static_cast<int32_t>(Rounding::Round(static_cast<double>(total) + widths[i]));
        time += static_cast<float>(seconds);
    }
    const bool enabled = isEnabled();
    int32_t left = total;
    for (size_t i = elements_.size(); i-- > 0;) {
        left -= widths[i];
        KVLightTrackElement* element = elements_[i];
        if (element == nullptr)
            continue;
        if (element->isEnabled() != enabled)
            element->setEnabled(enabled);
        element->Place(left, geometry_.height);
    }
    timeLimit_ = time;
    // Sent last, when the elements and both totals are in place, so a handler can measure the
    // track at once.
    if (total != contentWidth_) {
        contentWidth_ = total;
        emit ContentWidthChanged();
    }
}

KVLightTrackElement* KVLightTrack::GetTrack(int32_t index) {
    KVDebug::Assert(index >= 1 && index <= GetTrackCount());
    // The result for a valid index is therefore not null, but even a measurement taken during a
    // hold makes the missing elements.
    BuildPending();
    return elements_[static_cast<size_t>(index) - 1];
}

int32_t KVLightTrack::GetTrackLeft(int32_t index) {
    return GetTrack(index)->Geometry().left;
}

int32_t KVLightTrack::GetTrackWidth(int32_t index) {
    return GetTrack(index)->Geometry().width;
}

void KVLightTrack::Commit() {
    // A handler may remove elements while they commit; work on a copy. An
    // element not made yet has nothing typed.
    std::vector<QPointer<KVLightTrackElement>> elements;
    for (KVLightTrackElement* element : elements_)
        if (element != nullptr)
            elements.emplace_back(element);
    // The pointer is null for an element deleted on the way. One that Drop left for later deletion
    // is detached, and its Commit stops by itself.
    for (const auto& element : elements)
        if (element)
            element->Commit();
}

void KVLightTrack::FocusOn(int32_t index) {
    GetTrack(index)->TakeFocus();
}

void KVLightTrack::Place(const TwipsRect& geometry) {
    if (geometry == geometry_)
        return;
    const bool resized = geometry.height != geometry_.height;
    geometry_ = geometry;
    const QRect pixels = geometry.ToPixels();
    if (this->geometry() != pixels)
        setGeometry(pixels);
    // Only a new height concerns the elements; their lefts are relative to the track and stay as
    // Arrange set them.
    if (resized)
        for (KVLightTrackElement* element : elements_)
            if (element != nullptr)
                element->Place(element->Geometry().left, geometry.height);
}

void KVLightTrack::OpenPopup(const QPoint& globalPos) {
    emit FocusRequested();
    Commit();
    const bool paste = commands_ != nullptr && commands_->CanPaste();
    popup_->findChild<QAction*>(QStringLiteral("mnuPopupPaste"))->setEnabled(paste);
    // popup returns at once, so the chosen entry runs later from the event loop.
    popup_->popup(globalPos);
}

// --- elements ---------------------------------------------------------------

KVLightTrackElement* KVLightTrack::CreateElement(int32_t index) {
    auto* element = new KVLightTrackElement(*model_, index, ui_, this);
    // The counter only grows, so a name does not come back within a track after removals.
    element->setObjectName(QStringLiteral("TrackElement") + QString::number(++elementCounter_));
    elements_[static_cast<size_t>(index) - 1] = element;
    element->SetHost(this);
    element->Initialize(timeScale_);
    return element;
}

void KVLightTrack::BuildPending() {
    if (!pending_)
        return;
    // Cleared first, so that a call coming back in while elements are being shown does not start a
    // second build.
    pending_ = false;
    // Each element is shown as it is made: the layout request its showing
    // posts to the track then stays near the front of the posted events,
    // where Qt's compression finds it at once for the next element.
    for (size_t i = 0; i < elements_.size(); ++i) {
        if (elements_[i] != nullptr)
            continue;
        KVLightTrackElement* element = CreateElement(static_cast<int32_t>(i) + 1);
        element->show();
        element->InitializeComplete();
    }
    Arrange();
}

// from is a position in elements_. After an insertion at index 3 it is 3, the entry behind the new
// one; after a removal at index 3 it is 2, the entry that moved up.
void KVLightTrack::Renumber(size_t from) {
    for (size_t i = from; i < elements_.size(); ++i)
        if (elements_[i] != nullptr)
            elements_[i]->SetIndex(static_cast<int32_t>(i) + 1);
}

// The caller has taken the element out of elements_ already. Otherwise the focus change below
// would make FocusMoved commit its texts under an index that now belongs to another segment.
void KVLightTrack::Drop(KVLightTrackElement* element) {
    // The focus goes to the track rather than to a neighbour, whose focus
    // entry would change the selection.
    QWidget* focus = QApplication::focusWidget();
    const bool focused = element->HasFocusWithin() || focus == element || element->isAncestorOf(focus);
    if (focused)
        setFocus(Qt::OtherFocusReason);
    element->Detach();
    // The element whose menu or box asked for its removal is still running:
    // it is deleted once its handlers have returned. Any other goes now, so
    // a long run of removals holds no memory.
    if (focused || element->InUse()) {
        element->hide();
        element->deleteLater();
    } else {
        delete element;
    }
}

void KVLightTrack::SegmentInserted(int32_t index) {
    KVDebug::RunHandler([&] {
        elements_.insert(elements_.begin() + (index - 1), nullptr);
        Renumber(static_cast<size_t>(index));
        if (layoutHeld_) {
            pending_ = true;
            layoutStale_ = true;
            return;
        }
        // The element is placed before it is shown, so it does not first appear at the left edge.
        KVLightTrackElement* element = CreateElement(index);
        Arrange();
        element->show();
        element->InitializeComplete();
    });
}

void KVLightTrack::SegmentRemoved(int32_t index) {
    KVDebug::RunHandler([&] {
        // Looked up before the erase, while count and indices still include the removed segment.
        // If the last segment was the only selected one, its left neighbour takes the selection:
        // removing 4 of 4 selects 3. Removing a track's only segment leads to index 0, which
        // selects none.
        KVLightTrackElement* element = elements_[static_cast<size_t>(index) - 1];
        // Only the last element, selected, needs the search for the first selected one.
        const bool selectBefore =
            element != nullptr && index == GetTrackCount() && element->Selected() && index == SelectedIndex();
        // The list follows the model before anything reads it again.
        elements_.erase(elements_.begin() + (index - 1));
        Renumber(static_cast<size_t>(index) - 1);
        if (element != nullptr)
            Drop(element);
        if (selectBefore)
            SetSelectedIndex(index - 1);
        ArrangeSoon();
    });
}

// Gives 0 for an element no longer in the list, which is how the callers pass over one that was
// dropped.
int32_t KVLightTrack::IndexOf(QObject* sender) const {
    const auto it = std::find(elements_.begin(), elements_.end(), sender);
    return it == elements_.end() ? 0 : static_cast<int32_t>(it - elements_.begin()) + 1;
}

// Climbs from the widget to the direct child of this track. A child that is no element casts to
// null, and null comes out on either branch, even when it matches an unmade entry.
KVLightTrackElement* KVLightTrack::ElementOf(QWidget* widget) const {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        if (widget->parentWidget() == this) {
            auto* element = qobject_cast<KVLightTrackElement*>(widget);
            return IndexOf(element) != 0 ? element : nullptr;
        }
    }
    return nullptr;
}

void KVLightTrack::FocusMoved(QWidget* old, QWidget* now) {
    // Without a new focus widget the window lost the focus: no control was left.
    if (now == nullptr)
        return;
    KVLightTrackElement* from = ElementOf(old);
    // The commit of the element left may remove the one entered.
    const QPointer<KVLightTrackElement> to = ElementOf(now);
    // Leaving an element commits all its boxes; moving from one of its text boxes to another part
    // of it commits only that box.
    if (from != nullptr && from != to)
        from->FocusLeft();
    else if (from != nullptr && qobject_cast<QLineEdit*>(old) != nullptr)
        from->FocusLeftBox(old);
    // The commit may have deleted the entered element, which makes the pointer null, or dropped it
    // for later deletion, which leaves it without an index.
    if (to && to != from && IndexOf(to) != 0)
        to->FocusEntered();
}

// --- what the elements ask ---------------------------------------------------

void KVLightTrack::SelectOnly(KVLightTrackElement& element) {
    if (const int32_t index = IndexOf(&element); index != 0)
        SetSelectedIndex(index);
}

void KVLightTrack::SelectRange(KVLightTrackElement& element) {
    if (const int32_t index = IndexOf(&element); index != 0)
        SelectRangeTo(index);
}

void KVLightTrack::SelectionWritten() {
    if (selected_)
        emit SelectionChanged();
}

void KVLightTrack::MenuOpening(KVLightTrackElement& element) {
    const int32_t index = IndexOf(&element);
    KVDebug::Assert(index != 0);
    emit FocusRequested();
    // A selection of two or more is left alone at this step, so the menu's commands can act on it.
    // FocusOn narrows it to this element only if it brings the focus in from outside.
    if (SelectedIndexCount() < 2)
        SetSelectedIndex(index);
    FocusOn(index);
}

// --- events -----------------------------------------------------------------

void KVLightTrack::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ColorFromRgbValue(selected_ ? kSelectedBackground : kBackground));
}

void KVLightTrack::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton)
        KVDebug::RunHandler([&] { OpenPopup(event->globalPosition().toPoint()); });
}

void KVLightTrack::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Arrange brings the elements' enabled state into line with the track's.
    if (event->type() == QEvent::EnabledChange)
        KVDebug::RunHandler([this] { Arrange(); });
}

} // namespace app
