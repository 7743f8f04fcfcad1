/*
 * Lays out the editor page and keeps row widgets for the entries in view, plus one that holds the
 * focus. The document's Arranged signal leads to ArrangeEntries, which sets the scroll range and
 * makes, places and drops rows; scrolling and resizing end there too. EntryAdded leads to
 * ShowEntry, which scrolls the new row into view. An entry that cannot be shown yet, because the
 * history is frozen or a mouse button is down, waits in pendingShow_ until ArrangeNow runs.
 */
#include "app/editors/eeprom/ui/EEPROMEditorControl.h"

#include "app/core/base/debug/GuardedConnect.h"
#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/uiseam/IUi.h"
#include "app/core/base/uiseam/Twips.h"
#include "app/core/link/KVCommLink.h"
#include "app/editors/eeprom/EEPROMDeviceTransfer.h"
#include "app/editors/eeprom/EEPROMDocument.h"
#include "app/editors/eeprom/EEPROMEntry.h"
#include "app/editors/eeprom/ui/EEPROMEntryRow.h"
#include "app/ui/KVRedraw.h"
#include "app/ui/controls/BinHexTextBox.h"

#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace app {

namespace {

// The designed layout, in twips.
constexpr int32_t kMargin = 120;
constexpr int32_t kFrameLeft = 240;
constexpr int32_t kFrameTop = 600;
constexpr int32_t kButtonTop = 120;
constexpr int32_t kButtonWidth = 1455;
constexpr int32_t kButtonHeight = 375;
constexpr int32_t kButtonGap = 120;
constexpr int32_t kLabelTop = 840;
constexpr int32_t kLabelHeight = 240;
constexpr int32_t kEntriesTop = 1080;
constexpr int32_t kRowLeft = 120;
constexpr int32_t kRowGap = 60;
constexpr int32_t kEntriesTopGap = 120; // above the first row; as much again below the last

int Px(int32_t twips) {
    return Twips::ToPixels(twips);
}

} // namespace

