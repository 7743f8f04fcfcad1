#include "app/ui/main/DebugForm.h"

#include "app/core/base/debug/KVDebugger.h"
#include "app/core/base/uiseam/Twips.h"
#include "app/ui/TitleFit.h"

#include <QCheckBox>
#include <QEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace app {

namespace {

int Px(int twips) {
    return Twips::ToPixels(twips);
}

constexpr int kMarginTwips = 120;
constexpr int kTextTopTwips = 615;
// The log keeps these margins to the right and bottom edges.
constexpr int kWidthAllowanceTwips = 225;
constexpr int kHeightAllowanceTwips = 735;
// The gap between the owner's frame and this window's.
constexpr int kBesideGapPixels = 8;

// Where the two windows go: this one beside the owner's frame, to its right,
// else to its left; where neither side has room but the screen holds both
// side by side, the owner moves over just as far as needed. Only on a screen
// too narrow for both does this window cover the owner's right part, at the
// screen's right edge. Always on the screen.
struct Placement {
    QPoint window;
    QPoint owner;
};

Placement BesidePlacement(const QRect& owner, const QSize& frame, const QRect& screen) {
    Placement placement{{}, owner.topLeft()};
    const int roomRight = screen.right() - owner.right();
    const int roomLeft = owner.left() - screen.left();
    const int needed = kBesideGapPixels + frame.width();
    int x = 0;
    if (roomRight >= needed) {
        x = owner.right() + 1 + kBesideGapPixels;
    } else if (roomLeft >= needed) {
        x = owner.left() - needed;
    } else if (owner.width() + needed <= screen.width()) {
        // Towards the side with more room, so the owner moves the least.
        if (roomRight >= roomLeft) {
            placement.owner.rx() -= needed - roomRight;
            x = placement.owner.x() + owner.width() + kBesideGapPixels;
        } else {
            placement.owner.rx() += needed - roomLeft;
            x = placement.owner.x() - needed;
        }
    } else {
        x = std::max(screen.left(), screen.right() + 1 - frame.width());
    }
    const int y = std::max(screen.top(), std::min(owner.top(), screen.bottom() + 1 - frame.height()));
    placement.window = {x, y};
    return placement;
}

} // namespace

DebugForm::DebugForm(QWidget* owner)
    : QWidget(owner, Qt::Window), clearButton_(new QPushButton(QStringLiteral("Clear"), this)),
      showDetails_(new QCheckBox(QStringLiteral("Show details"), this)), text_(new QPlainTextEdit(this)),
      flushTimer_(new QTimer(this)) {
    setWindowTitle(QStringLiteral("Debug Output"));
    clearButton_->setGeometry(Px(kMarginTwips), Px(kMarginTwips), Px(1215), Px(375));
    showDetails_->setGeometry(Px(1455), Px(kMarginTwips), Px(2400), Px(375));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Nobody undoes a log; its undo steps would only grow with it.
    text_->setUndoRedoEnabled(false);
    text_->move(Px(kMarginTwips), Px(kTextTopTwips));
    resize(Px(6720), Px(4590));
    TitleFit::Apply(*this);
    connect(clearButton_, &QPushButton::clicked, this, &DebugForm::Clear);
    flushTimer_->setSingleShot(true);
    flushTimer_->setInterval(kFlushIntervalMs);
    connect(flushTimer_, &QTimer::timeout, this, &DebugForm::Flush);
    // The owner may first appear after this window opened (debug lines come
    // while the main window is built); it must not then cover this one.
    if (owner)
        owner->installEventFilter(this);
}

void DebugForm::SetDebugger(KVDebugger* debugger) {
    disconnect(connection_);
    debugger_ = debugger;
    if (debugger)
        connection_ = connect(debugger, &KVDebugger::WritingLine, this, &DebugForm::OnWritingLine);
}

void DebugForm::Done() {
    SetDebugger(nullptr);
    flushTimer_->stop();
    close();
}

void DebugForm::OnWritingLine(const QString& line) {
    QString shown = line;
    if (shown.startsWith(QLatin1String("DBG: "))) {
        shown.remove(0, 5);
        if (!showDetails_->isChecked())
            return;
    }
    queued_.append(shown);
    // Lines that would be dropped at once are not kept until then.
    if (queued_.size() > kMaxLines) {
        queued_.removeFirst();
        dropped_ = true;
    }
    if (!flushTimer_->isActive())
        flushTimer_->start();
    if (!isVisible()) {
        PlaceBesideOwner();
        show();
        raise();
    }
}

void DebugForm::Flush() {
    if (queued_.isEmpty())
        return;
    const qsizetype count = queued_.size();
    Append(queued_.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    queued_.clear();
    shownLines_ += static_cast<int>(count);
    if (shownLines_ > kMaxLines)
        DropOldestShown(shownLines_ - kMaxLines);
    else if (dropped_ && text_->document()->firstBlock().text() != QLatin1String(kDroppedNote))
        DropOldestShown(0);
}

void DebugForm::Append(const QString& text) {
    // A cursor of its own leaves the user's selection and view alone; the
    // view moves to the new lines only if the last one was in sight.
    QScrollBar* bar = text_->verticalScrollBar();
    const int value = bar->value();
    const bool following = value >= bar->maximum();
    QTextCursor end(text_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    bar->setValue(following ? bar->maximum() : value);
}

// Removes the oldest count lines below the note, and writes the note first
// where it is not yet.
void DebugForm::DropOldestShown(int count) {
    QScrollBar* bar = text_->verticalScrollBar();
    const bool following = bar->value() >= bar->maximum();
    QTextDocument* document = text_->document();
    const bool noted = document->firstBlock().text() == QLatin1String(kDroppedNote);
    QTextCursor cursor(noted ? document->firstBlock().next() : document->firstBlock());
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, count);
    if (!noted)
        cursor.insertText(QLatin1String(kDroppedNote) + QLatin1Char('\n'));
    else
        cursor.removeSelectedText();
    shownLines_ -= count;
    dropped_ = true;
    if (following)
        bar->setValue(bar->maximum());
}

void DebugForm::Clear() {
    queued_.clear();
    text_->clear();
    shownLines_ = 0;
    dropped_ = false;
}

void DebugForm::PlaceBesideOwner() {
    QWidget* owner = parentWidget();
    if (!owner || !owner->isVisible())
        return;
    // Before this window is first shown its frame is unknown; the window
    // system frames it as it frames the owner.
    const QSize frame = size() + owner->frameGeometry().size() - owner->size();
    const Placement placement =
        BesidePlacement(owner->frameGeometry(), frame, owner->screen()->availableGeometry());
    if (placement.owner != owner->frameGeometry().topLeft())
        owner->move(placement.owner);
    move(placement.window);
}

bool DebugForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Show && !event->spontaneous() && isVisible()) {
        PlaceBesideOwner();
        raise();
    }
    return QWidget::eventFilter(watched, event);
}

void DebugForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    text_->resize(std::max(0, width() - Px(kWidthAllowanceTwips)),
                  std::max(0, height() - Px(kHeightAllowanceTwips)));
}

} // namespace app
