#include "app/ui/main/DocumentKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace app {

DocumentKeys::DocumentKeys(QWidget& window, QAction* undo, QAction* redo, std::function<void(QAction*)> run)
    : QObject(&window), window_(window), undo_(undo), redo_(redo), run_(std::move(run)) {
    // Ahead of the focused box, which would take the key for itself.
    qApp->installEventFilter(this);
}

DocumentKeys::~DocumentKeys() {
    qApp->removeEventFilter(this);
}

QAction* DocumentKeys::ItemFor(const QKeyEvent& key) const {
    const QKeySequence pressed(key.keyCombination());
    for (QAction* item : {undo_.data(), redo_.data()}) {
        if (item != nullptr && !item->shortcut().isEmpty() && item->shortcut() == pressed)
            return item;
    }
    return nullptr;
}

bool DocumentKeys::eventFilter(QObject* watched, QEvent* event) {
    // Where no box claims the key its shortcut runs the item anyway; a box
    // that claims it gets the key press, which goes to the item instead.
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* widget = qobject_cast<const QWidget*>(watched);
    if (widget == nullptr || widget->window() != &window_)
        return false;
    QAction* item = ItemFor(*static_cast<const QKeyEvent*>(event));
    if (item == nullptr)
        return false;
    run_(item);
    return true;
}

} // namespace app
