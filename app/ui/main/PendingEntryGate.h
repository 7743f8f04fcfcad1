#pragma once
// What the user typed is what a command acts on. Before a command of the main
// window runs, the entry being edited in its editor is committed exactly as
// leaving it would commit it. A click on a button or a tab takes no focus
// here and a shortcut never does, so the entry is not left by itself: the
// gate catches those as they arrive, anywhere in the window, and the window's
// own commands (menus, closing, a handed-over document) call Commit first.

#include <QObject>

#include <functional>

class QWidget;

namespace app {

class IProductEditor;

class PendingEntryGate : public QObject {
    Q_OBJECT
public:
    // editor answers the editor the window shows at that moment (or null).
    PendingEntryGate(QWidget& window, std::function<IProductEditor*()> editor);
    ~PendingEntryGate() override;
    PendingEntryGate(const PendingEntryGate&) = delete;
    PendingEntryGate& operator=(const PendingEntryGate&) = delete;

    void Commit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool StartsCommand(QObject* watched, const QEvent& event) const;

    QWidget& window_;
    std::function<IProductEditor*()> editor_;
};

} // namespace app
