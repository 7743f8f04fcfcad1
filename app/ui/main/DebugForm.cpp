#include "app/ui/main/DebugForm.h"

#include "app/core/base/KVDebugger.h"
#include "app/core/base/Twips.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include <algorithm>

namespace kvapp {

namespace {

int Px(int twips) {
    return Twips::ToPixels(twips);
}

constexpr int kMarginTwips = 120;
constexpr int kTextTopTwips = 615;
// The log keeps these margins to the right and bottom edges.
constexpr int kWidthAllowanceTwips = 225;
constexpr int kHeightAllowanceTwips = 735;

} // namespace

DebugForm::DebugForm(QWidget* parent)
    : QWidget(parent, Qt::Window), clearButton_(new QPushButton(QStringLiteral("Clear"), this)),
      showDetails_(new QCheckBox(QStringLiteral("Show details"), this)), text_(new QPlainTextEdit(this)) {
    setWindowTitle(QStringLiteral("Debug Output"));
    clearButton_->setGeometry(Px(kMarginTwips), Px(kMarginTwips), Px(1215), Px(375));
    showDetails_->setGeometry(Px(1455), Px(kMarginTwips), Px(2400), Px(375));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->move(Px(kMarginTwips), Px(kTextTopTwips));
    resize(Px(6720), Px(4590));
    connect(clearButton_, &QPushButton::clicked, text_, &QPlainTextEdit::clear);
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
    text_->moveCursor(QTextCursor::End);
    text_->insertPlainText(shown + QLatin1Char('\n'));
    show();
}

void DebugForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    text_->resize(std::max(0, width() - Px(kWidthAllowanceTwips)),
                  std::max(0, height() - Px(kHeightAllowanceTwips)));
}

} // namespace kvapp
