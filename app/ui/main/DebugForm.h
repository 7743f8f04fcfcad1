#pragma once
// The debug window: shows the debugger's lines, detail lines ("DBG: ") only
// while "Show details" is ticked. The first line shown opens the window.

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace kvapp {

class KVDebugger;

class DebugForm : public QWidget {
    Q_OBJECT
public:
    explicit DebugForm(QWidget* parent = nullptr);

    // Handles that debugger's lines from now on (replacing an earlier one).
    void SetDebugger(KVDebugger* debugger);
    // Unloads the window: stops listening and closes it.
    void Done();

    QPushButton* ClearButton() const { return clearButton_; }
    QCheckBox* chkShowDetails() const { return showDetails_; }
    QPlainTextEdit* DebugText() const { return text_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnWritingLine(const QString& line);

    QPushButton* clearButton_;
    QCheckBox* showDetails_;
    QPlainTextEdit* text_;
    QPointer<KVDebugger> debugger_;
    QMetaObject::Connection connection_;
};

} // namespace kvapp
