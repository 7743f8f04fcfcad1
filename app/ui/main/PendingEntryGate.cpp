#include "app/ui/main/PendingEntryGate.h"

#include "app/core/base/debug/KVDebug.h"
#include "app/core/host/IProductEditor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTabBar>
#include <QWidget>

namespace app {

PendingEntryGate::PendingEntryGate(QWidget& window, std::function<IProductEditor*()> editor)
    : QObject(&window), window_(window), editor_(std::move(editor)) {
    // Ahead of every widget: the entry is committed before the click or key
    // reaches the command.
    qApp->installEventFilter(this);
}

PendingEntryGate::~PendingEntryGate() {
    qApp->removeEventFilter(this);
}

void PendingEntryGate::Commit() {
    IProductEditor* editor = editor_();
    if (editor != nullptr)
        KVDebug::RunHandler([editor] { editor->CommitPendingEntry(); });
}

bool PendingEntryGate::eventFilter(QObject* watched, QEvent* event) {
    if (StartsCommand(watched, *event))
        Commit();
    return false;
}

bool PendingEntryGate::StartsCommand(QObject* watched, const QEvent& event) const {
    switch (event.type()) {
    case QEvent::Shortcut:
        // A menu item's key or a button's mnemonic, while this window is active.
        return QApplication::activeWindow() == &window_;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel: {
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (widget == nullptr || widget->window() != &window_ || !widget->isEnabled())
            return false;
        // The wheel over a tab strip switches tabs.
        if (qobject_cast<const QTabBar*>(widget) != nullptr)
            return true;
        return event.type() != QEvent::Wheel && qobject_cast<const QAbstractButton*>(widget) != nullptr;
    }
    default:
        return false;
    }
}

} // namespace app