EEPROMEditorControl::EEPROMEditorControl(KVCommLink& link, IUi& ui, QWidget* parent)
    : QWidget(parent), ui_(ui), document_(std::make_unique<EEPROMDocument>(ui, link.Api())),
      transfer_(std::make_unique<EEPROMDeviceTransfer>(*document_, link, ui)), tabs_(new QTabWidget(this)),
      mainFrame_(new QFrame(this)), newVariable_(new QPushButton(QStringLiteral("New Variable"), mainFrame_)),
      program_(new QPushButton(QStringLiteral("Program"), mainFrame_)),
      readSettings_(new QPushButton(QStringLiteral("Read Settings"), mainFrame_)),
      status_(new QLabel(mainFrame_)), entriesPicture_(new QWidget(mainFrame_)),
      entriesInner_(new QWidget(entriesPicture_)), vScroll_(new QScrollBar(Qt::Vertical, entriesPicture_)) {
    link.SetMaintainConnection(false);
    // The frame lies on the tab's page, drawn above it.
    tabs_->addTab(new QWidget(tabs_), QStringLiteral("Settings"));
    mainFrame_->raise();
    mainFrame_->setObjectName(QStringLiteral("MainFrame"));
    status_->setObjectName(QStringLiteral("ProgrammingLabel"));
    // Status text is shown literally, so characters that look like markup are not interpreted.
    status_->setTextFormat(Qt::PlainText);
    status_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    entriesPicture_->setObjectName(QStringLiteral("EntriesPicture"));
    entriesInner_->setObjectName(QStringLiteral("EntriesPictureInner"));
    vScroll_->setObjectName(QStringLiteral("VScroll"));
    // Lets eventFilter catch wheel events that reach the area around the rows.
    entriesPicture_->installEventFilter(this);
    // Must stay in the order of the columns array in resizeEvent, which pairs captions with
    // positions by index.
    for (const char* caption : {"Address", "Length", "Comments", "Value"}) {
        auto* label = new QLabel(QString::fromLatin1(caption), mainFrame_);
        columnLabels_.push_back(label);
    }
    // Measured on a temporary box, so that row positions can be calculated before any row exists.
    rowHeight_ = BinHexTextBox().height();
    ClearStatus();

    GuardedConnect(newVariable_, &QPushButton::clicked, this, [this] { document_->NewVariable(); });
    GuardedConnect(program_, &QPushButton::clicked, this, [this] {
        if (!RefusedForInvalidText())
            transfer_->Program();
    });
    GuardedConnect(readSettings_, &QPushButton::clicked, this, [this] { transfer_->ReadSettings(); });
    // Scrolling moves the inner widget and also has to make rows for the entries that come into
    // view.
    GuardedConnect(vScroll_, &QScrollBar::valueChanged, this, [this] { ArrangeEntries(); });
    connect(transfer_.get(), &EEPROMDeviceTransfer::StatusChanged, this, &EEPROMEditorControl::SetStatus);

    connect(document_.get(), &EEPROMDocument::Arranged, this, [this] {
        // A click that left a typed address re-sorts the rows while its
        // button is still down: the rows stay put until it is released, so
        // the click lands on the row the user aimed at.
        if (QGuiApplication::mouseButtons() != Qt::NoButton) {
            HoldArrangementUntilRelease();
            return;
        }
        ArrangeNow();
    });
    connect(document_.get(), &EEPROMDocument::EntryAdded, this, [this](int32_t, EEPROMEntry* entry) {
        // Parked first, then shown at once if the order is final. During a freeze each addition
        // replaces the one before, so the last one added is the one scrolled to.
        pendingShow_ = entry;
        if (!document_->ArrangePending() && !arrangementHeld_)
            ShowEntry(std::exchange(pendingShow_, nullptr));
    });
    connect(document_.get(), &EEPROMDocument::EntryRemoving, this, [this](int32_t, EEPROMEntry* entry) {
        // The pointer does not own the entry, so it must not outlast the entry's removal from the
        // list.
        if (pendingShow_ == entry)
            pendingShow_ = nullptr;
        auto row = rows_.find(entry);
        if (row != rows_.end())
            DropRow(row);
    });

    History& history = document_->history();
    connect(&history, &History::Changed, this, [this] { ClearStatus(); });
    connect(&history, &History::ResettingToDefaults, this, [this] { ClearStatus(); });
    connect(&history, &History::Freezing, this, [this] { KVRedraw::SuspendRedraw(this); });
    // The document connected its own Unfreezing handler earlier, in its constructor, so the rows
    // are already arranged when drawing resumes.
    connect(&history, &History::Unfreezing, this,
            [this](bool quick) { quick ? KVRedraw::ResumeRedraw(this) : KVRedraw::ResumeAndRedraw(this); });
}

EEPROMEditorControl::~EEPROMEditorControl() {
    // The filter sits on the application only while an arrangement is held.
    if (arrangementHeld_)
        qApp->removeEventFilter(this);
    // The rows go before the entries they show.
    for (auto& [entry, row] : rows_)
        delete row;
    rows_.clear();
}

void EEPROMEditorControl::ProcessPacket(const KVPacket& packet) {
    transfer_->ProcessPacket(packet);
}

History* EEPROMEditorControl::HistoryObject() {
    return &document_->history();
}

// One widget at most has the focus, so the first match is enough. The return also matters because
// a commit may re-sort the list and change rows_, which would invalidate this loop.
void EEPROMEditorControl::CommitPendingEntry() {
    for (const auto& [entry, row] : rows_) {
        if (row->HasFocusInside()) {
            row->CommitPendingEntry();
            return;
        }
    }
}

// Goes through the entries in list order and reports the first one with invalid text; true means
// that the user was told and the caller must stop.
bool EEPROMEditorControl::RefusedForInvalidText() {
    const int32_t n = document_->EntryCount();
    for (int32_t i = 1; i <= n; ++i) {
        // The entry holds its invalid text whether or not a row shows it.
        const EEPROMEntry& entry = document_->Entry(i);
        if (entry.InvalidValueText().isEmpty())
            continue;
        // For the text 999 in entry 2 of 5 with the comment Speed, the message reads: The value
        // "999" of entry 2/5 ("Speed") is not valid as Integer (U8).
        const QString name =
            entry.Comments().isEmpty() ? QString() : QStringLiteral(" (\"%1\")").arg(entry.Comments());
        ui_.MessageBox(QStringLiteral("The value \"%1\" of entry %2/%3%4 is not valid as %5.\r\n\r\nNothing "
                                      "was programmed.")
                           // One pass, so a typed "%1" stays as typed.
                           .arg(entry.InvalidValueText(), QString::number(i), QString::number(n), name,
                                entry.DataType()),
                       QString::fromLatin1(kErrorTitle), MessageIcon::Critical, MessageButtons::Ok);
        return true;
    }
    return false;
}

