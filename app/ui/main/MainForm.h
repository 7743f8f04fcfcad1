#pragma once
// The program's one top-level window. It sites the editor that the editor
// host selects (as the child named "UI"), steps the device link every 50 ms,
// routes the File and Edit commands to the editor's document and clipboard,
// lists recent files and the editor's options, and offers the
// troubleshooting commands and the restarts. Its caption names the product
// and the document.

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QTimer;

namespace app {

class AboutForm;
class DebugForm;
class DocumentKeys;
class DriverReinstall;
class HandOverHold;
class History;
class IProductEditor;
class KVCommLink;
class KVDebugger;
class KVInterface;
class MRUList;
class MenuList;
class Messenger;
class PendingEntryGate;
class Program;
class ProductEditorFactory;
class SoftwareUpdateBand;

class MainForm : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kUpdateIntervalMs = 50;

    MainForm(Program& program, KVCommLink& link, const ProductEditorFactory& editors,
             QWidget* parent = nullptr);
    ~MainForm() override;

    // Once, before the window is shown: the editor for the document's
    // product (or the link's), then the document.
    void Initialize(const QString& commandLineFile);
    // Opens path in the editor's document; an empty path asks for one.
    // Every caller (the Open item, a recent file, a second start's hand-over)
    // gets the entry being edited committed first.
    void OpenFile(const QString& path);
    // A second start's document: opened from the event loop once no modal
    // window is open and no command or transfer runs, so each keeps the
    // document it began with. A newer one replaces one still waiting.
    void HandOver(const QString& path);
    // Whether the window is in the middle of something a document must not
    // change under: a command of its own, a modal window or menu, a
    // transfer or another blocking loop.
    bool Busy() const;

    History* HistoryObject() const;
    void SetHistoryObject(History* history);
    KVInterface& Interface() { return *interface_; }
    IProductEditor* UI() const { return ui_; }
    QWidget* UIWidget() const { return uiWidget_; }
    KVDebugger& Debugger() { return *debugger_; }
    // A menu item by its name ("mnuFileNew", "mnuEdit", ...).
    QAction* Item(const QString& name) const;
    QList<QAction*> RecentFileItems() const { return mruItems_; }
    QList<QAction*> OptionsListItems() const { return optionsItems_; }
    QTimer* UpdateTimer() const { return tmrUpdate_; }
    MRUList* RecentFiles() const { return mru_.get(); }
    SoftwareUpdateBand* UpdateBand() const { return band_; }
    AboutForm* About() const;

    // The last step of the unload (the program's shutdown).
    void SetShutDown(std::function<void()> shutDown) { shutDown_ = std::move(shutDown); }
    // Restarts through the launcher with these arguments, when the window
    // closes ("-debug2": in debug mode).
    void RestartProgram(const QString& arguments);

    // The captions of the recent-file items: "&<i> " and the file name when
    // every file lies in one folder, the full path otherwise, with every "&"
    // doubled.
    static QStringList RecentFileCaptions(const QStringList& files);

    // Refreshers, called on the events they follow.
    void UpdateMenus();
    void UpdateClipboardMenu();
    void UpdateUndoMenu();
    void UpdateCaption();
    void FitEditor();
    void ArrangeControls();
    void OptionsMenuChanged();
    // Rebuilds the recent-file items from the list (newest first).
    void RecentFilesChanged(const QStringList& files);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void CreateUpdateBand();
    QAction* AddItem(QMenu* menu, const char* name, const QString& caption,
                     const QKeySequence& shortcut = QKeySequence());
    QMenu* AddMenu(QMenu* parent, const char* name, const QString& caption);
    void OpenHandedOver(const QString& path);
    void OnSwapRequested(IProductEditor*& ui, const QString& newClass);
    void OnInterfaceChanged();
    void SetOptionsMenu(MenuList* menu);
    void SetClipboardMessenger(Messenger* messenger);
    void ConnectHistory(History* history);
    void Unload();
    void PowerCycle();
    void ReinstallDrivers();
    void ReprogramEEPROM();
    void ShowAbout();
    void ToggleAutopatch();
    void UpdateAutopatchCheck();
    QString ProgramFolder() const;

    Program& program_;
    KVCommLink& link_;
    const ProductEditorFactory& editors_;
    std::unique_ptr<KVDebugger> debugger_;
    std::unique_ptr<DebugForm> debugForm_; // made with the first debug line
    QMetaObject::Connection firstDebugLine_;
    std::unique_ptr<KVInterface> interface_;
    std::unique_ptr<MRUList> mru_;
    std::unique_ptr<DriverReinstall> driverReinstall_; // made at the first reinstall
    QWidget* client_;
    QTimer* tmrUpdate_;
    PendingEntryGate* entryGate_;
    HandOverHold* handOvers_;
    DocumentKeys* documentKeys_ = nullptr;
    // The window's own commands running now (nested when one waits for another).
    int commandDepth_ = 0;
    // Along the bottom edge of the client area; rises when it has news.
    SoftwareUpdateBand* band_ = nullptr;
    IProductEditor* ui_ = nullptr;
    QPointer<QWidget> uiWidget_;
    QPointer<History> history_;
    QPointer<AboutForm> about_;
    QPointer<Messenger> clipboardMessenger_;
    // The editor's list, or our own "(No Options)" list.
    QPointer<MenuList> optionsMenu_;
    std::unique_ptr<MenuList> noOptions_;
    // The named items and menus, found without a walk through every widget.
    QHash<QString, QPointer<QAction>> items_;
    QList<QAction*> mruItems_;
    QList<QAction*> optionsItems_;
    QStringList recentFiles_;
    std::function<void()> shutDown_;
    bool unloaded_ = false;
};

} // namespace app
