#pragma once
// Undo and Redo by their keys act on the document everywhere in the window.
// A text box takes those keys for its own undo and would then record its
// older text as a new change, throwing the redo list away; so while a box of
// the window has the focus, the keys run the window's Undo and Redo items
// instead (which commit the entry being edited first, as every command does).
// The other keys of a text box (Ctrl+C, Ctrl+X, Ctrl+V) stay its own.

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QKeyEvent;
class QWidget;

namespace app {

class DocumentKeys : public QObject {
    Q_OBJECT
public:
    // run runs an item as its menu would, once the entry is committed.
    DocumentKeys(QWidget& window, QAction* undo, QAction* redo, std::function<void(QAction*)> run);
    ~DocumentKeys() override;
    DocumentKeys(const DocumentKeys&) = delete;
    DocumentKeys& operator=(const DocumentKeys&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* ItemFor(const QKeyEvent& key) const;

    QWidget& window_;
    QPointer<QAction> undo_;
    QPointer<QAction> redo_;
    std::function<void(QAction*)> run_;
};

} // namespace app