void EEPROMEditorControl::ArrangeNow() {
    ArrangeEntries();
    // The exchange empties pendingShow_ before the call, so an entry is scrolled to once and later
    // arrangements leave the scroll position alone.
    if (const EEPROMEntry* entry = std::exchange(pendingShow_, nullptr))
        ShowEntry(entry);
}

// Repeated calls during one press change nothing: a single release serves them all. The filter
// goes on the application because the release may be delivered to any widget.
void EEPROMEditorControl::HoldArrangementUntilRelease() {
    if (arrangementHeld_)
        return;
    arrangementHeld_ = true;
    qApp->installEventFilter(this);
}

bool EEPROMEditorControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == entriesPicture_ && event->type() == QEvent::Wheel) {
        // The wheel over the rows scrolls them, as it does over the scroll bar.
        // A bar at its end may pass the wheel back up to this picture: once is enough.
        if (vScroll_->isEnabled() && !forwardingWheel_) {
            const QScopedValueRollback<bool> forwarding(forwardingWheel_, true);
            const auto* wheel = static_cast<const QWheelEvent*>(event);
            // The position is converted to the bar's coordinates; the deltas and the other values
            // are passed on unchanged, so the scroll distance stays the same.
            QWheelEvent forwarded(vScroll_->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                                  wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                                  wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
            QCoreApplication::sendEvent(vScroll_, &forwarded);
        }
        // Consumed even when the bar is disabled or the event came back from it.
        return true;
    }
    // With two buttons down, releasing the first does not end the hold; the last release does.
    if (arrangementHeld_ && event->type() == QEvent::MouseButtonRelease &&
        QGuiApplication::mouseButtons() == Qt::NoButton) {
        // Cleared before the click runs, so an entry which that click adds can be shown without
        // waiting.
        arrangementHeld_ = false;
        qApp->removeEventFilter(this);
        // After the release has reached its button and its click has run.
        QTimer::singleShot(0, this, [this] { KVDebug::RunHandler([this] { ArrangeNow(); }); });
    }
    // The release is passed on, so the button under the mouse still gets its click.
    return QWidget::eventFilter(watched, event);
}

int32_t EEPROMEditorControl::EntryCount() const {
    return document_->EntryCount();
}

EEPROMEntry& EEPROMEditorControl::Entry(int32_t i) const {
    return document_->Entry(i);
}

EEPROMEntryRow* EEPROMEditorControl::EntryAsControl(int32_t i) const {
    return RowOf(&document_->Entry(i));
}

// Null is a normal answer: an entry out of view usually has no row.
EEPROMEntryRow* EEPROMEditorControl::RowOf(const EEPROMEntry* entry) const {
    auto row = rows_.find(entry);
    return row == rows_.end() ? nullptr : row->second;
}

void EEPROMEditorControl::SetStatus(const QString& text, bool isError) {
    status_->setText(text);
    QPalette palette = status_->palette();
    // Both colours are set explicitly, so a plain message after an error turns black again.
    palette.setColor(QPalette::WindowText, isError ? QColor(255, 0, 0) : QColor(0, 0, 0));
    status_->setPalette(palette);
    // The per-entry progress shows while the blocking loops run.
    status_->repaint();
}

// The row at display position k starts at k times this height inside entriesInner_; ArrangeEntries
// and ShowEntry both count on it.
int EEPROMEditorControl::RowPitch() const {
    return rowHeight_ + Px(kRowGap);
}

void EEPROMEditorControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    // The tab strip fills the control inside its margin; the frame lies on its page.
    tabs_->setGeometry(Px(kMargin), Px(kMargin), std::max(0, w - Px(2 * kMargin)),
                       std::max(0, h - Px(2 * kMargin)));
    // Sizes are held at zero or more here and below, since a small control would make the
    // differences negative.
    mainFrame_->setGeometry(Px(kFrameLeft), Px(kFrameTop), std::max(0, w - Px(2 * kFrameLeft)),
                            std::max(0, h - Px(kFrameTop + kFrameLeft)));
    const int frameWidth = mainFrame_->width();
    int left = Px(kMargin);
    for (QPushButton* button : {newVariable_, program_, readSettings_}) {
        button->setGeometry(left, Px(kButtonTop), Px(kButtonWidth), Px(kButtonHeight));
        left += Px(kButtonWidth + kButtonGap);
    }
    // After the loop, left is just past the last button, and the status takes the rest of the
    // line.
    status_->setGeometry(left, program_->y(), std::max(0, frameWidth - Px(kMargin) - left),
                         program_->height());
    // These offsets are relative to a row, so kRowLeft is added as it is when rows are placed;
    // that keeps captions and boxes aligned.
    const int32_t columns[] = {EEPROMEntryRow::kAddressLeft, EEPROMEntryRow::kLengthLeft,
                               EEPROMEntryRow::kCommentsLeft, EEPROMEntryRow::kValueLeft};
    for (size_t c = 0; c < columnLabels_.size(); ++c)
        columnLabels_[c]->setGeometry(Px(kRowLeft + columns[c]), Px(kLabelTop), Px(1800), Px(kLabelHeight));
    entriesPicture_->setGeometry(0, Px(kEntriesTop), frameWidth,
                                 std::max(0, mainFrame_->height() - Px(kEntriesTop)));
    // Comes last because it reads the size that entriesPicture_ has just been given.
    KVDebug::RunHandler([this] { ArrangeEntries(); });
}

void EEPROMEditorControl::ArrangeEntries() {
    // A nested call returns at once, so a second pass cannot change rows_ while this one is
    // working through it.
    if (arranging_)
        return;
    arranging_ = true;
    // Clears the flag on any way out, an exception included; left set, it would stop all later
    // arranging.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{arranging_};

    const int width = entriesPicture_->width();
    const int height = entriesPicture_->height();
    const int scrollWidth = vScroll_->sizeHint().width();
    vScroll_->setGeometry(std::max(0, width - scrollWidth), 0, scrollWidth, height);

    const auto& order = document_->DisplayOrder();
    const int n = static_cast<int>(order.size());
    const int pitch = RowPitch();
    // The last row has no gap after it: 3 rows of 20 pixels with gaps of 4 take 3 * 24 - 4 = 68.
    const int total = n > 0 ? n * pitch - Px(kRowGap) : 0;
    const int visible = height - Px(2 * kEntriesTopGap);
    const int innerWidth = std::max(0, width - scrollWidth);
    int offset = 0;
    {
        // Changing the range can move the value and would signal valueChanged; the new value is
        // read directly below instead.
        const QSignalBlocker blocker(vScroll_);
        if (visible >= total) {
            vScroll_->setEnabled(false);
            vScroll_->setRange(0, 0);
        } else {
            // The bar counts pixels, so its value is how far the list is scrolled.
            vScroll_->setEnabled(true);
            vScroll_->setRange(0, total - visible);
            vScroll_->setPageStep(std::max(1, visible));
            vScroll_->setSingleStep(pitch);
            // Read after setRange, which may have lowered it: a list scrolled to 500 whose range
            // shrinks to 300 is now at 300.
            offset = vScroll_->value();
        }
    }
    const int innerTop = Px(kEntriesTopGap) - offset;
    // Rows are children of this widget, so moving it scrolls them together.
    entriesInner_->setGeometry(0, innerTop, innerWidth, total);

    // Rows exist for the entries in view, and for one holding the focus.
    const int first = std::max(0, -innerTop / pitch);
    // With a pitch of 24, a height of 200 and innerTop at -92, first is 92 / 24 = 3 and last is
    // 292 / 24 = 12. With no entries last is -1 and the loops below do nothing.
    const int last = std::min(n - 1, (height - innerTop) / pitch);
    std::unordered_set<const EEPROMEntry*> inView;
    for (int k = first; k <= last; ++k)
        inView.insert(order[k].get());
    // Collected first, because DropRow erases from rows_ and would invalidate the iterator of the
    // loop over it.
    std::vector<const EEPROMEntry*> outOfView;
    for (const auto& [entry, row] : rows_) {
        if (inView.count(entry) == 0 && !row->HasFocusInside())
            outOfView.push_back(entry);
    }
    for (const EEPROMEntry* entry : outOfView)
        DropRow(rows_.find(entry));
    const int rowWidth = std::max(0, width - scrollWidth - Px(2 * kRowLeft));
    auto place = [&](int k, EEPROMEntryRow* row) {
        row->setGeometry(Px(kRowLeft), k * pitch, rowWidth, rowHeight_);
        row->show();
    };
    // Rows are made in the order they scroll into view, so the Tab order is linked anew: from Read
    // Settings through the boxes of each row from top to bottom, then to the scroll bar.
    QWidget* previous = readSettings_;
    for (int k = first; k <= last; ++k) {
        EEPROMEntryRow* row = RowOf(order[k].get());
        if (row == nullptr)
            row = MakeRow(k);
        place(k, row);
        for (QWidget* box :
             {static_cast<QWidget*>(row->RemoveButton()), static_cast<QWidget*>(row->txtAddress()),
              static_cast<QWidget*>(row->txtLength()), static_cast<QWidget*>(row->txtComments()),
              static_cast<QWidget*>(row->ctlContents()->txtData()),
              static_cast<QWidget*>(row->ctlContents()->cmbDataType())}) {
            setTabOrder(previous, box);
            previous = box;
        }
    }
    setTabOrder(previous, vScroll_);
    // By now each entry in view has a row, so a surplus means a focused row elsewhere. The walk
    // over the whole list is made only in that case.
    if (rows_.size() > inView.size()) {
        // A focused row out of view keeps its true place.
        for (int k = 0; k < n; ++k) {
            if (inView.count(order[k].get()) == 0)
                if (EEPROMEntryRow* row = RowOf(order[k].get()))
                    place(k, row);
        }
    }
}

