#pragma once
// The debug window: shows the debugger's lines, detail lines ("DBG: ") only
// while "Show details" is ticked. The first line shown opens the window,
// beside its owner (the main window) and in front of it. Long lines wrap; the
// view follows new lines only while it shows the last one.

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace app {

class KVDebugger;

class DebugForm : public QWidget {
    Q_OBJECT
public:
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

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnWritingLine(const QString& line);
    void Append(const QString& line);
    void PlaceBesideOwner();

    QPushButton* clearButton_;
    QCheckBox* showDetails_;
    QPlainTextEdit* text_;
    QPointer<KVDebugger> debugger_;
    QMetaObject::Connection connection_;
};

} // namespace app
