#include "app/ui/main/DebugForm.h"

#include "app/core/base/debug/KVDebugger.h"
#include "app/core/base/uiseam/Twips.h"

#include <QCheckBox>
#include <QEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>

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

// Where a window of the given frame size goes beside the owner's frame:
// to its right, else to its left, else over its right part at the screen's
// right edge, always on the screen.
QPoint BesidePosition(const QRect& owner, const QSize& frame, const QRect& screen) {
    int x = owner.right() + 1 + kBesideGapPixels;
    if (x + frame.width() > screen.right() + 1) {
        x = owner.left() - kBesideGapPixels - frame.width();
        if (x < screen.left())
            x = std::max(screen.left(), screen.right() + 1 - frame.width());
    }
    const int y = std::max(screen.top(), std::min(owner.top(), screen.bottom() + 1 - frame.height()));
    return {x, y};
}

} // namespace

DebugForm::DebugForm(QWidget* owner)
    : QWidget(owner, Qt::Window), clearButton_(new QPushButton(QStringLiteral("Clear"), this)),
      showDetails_(new QCheckBox(QStringLiteral("Show details"), this)), text_(new QPlainTextEdit(this)) {
    setWindowTitle(QStringLiteral("Debug Output"));
    clearButton_->setGeometry(Px(kMarginTwips), Px(kMarginTwips), Px(1215), Px(375));
    showDetails_->setGeometry(Px(1455), Px(kMarginTwips), Px(2400), Px(375));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text_->move(Px(kMarginTwips), Px(kTextTopTwips));
    resize(Px(6720), Px(4590));
    connect(clearButton_, &QPushButton::clicked, text_, &QPlainTextEdit::clear);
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
    close();
}

void DebugForm::OnWritingLine(const QString& line) {
    QString shown = line;
    if (shown.startsWith(QLatin1String("DBG: "))) {
        shown.remove(0, 5);
        if (!showDetails_->isChecked())
            return;
    }
    Append(shown + QLatin1Char('\n'));
    if (!isVisible()) {
        PlaceBesideOwner();
        show();
        raise();
    }
}

void DebugForm::Append(const QString& line) {
    // A cursor of its own leaves the user's selection and view alone; the
    // view moves to the new line only if the last one was in sight.
    QScrollBar* bar = text_->verticalScrollBar();
    const int value = bar->value();
    const bool following = value >= bar->maximum();
    QTextCursor end(text_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(line);
    bar->setValue(following ? bar->maximum() : value);
}

void DebugForm::PlaceBesideOwner() {
    QWidget* owner = parentWidget();
    if (!owner || !owner->isVisible())
        return;
    // Before this window is first shown its frame is unknown; the window
    // system frames it as it frames the owner.
    const QSize frame = size() + owner->frameGeometry().size() - owner->size();
    move(BesidePosition(owner->frameGeometry(), frame, owner->screen()->availableGeometry()));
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