// Makes the row and enters it in rows_, where RowOf finds it; the caller still has to place and
// show it.
EEPROMEntryRow* EEPROMEditorControl::MakeRow(int displayPosition) {
    const std::shared_ptr<EEPROMEntry>& entry = document_->DisplayOrder()[displayPosition];
    auto* row = new EEPROMEntryRow(entry, entriesInner_);
    rows_[entry.get()] = row;
    return row;
}

void EEPROMEditorControl::DropRow(std::unordered_map<const EEPROMEntry*, EEPROMEntryRow*>::iterator row) {
    // The row may be the one whose button removed its entry: it goes once its code has returned.
    EEPROMEntryRow* widget = row->second;
    // Taken out of the map at once, so that RowOf no longer finds a widget about to be deleted; it
    // is hidden because the deletion itself comes later.
    rows_.erase(row);
    widget->hide();
    widget->deleteLater();
}

void EEPROMEditorControl::ShowEntry(const EEPROMEntry* entry) {
    // Must come first: it extends the scroll range to the new entry, and setValue would otherwise
    // stop at the old end.
    ArrangeEntries();
    const auto& order = document_->DisplayOrder();
    auto found = std::find_if(order.begin(), order.end(), [&](const auto& e) { return e.get() == entry; });
    // A disabled bar means that the whole list fits, so there is nothing to scroll.
    if (found == order.end() || !vScroll_->isEnabled())
        return;
    const int top = static_cast<int>(found - order.begin()) * RowPitch();
    const int visible = entriesPicture_->height() - Px(2 * kEntriesTopGap);
    // Scrolls no further than needed. With 100 pixels visible from 0, a row of height 20 at top
    // 120 ends at 140, so the value becomes 40. The value change runs ArrangeEntries again, which
    // makes the row if it has none.
    if (top < vScroll_->value())
        vScroll_->setValue(top);
    else if (top + rowHeight_ > vScroll_->value() + visible)
        vScroll_->setValue(top + rowHeight_ - visible);
}

} // namespace app
