#pragma once
// The debug window: shows the debugger's lines, detail lines ("DBG: ") only
// while "Show details" is ticked. The first line shown opens the window,
// beside its owner (the main window) and in front of it. Long lines wrap; the
// view follows new lines only while it shows the last one.
//
// A product that floods the link writes a line per packet. Each line is only
// queued where it arrives; the view takes the queued lines in one go a few
// times a second, so the trace costs the link next to nothing. The window
// keeps the newest kMaxLines lines and says above them that older ones were
// dropped.

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace app {

class KVDebugger;

class DebugForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 5000;
    static constexpr int kFlushIntervalMs = 100;
    // The first line of a window that dropped older lines.
    static inline const char* kDroppedNote =
        "(Older lines were dropped: this window keeps the last 5000 lines.)";

    // owner: the window this one opens beside and stays in front of.
    explicit DebugForm(QWidget* owner = nullptr);

    // Handles that debugger's lines from now on (replacing an earlier one).
    void SetDebugger(KVDebugger* debugger);
    // Unloads the window: stops listening and closes it.
    void Done();
    // One line of the debugger's; the window opens beside its owner when hidden.
    void WriteLine(const QString& line) { OnWritingLine(line); }

    QPushButton* ClearButton() const { return clearButton_; }
    QCheckBox* chkShowDetails() const { return showDetails_; }
    QPlainTextEdit* DebugText() const { return text_; }

public slots:
    // Shows the queued lines now (also what the timer does).
    void Flush();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnWritingLine(const QString& line);
    void Append(const QString& text);
    void DropOldestShown(int count);
    void Clear();
    void PlaceBesideOwner();

    QPushButton* clearButton_;
    QCheckBox* showDetails_;
    QPlainTextEdit* text_;
    QTimer* flushTimer_;
    QStringList queued_;
    // Lines in the view, the note not counted.
    int shownLines_ = 0;
    bool dropped_ = false;
    QPointer<KVDebugger> debugger_;
    QMetaObject::Connection connection_;
};

} // namespace app
