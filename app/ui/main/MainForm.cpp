/*
 * Runs the main window: it builds the menus, hosts the product editor the interface asks for, and
 * passes commands on to that editor, its document history or the link. After construction,
 * Initialize lets the interface choose an editor class. An editor change has two steps:
 * OnSwapRequested puts up the new widget with its menus, then OnInterfaceChanged takes over its
 * history, lays it out and shows it. Handlers read ui_ and history_ when they run, since a swap
 * replaces both. Closing goes through closeEvent to Unload, which takes the parts down in a fixed
 * order.
 */
#include "app/ui/main/MainForm.h"

#include "app/core/base/debug/GuardedConnect.h"
#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/debug/KVDebugger.h"
#include "app/core/base/system/KVOS.h"
#include "app/core/base/uiseam/BusyCursor.h"
#include "app/core/base/uiseam/IUi.h"
#include "app/core/base/uiseam/MenuList.h"
#include "app/core/base/uiseam/Messenger.h"
#include "app/core/base/uiseam/Twips.h"
#include "app/core/binding/ILinkApi.h"
#include "app/core/documents/History.h"
#include "app/core/documents/KVIO.h"
#include "app/core/documents/RecordError.h"
#include "app/core/host/HandOverHold.h"
#include "app/core/host/KVInterface.h"
#include "app/core/host/MRUList.h"
#include "app/core/link/EditorClasses.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVFlash.h"
#include "app/core/link/KVProductList.h"
#include "app/core/settings/KVOptions.h"
#include "app/core/startup/DriverReinstall.h"
#include "app/core/startup/Program.h"
#include "app/ui/BrandingForm.h"
#include "app/ui/KVOSWidgets.h"
#include "app/ui/ProductEditorFactory.h"
#include "app/ui/main/AboutForm.h"
#include "app/ui/main/DebugForm.h"
#include "app/ui/main/DocumentKeys.h"
#include "app/ui/main/PendingEntryGate.h"
#include "app/ui/main/SoftwareUpdateBand.h"
#include "platform/ProgramFolder.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace app {

namespace {

const QString kProgramName = QStringLiteral("KVLink");
const QString kNoOptions = QStringLiteral("(No Options)");
// The launcher, which starts the main program again.
const QString kLauncher = QStringLiteral("KVLink");
const QString kDriverInstaller = QStringLiteral("Portfit");
// The client area as designed, in twips.
constexpr int32_t kDesignedClientWidth = 11010;
// Leaves out the menu bar, whose height depends on the desktop font; the constructor adds it.
constexpr int32_t kDesignedClientHeight = 7770;

// Marks one of the window's commands as running for as long as it lives.
class CommandScope {
public:
    // A count rather than a flag, because commands nest. Exit raises the depth to 1, and the
    // closeEvent it causes raises it to 2; when closeEvent returns, the depth is back at 1 and
    // Busy() still holds until Exit itself ends. The destructor also runs when a command throws,
    // so the count cannot stay raised.
    explicit CommandScope(int& depth) : depth_(depth) { ++depth_; }
    ~CommandScope() { --depth_; }
    // A copy would lower the depth twice for one raise.
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

private:
    // Refers to the window's own counter, so the window must outlive the scope.
    int& depth_;
};

// Reads one value from an editor. An AbandonError comes back as an empty optional, the same as an
// editor that gives no answer, so callers have one case to handle; other exceptions pass through.
// Callers must name T, because it cannot be deduced from a lambda.
template <typename T> std::optional<T> Ask(const std::function<std::optional<T>()>& read) {
    try {
        return read();
    } catch (const AbandonError&) {
        return std::nullopt;
    }
}

} // namespace

// The entry gate and the hand-over hold get callbacks instead of values, so they see the editor
// and the busy state of the moment they ask, also after an editor swap. The order in the body
// matters: the menus must exist before DocumentKeys, the update check mark and the recent files
// look up their items.
MainForm::MainForm(Program& program, KVCommLink& link, const ProductEditorFactory& editors, QWidget* parent)
    : QMainWindow(parent), program_(program), link_(link), editors_(editors),
      debugger_(std::make_unique<KVDebugger>()), interface_(std::make_unique<KVInterface>(link)),
      mru_(std::make_unique<MRUList>(program.registry(), link.Products())), client_(new QWidget(this)),
      tmrUpdate_(new QTimer(this)), entryGate_(new PendingEntryGate(*this, [this] { return ui_; })),
      handOvers_(new HandOverHold([this] { return Busy(); },
                                  [this](const QString& path) { OpenHandedOver(path); }, this)),
      noOptions_(std::make_unique<MenuList>()) {
    KVDebug::RegisterDebugger(debugger_.get());
    // The debug window is made with the first line it has to show: most runs
    // write none, and its text view would cost every start-up its layout.
    firstDebugLine_ = connect(debugger_.get(), &KVDebugger::WritingLine, this, [this](const QString& line) {
        // Disconnecting first makes this a one-time handler: a line written while the form is
        // being built cannot start a second form.
        disconnect(firstDebugLine_);
        debugForm_ = std::make_unique<DebugForm>(this);
        debugForm_->SetDebugger(debugger_.get());
        // The form was not yet attached when this line was announced, so the line is passed on by
        // hand.
        debugForm_->WriteLine(line);
    });

    // The connection must be direct: OnSwapRequested answers through its reference parameter,
    // which the emitter reads as soon as the signal returns.
    connect(interface_.get(), &KVInterface::InterfaceSwapRequested, this, &MainForm::OnSwapRequested,
            Qt::DirectConnection);
    connect(interface_.get(), &KVInterface::InterfaceChanged, this, &MainForm::OnInterfaceChanged,
            Qt::DirectConnection);
    // Answers through the reference as well, naming this window as the form.
    connect(
        &interface_->InterfaceChanger(), &KVInterfaceChanger::FormNeeded, this,
        [this](QObject*& form) { form = this; }, Qt::DirectConnection);

    mru_->Initialize(interface_.get());
    // The list counts from 1. RecentFilesChanged needs the File menu and its separator, so no
    // change may be reported before BuildMenus has run.
    GuardedConnect(mru_.get(), &MRUList::Changed, this, [this] {
        QStringList files;
        for (int32_t i = 1; i <= mru_->count(); ++i)
            files << mru_->filename(i);
        RecentFilesChanged(files);
    });

    // Stands in while an editor has no options menu of its own. OptionsMenuChanged recognises it
    // by this text.
    noOptions_->Add(kNoOptions);
    optionsMenu_ = noOptions_.get();

    setWindowTitle(kProgramName);
    setObjectName(QStringLiteral("MainForm"));
    client_->setObjectName(QStringLiteral("Client"));
    setCentralWidget(client_);
    BuildMenus();
    // Takes the Undo and Redo items, so it can be made only after BuildMenus.
    documentKeys_ = new DocumentKeys(*this, Item(QStringLiteral("mnuEditUndo")),
                                     Item(QStringLiteral("mnuEditRedo")), [this](QAction* item) {
                                         // The committed entry may be what there is to undo.
                                         entryGate_->Commit();
                                         item->trigger();
                                     });

    tmrUpdate_->setObjectName(QStringLiteral("tmrUpdate"));
    tmrUpdate_->setInterval(kUpdateIntervalMs);
    // The link gets its regular turn from this timer. Unload stops it before closing the device,
    // so that no turn falls on a closed one.
    GuardedConnect(tmrUpdate_, &QTimer::timeout, this, [this] { link_.OnTimer(); });
    tmrUpdate_->start();

    // The designed size, centred on the desktop.
    const int32_t width = kDesignedClientWidth;
    // Both parts are in twips: at 15 twips to the pixel, a menu bar 22 pixels high adds 330 to
    // 7770, which makes 8100.
    const int32_t height = kDesignedClientHeight + Twips::FromPixels(menuBar()->sizeHint().height());
    KVOS::CentreForm(this, width, height, width, height);

    UpdateAutopatchCheck();
    // ArrangeControls uses the band as soon as there is an editor widget, so the band has to exist
    // before Initialize brings one.
    CreateUpdateBand();
}

// The band starts the update check (when automatic checks are on), slides
// up from the bottom edge and asks for the close that restarts through the launcher.
void MainForm::CreateUpdateBand() {
    band_ = new SoftwareUpdateBand(program_.link(), program_.clock(), program_.registry(), program_.startup(),
                                   client_);
    band_->hide();
    GuardedConnect(band_, &SoftwareUpdateBand::MoveRequested, this, [this] { ArrangeControls(); });
    // Uses close() and not Unload, so the open document can still refuse through closeEvent.
    connect(band_, &SoftwareUpdateBand::UnloadRequested, this, [this] { close(); });
}

MainForm::~MainForm() {
    // No timer turn may reach the link through a window that is being taken down.
    tmrUpdate_->stop();
    // The editor goes with the client area, and a box that loses the focus
    // then may still record its entry: neither may reach this half-gone window.
    delete documentKeys_;
    delete entryGate_;
    // Qt drops a receiver's connections in QObject's own destructor, by which time the members
    // these handlers use are gone. A history that outlives the window must therefore be
    // disconnected here.
    if (history_)
        disconnect(history_, nullptr, this, nullptr);
    // Another debugger may have been registered since; only this window's own is withdrawn,
    // because it is about to be deleted.
    if (KVDebug::RegisteredDebugger() == debugger_.get())
        KVDebug::RegisterDebugger(nullptr);
}

// Without a parent the menu goes on the menu bar. The menu and its action share one name on
// purpose: findChild<QMenu*> finds the menu to add items to, while Item finds the action that
// shows or hides it.
QMenu* MainForm::AddMenu(QMenu* parent, const char* name, const QString& caption) {
    QMenu* menu = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    menu->setObjectName(QLatin1String(name));
    menu->menuAction()->setObjectName(QLatin1String(name));
    items_.insert(QLatin1String(name), menu->menuAction());
    // A menu shows its items for the committed entry: Undo then takes it back.
    connect(menu, &QMenu::aboutToShow, entryGate_, &PendingEntryGate::Commit);
    return menu;
}

// A caption of "-" makes a separator. Separators get a name too, so that they can be shown and
// hidden together with the items around them.
QAction* MainForm::AddItem(QMenu* menu, const char* name, const QString& caption,
                           const QKeySequence& shortcut) {
    QAction* item = caption == QLatin1String("-") ? menu->addSeparator() : menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    items_.insert(QLatin1String(name), item);
    if (!shortcut.isEmpty())
        item->setShortcut(shortcut);
    return item;
}

// Items are wired through run, which gives each command the same frame: it counts as running, the
// pending entry is committed, then the command acts. A new command should go through run too;
// otherwise Busy() would not know of it and it could act on a document that lacks the entry being
// typed.
void MainForm::BuildMenus() {
    // A record that cannot be applied (a reset reverting a damaged step, say)
    // refuses the command with its message rather than ending the program.
    auto run = [this](QAction* item, std::function<void()> command) {
        // The command is copied into the handler, because run itself is gone once BuildMenus
        // returns.
        GuardedConnect(item, &QAction::triggered, this, [this, command] {
            // Stands outside the try block, so the window still counts as busy while the error
            // message is open.
            const CommandScope running(commandDepth_);
            entryGate_->Commit();
            try {
                command();
            } catch (const RecordError& error) {
                program_.ui().MessageBox(QString::fromStdString(error.what()), QStringLiteral("Error"),
                                         MessageIcon::Critical, MessageButtons::Ok);
            }
        });
    };

    QMenu* file = AddMenu(nullptr, "mnuFile", QStringLiteral("&File"));
    // Here and below, history_ is tested at the click: a swap may have replaced it or left none.
    run(AddItem(file, "mnuFileNew", QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N)), [this] {
        if (history_)
            history_->NewHistory();
    });
    AddItem(file, "mnuFileSep1", QStringLiteral("-"));
    run(AddItem(file, "mnuFileOpen", QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O)),
        [this] { OpenFile(QString()); });
    run(AddItem(file, "mnuFileSave", QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S)), [this] {
        if (history_)
            history_->SaveHistory();
    });
    run(AddItem(file, "mnuFileSaveAs", QStringLiteral("Save &As...")), [this] {
        if (history_)
            history_->SaveHistoryAs();
    });
    AddItem(file, "mnuFileSep2", QStringLiteral("-"));
    // Recent files are inserted above this separator, so they come between it and mnuFileSep2. It
    // stays hidden while there are none.
    AddItem(file, "mnuFileMRUSeparator", QStringLiteral("-"))->setVisible(false);
    run(AddItem(file, "mnuFileExit", QStringLiteral("E&xit")), [this] { close(); });

    QMenu* edit = AddMenu(nullptr, "mnuEdit", QStringLiteral("&Edit"));
    run(AddItem(edit, "mnuEditUndo", QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z)), [this] {
        if (history_)
            history_->Undo(false);
    });
    run(AddItem(edit, "mnuEditRedo", QStringLiteral("&Redo"), QKeySequence(Qt::CTRL | Qt::Key_Y)), [this] {
        if (history_)
            history_->Redo(false);
    });
    AddItem(edit, "mnuEditCutPasteSeparator", QStringLiteral("-"));
    // A clipboard command runs only while the editor says it can.
    run(AddItem(edit, "mnuEditCut", QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X)), [this] {
        // Asked again at the click, because the item's enabled state dates from the last menu
        // update. No answer counts as no.
        if (ui_ && ui_->Clipboard_CanCut().value_or(false))
            ui_->Clipboard_Cut();
    });
    run(AddItem(edit, "mnuEditCopy", QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C)), [this] {
        if (ui_ && ui_->Clipboard_CanCopy().value_or(false))
            ui_->Clipboard_Copy();
    });
    run(AddItem(edit, "mnuEditPaste", QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V)), [this] {
        if (ui_ && ui_->Clipboard_CanPaste().value_or(false))
            ui_->Clipboard_Paste();
    });
    run(AddItem(edit, "mnuEditDelete", QStringLiteral("&Delete"), QKeySequence(Qt::Key_Delete)), [this] {
        if (ui_ && ui_->Clipboard_CanDelete().value_or(false))
            ui_->Clipboard_Delete();
    });

    QMenu* options = AddMenu(nullptr, "mnuOptions", QStringLiteral("&Options"));
    // Hidden until OptionsMenuChanged finds something to show in it.
    options->menuAction()->setVisible(false);
    QAction* autopatch =
        AddItem(options, "mnuOptionsAutopatch", QStringLiteral("Automatically Check for &Updates"));
    autopatch->setCheckable(true);
    autopatch->setVisible(false);
    run(autopatch, [this] { ToggleAutopatch(); });
    AddItem(options, "mnuOptionsSeparator", QStringLiteral("-"));

    QMenu* help = AddMenu(nullptr, "mnuHelp", QStringLiteral("&Help"));
    QMenu* troubleshooting = AddMenu(help, "mnuHelpTroubleshooting", QStringLiteral("&Troubleshooting"));
    // Initialize sets this caption and the three after it again, built from kProgramName, so a
    // change of wording has to be made in both places.
    run(AddItem(troubleshooting, "mnuHelpTroubleshootingPowerCycle",
                QStringLiteral("Power &Cycle KVLink-Attached Device")),
        [this] { PowerCycle(); });
    run(AddItem(troubleshooting, "mnuHelpTroubleshootingReinstallKVLinkDrivers",
                QStringLiteral("Reinstall KVLink &Drivers")),
        [this] { ReinstallDrivers(); });
    run(AddItem(troubleshooting, "mnuHelpTroubleshootingReprogramKVLinkEEPROM",
                QStringLiteral("Reprogram KVLink &EEPROM")),
        [this] { ReprogramEEPROM(); });
    QMenu* restart =
        AddMenu(troubleshooting, "mnuHelpTroubleshootingRestartKVLink", QStringLiteral("&Restart KVLink"));
    run(AddItem(restart, "mnuHelpTroubleshootingRestartKVLinkInDebugMode", QStringLiteral("In &Debug Mode")),
        [this] { RestartProgram(QStringLiteral("-debug2")); });
    run(AddItem(restart, "mnuHelpTroubleshootingRestartKVLinkNormally", QStringLiteral("&Normally")),
        [this] { RestartProgram(QString()); });
    run(AddItem(help, "mnuHelpAbout", QStringLiteral("&About...")), [this] { ShowAbout(); });
}

// Looks in the table filled by AddMenu and AddItem first, then among the window's child actions.
// An unknown name gives null, and callers use the result without a test, so a name must match its
// item exactly.
QAction* MainForm::Item(const QString& name) const {
    if (QAction* item = items_.value(name))
        return item;
    return findChild<QAction*>(name);
}

// Second half of the start-up, run once the window is built. The file comes last, because OpenFile
// hands it to the history or editor that the interface has put up by then.
void MainForm::Initialize(const QString& commandLineFile) {
    UpdateCaption();
    // Must come before OptionsMenuChanged, which decides by this item's visibility whether the
    // placeholder, the separator and the menu itself are shown.
    Item(QStringLiteral("mnuOptionsAutopatch"))->setVisible(true);
    Item(QStringLiteral("mnuHelpTroubleshootingPowerCycle"))
        ->setText(QStringLiteral("Power &Cycle ") + kProgramName + QStringLiteral("-Attached Device"));
    Item(QStringLiteral("mnuHelpTroubleshootingReinstallKVLinkDrivers"))
        ->setText(QStringLiteral("Reinstall ") + kProgramName + QStringLiteral(" &Drivers"));
    Item(QStringLiteral("mnuHelpTroubleshootingReprogramKVLinkEEPROM"))
        ->setText(QStringLiteral("Reprogram ") + kProgramName + QStringLiteral(" &EEPROM"));
    Item(QStringLiteral("mnuHelpTroubleshootingRestartKVLink"))
        ->setText(QStringLiteral("&Restart ") + kProgramName);

    // The table the link identifies products with, so documents and devices agree.
    const KVProductProfile* profile = link_.Products().ByExtension(KVIO::GetExtension(commandLineFile));
    // The file's extension picks the first editor, so a document starts in the editor for its
    // product. An extension without a profile gives an empty class name.
    interface_->Initialize(profile ? profile->Class() : QString());
    OptionsMenuChanged();
    UpdateMenus();
    // By its full path: the document joins the recent files, which later
    // runs, started in other folders, open.
    if (!commandLineFile.isEmpty())
        OpenFile(QFileInfo(commandLineFile).absoluteFilePath());
}

History* MainForm::HistoryObject() const {
    return history_;
}

// Commits first, so that the entry being typed goes into the document that is still open. The path
// then goes to the history if there is one, otherwise to the editor itself. Without a history, an
// empty path has nowhere to go and is dropped.
void MainForm::OpenFile(const QString& path) {
    entryGate_->Commit();
    if (history_) {
        history_->OpenHistory(path);
        return;
    }
    if (path.isEmpty())
        return;
    // An editor without a document for the window may keep its own; where
    // none takes it the user is told, never left with nothing in silence.
    bool opened = false;
    // The flag is set when the call returns, so a call that breaks off counts as not opened and
    // the user gets the message.
    KVDebug::RunHandler([&] { opened = ui_ != nullptr && ui_->OpenDocument(path); });
    if (!opened)
        program_.ui().MessageBox(QStringLiteral("Can't open \"%1\" here: this editor takes no documents.")
                                     .arg(QFileInfo(path).fileName()),
                                 QString::fromLatin1(kErrorTitle), MessageIcon::Critical, MessageButtons::Ok);
}

// Takes a file from outside the window's own menus. It may come in the middle of a command or a
// transfer, so it goes to the hold, which has Busy() to ask and OpenHandedOver to call, and not
// straight to OpenFile.
void MainForm::HandOver(const QString& path) {
    handOvers_->Offer(path);
}

// This path does not come through a menu handler, so it needs its own scope: a second file handed
// over while the first is opening, perhaps behind a question to the user, finds the window busy.
void MainForm::OpenHandedOver(const QString& path) {
    const CommandScope running(commandDepth_);
    OpenFile(path);
}

// Tells whether opening a file now would cut into something: a command, a transfer, a blocking
// wait on the link, or an open dialog or menu. unloaded_ also counts, since by then the history
// and the recent files have been let go.
bool MainForm::Busy() const {
    // The program's own event loop is the first; a deeper one belongs to a
    // dialog or menu, native ones included.
    return commandDepth_ > 0 || unloaded_ || link_.Transfers().Active() || link_.InBlockingLoop() ||
           QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr ||
           QThread::currentThread()->loopLevel() > 1;
}

// Swaps the editor; ui is both question and answer. The new editor is created before the old one
// is touched, so a failure leaves the window as it was. With an editor already up, a class without
// one changes nothing; with none up, the default control is tried, and if that fails too, ui stays
// null.
void MainForm::OnSwapRequested(IProductEditor*& ui, const QString& newClass) {
    const EditorServices services{program_, link_};
    std::optional<ProductEditorFactory::Created> created = editors_.Create(newClass, services, client_);
    if (!created) {
        KVDebug::DebugPrint(QStringLiteral("There is no editor for the class ") + newClass +
                            QStringLiteral("; the start page stays."));
        if (ui != nullptr)
            return;
        // The start page stands in while the selected class has no editor (yet).
        created = editors_.Create(EditorClasses::kDefaultControl, services, client_);
        if (!created)
            return;
    }
    // The old editor may be the one whose handler asked for this swap: it is
    // taken off the window now and deleted once its handler has returned.
    if (uiWidget_) {
        // The name is cleared because the old widget lives on until the event loop deletes it, and
        // a search for "UI" must find the new one.
        uiWidget_->hide();
        uiWidget_->setObjectName(QString());
        uiWidget_->deleteLater();
    }
    created->widget->setObjectName(QStringLiteral("UI"));
    ui = created->editor;
    ui_ = created->editor;
    uiWidget_ = created->widget;
    // Lets eventFilter see the layout requests of the new editor.
    uiWidget_->installEventFilter(this);

    // Lets go of the old editor's messenger before the new editor is asked, so no Update message
    // from the old one comes in between. An editor without a messenger, or one that abandons the
    // call, leaves none set.
    SetClipboardMessenger(nullptr);
    SetClipboardMessenger(Ask<Messenger*>([this]() -> std::optional<Messenger*> {
                              return ui_->Clipboard_Messenger();
                          }).value_or(nullptr));
    SetOptionsMenu(Ask<MenuList*>([this]() -> std::optional<MenuList*> {
                       return ui_->OptionsMenu();
                   }).value_or(nullptr));
    KVDebug::RunHandler([this] { ui_->SetDebugger(debugger_.get()); });

    int32_t width = 0;
    int32_t height = 0;
    KVDebug::RunHandler([&] { ui_->GetSuggestedClientSize(width, height); });
    if (width >= 1 && height >= 1) {
        // Before the window is first shown its client area has not been laid
        // out yet: the menu bar's share is known only after this.
        layout()->activate();
        // The suggestion covers the client area alone, so what the window has around it is added.
        // With a window 640 pixels high, a client area of 600 and 15 twips to the pixel, 40 pixels
        // become 600 twips, and a suggested 6000 becomes 6600.
        const int32_t outerWidth = std::max(0, Twips::FromPixels(this->width() - client_->width()) + width);
        const int32_t outerHeight =
            std::max(0, Twips::FromPixels(this->height() - client_->height()) + height);
        KVOS::CentreForm(this, width, height, outerWidth, outerHeight);
    }
    FitEditor();
    UpdateCaption();
}

// The designed sizes were made for the designer's font; with a wider desktop
// font the window grows until no caption, button or tab of the editor is cut.
void MainForm::FitEditor() {
    layout()->activate();
    // A widget without a layout gives a hint of -1 by -1; the max below turns that into no growth.
    const QSize needed = uiWidget_->minimumSizeHint();
    // The window grows here but does not shrink. A need of 760 by 500 in a client area of 734 by
    // 518 gives a growth of 26 and 0.
    const int growWidth = std::max(0, needed.width() - client_->width());
    const int growHeight = std::max(0, needed.height() - client_->height());
    if (growWidth == 0 && growHeight == 0)
        return;
    if (isVisible()) {
        // A shown window grows about its centre (a new editor once the product
        // has identified itself, a longer caption after a load), and stays on
        // the screen.
        const QRect frame = frameGeometry();
        QRect grown(frame.topLeft(), frame.size() + QSize(growWidth, growHeight));
        grown.moveCenter(frame.center());
        if (const QScreen* shown = screen()) {
            const QRect area = shown->availableGeometry();
            // The min keeps the right edge on the screen and the max then keeps the left edge
            // there, so a window wider than the screen runs off on the right. QRect's right() is
            // the last pixel inside, hence the + 1: for an area from 0 to 1919 and a width of 800,
            // the left edge goes no further than 1120.
            grown.moveLeft(std::max(area.left(), std::min(grown.left(), area.right() + 1 - grown.width())));
            grown.moveTop(std::max(area.top(), std::min(grown.top(), area.bottom() + 1 - grown.height())));
        }
        // setGeometry places the window without its frame, while grown was worked out with it.
        // Without this offset the window would creep up by the height of its title bar with each
        // growth.
        const QPoint client = geometry().topLeft() - frame.topLeft();
        setGeometry(QRect(grown.topLeft() + client, size() + QSize(growWidth, growHeight)));
        return;
    }
    // A window not yet shown has no place to keep, so it is simply centred again at its new size.
    const int32_t outerWidth = Twips::FromPixels(width() + growWidth);
    const int32_t outerHeight = Twips::FromPixels(height() + growHeight);
    KVOS::CentreForm(this, outerWidth, outerHeight, outerWidth, outerHeight);
}

// A replaced editor may still send layout requests until it is deleted; comparing with uiWidget_
// leaves those out. Resizing from here comes to rest, because FitEditor returns early once the
// client area is large enough. The event is passed on, as the editor's layout still needs it.
bool MainForm::eventFilter(QObject* watched, QEvent* event) {
    // An editor laid out by Qt asks for more room when a caption grows.
    if (watched == uiWidget_ && event->type() == QEvent::LayoutRequest && isVisible())
        FitEditor();
    return QMainWindow::eventFilter(watched, event);
}

// Second step of a swap. The history comes first because ArrangeControls freezes it, and the
// widget is shown last, so it appears in its final place.
void MainForm::OnInterfaceChanged() {
    SetHistoryObject(interface_->InterfaceHistory());
    ArrangeControls();
    if (uiWidget_)
        uiWidget_->show();
}

// Null selects the placeholder menu. That one has no connection to this window, so it is left out
// of the disconnect.
void MainForm::SetOptionsMenu(MenuList* menu) {
    if (optionsMenu_ && optionsMenu_ != noOptions_.get())
        disconnect(optionsMenu_, nullptr, this, nullptr);
    optionsMenu_ = menu ? menu : noOptions_.get();
    if (menu)
        GuardedConnect(menu, &MenuList::Changed, this, [this] { OptionsMenuChanged(); });
    OptionsMenuChanged();
}

// Follows the editor's messages, of which only "Update" matters here. The clipboard items are not
// refreshed at once: during a swap that happens in SetHistoryObject, through UpdateMenus.
void MainForm::SetClipboardMessenger(Messenger* messenger) {
    if (clipboardMessenger_)
        disconnect(clipboardMessenger_, nullptr, this, nullptr);
    clipboardMessenger_ = messenger;
    if (messenger)
        GuardedConnect(messenger, &Messenger::MessageReceived, this,
                       [this](const QString& message, QObject*&, QVariant&) {
                           if (message == QLatin1String("Update"))
                               UpdateClipboardMenu();
                       });
}

// Null means an editor without documents: the document commands disappear, while Exit and the
// recent files stay. The old history is disconnected even if the same one comes back, since
// connecting it twice would handle its signals twice.
void MainForm::SetHistoryObject(History* history) {
    if (history_)
        disconnect(history_, nullptr, this, nullptr);
    history_ = history;
    const bool has = history != nullptr;
    for (const char* name :
         {"mnuFileNew", "mnuFileSep1", "mnuFileOpen", "mnuFileSave", "mnuFileSaveAs", "mnuFileSep2"})
        Item(QLatin1String(name))->setVisible(has);
    for (const char* name : {"mnuFileNew", "mnuFileOpen", "mnuFileSave", "mnuFileSaveAs"})
        Item(QLatin1String(name))->setEnabled(has);
    if (history)
        ConnectHistory(history);
    UpdateMenus();
}

// Keeps the recent files, the caption and the undo items in step with the document. The handlers
// use mru_ without a test, so the history must be disconnected before that list is released, as
// Unload does.
void MainForm::ConnectHistory(History* history) {
    GuardedConnect(history, &History::FileOpened, this, [this](const QString& path) { mru_->AddFile(path); });
    GuardedConnect(history, &History::FileOpenFailed, this,
                   [this](const QString& path) { mru_->RemoveFile(path); });
    // Saving a.x under the name b.x renames its entry. A first save, which has no previous path,
    // or a save to the same path adds the file.
    GuardedConnect(history, &History::FileSaved, this, [this](const QString& path, const QString& previous) {
        if (!previous.isEmpty() && previous != path)
            mru_->RenameFile(previous, path);
        else
            mru_->AddFile(path);
    });
    GuardedConnect(history, &History::SaveStateChanged, this, [this] { UpdateCaption(); });
    GuardedConnect(history, &History::UndoStateChanged, this, [this] { UpdateUndoMenu(); });
}

void MainForm::UpdateMenus() {
    UpdateClipboardMenu();
    UpdateUndoMenu();
    UpdateCaption();
}

// Has three outcomes. If the editor answers all four questions, the clipboard items are shown and
// enabled by its answers. If not, but there is a history, the Edit menu keeps just Undo and Redo.
// With neither, the whole menu is hidden.
void MainForm::UpdateClipboardMenu() {
    std::optional<bool> abilities[4];
    if (ui_) {
        abilities[0] = Ask<bool>([this] { return ui_->Clipboard_CanCut(); });
        abilities[1] = Ask<bool>([this] { return ui_->Clipboard_CanCopy(); });
        abilities[2] = Ask<bool>([this] { return ui_->Clipboard_CanPaste(); });
        abilities[3] = Ask<bool>([this] { return ui_->Clipboard_CanDelete(); });
    }
    const char* names[4] = {"mnuEditCut", "mnuEditCopy", "mnuEditPaste", "mnuEditDelete"};
    // One missing answer is enough to treat the editor as having no clipboard commands. Without an
    // editor the four stay empty, with the same result.
    const bool answered = std::all_of(std::begin(abilities), std::end(abilities),
                                      [](const std::optional<bool>& a) { return a.has_value(); });
    QAction* edit = Item(QStringLiteral("mnuEdit"));
    QAction* separator = Item(QStringLiteral("mnuEditCutPasteSeparator"));
    if (answered) {
        for (int i = 0; i < 4; ++i) {
            Item(QLatin1String(names[i]))->setEnabled(*abilities[i]);
            Item(QLatin1String(names[i]))->setVisible(true);
        }
        separator->setVisible(true);
        edit->setVisible(true);
        return;
    }
    for (const char* name : names)
        Item(QLatin1String(name))->setEnabled(false);
    if (!history_) {
        edit->setVisible(false);
        return;
    }
    edit->setVisible(true);
    for (const char* name : names)
        Item(QLatin1String(name))->setVisible(false);
    separator->setVisible(false);
}

void MainForm::UpdateUndoMenu() {
    Item(QStringLiteral("mnuEditRedo"))->setEnabled(history_ && history_->CanRedo());
    Item(QStringLiteral("mnuEditUndo"))->setEnabled(history_ && history_->CanUndo());
}

// The editor's product name stands in for the program's name if the editor gives one, and a
// history builds its own caption around that name.
void MainForm::UpdateCaption() {
    QString name = kProgramName;
    if (ui_) {
        if (std::optional<QString> productName = Ask<QString>([this] { return ui_->ProductName(); }))
            name = *productName;
    }
    const QString caption = history_ ? history_->GetCaption(name, false) : name;
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

// Divides the client area between the editor and the update band. Freeze and Unfreeze must stay
// paired, so do not add an early return between them. Without an editor the band is left alone
// too, which lets a resize come in before the band exists.
void MainForm::ArrangeControls() {
    if (history_)
        history_->Freeze();
    if (uiWidget_) {
        // The band rises from the bottom edge by -DesiredTop twips; the editor keeps the rest.
        int bottom = client_->height();
        const int32_t bandTop = band_->DesiredTop();
        // With 15 twips to the pixel, a client height of 518 is 7770 twips; a DesiredTop of -600
        // leaves 7170, or 478 pixels. The band then starts at 478 and the editor gets the 478
        // pixels above it.
        if (bandTop < 0) {
            bottom = Twips::ToPixels(Twips::FromPixels(bottom) + bandTop);
            if (band_->y() != bottom)
                band_->move(band_->x(), bottom);
        }
        const int bandHeight = Twips::ToPixels(band_->DesiredHeight());
        if (band_->height() != bandHeight || band_->width() != client_->width())
            band_->resize(client_->width(), bandHeight);
        band_->setVisible(bandTop < 0);
        // An editor made after the band is stacked above it, so the band has to be brought forward
        // again.
        if (bandTop < 0)
            band_->raise();
        // A band taller than the client area would give a negative height, which becomes 0.
        uiWidget_->setGeometry(0, 0, client_->width(), std::max(0, bottom));
    }
    if (history_)
        history_->Unfreeze();
}

// Matches the menu's actions to the option list, adding and removing at the end and then renaming
// them all, so existing actions are reused. It has to run again when the list, the menu or the
// visibility of the update item changes.
void MainForm::OptionsMenuChanged() {
    QAction* autopatch = Item(QStringLiteral("mnuOptionsAutopatch"));
    int32_t n = optionsMenu_ ? optionsMenu_->count() : 0;
    // The placeholder is there to keep the menu from being empty. With the update item visible it
    // is dropped, so the menu shows that item alone, without a separator.
    if (n == 1 && optionsMenu_->Item(1) == kNoOptions && autopatch->isVisible())
        n = 0;
    QMenu* options = findChild<QMenu*>(QStringLiteral("mnuOptions"));
    while (optionsItems_.size() > n)
        delete optionsItems_.takeLast();
    while (optionsItems_.size() < n) {
        QAction* item = options->addAction(QString());
        item->setObjectName(QStringLiteral("mnuOptionsList"));
        // The handler reads the action's text at the click, because the action may have been given
        // another option since it was made.
        GuardedConnect(item, &QAction::triggered, this, [this, item] {
            const CommandScope running(commandDepth_);
            entryGate_->Commit();
            if (optionsMenu_)
                optionsMenu_->SelectItem(item->text());
        });
        optionsItems_.append(item);
    }
    Item(QStringLiteral("mnuOptionsSeparator"))->setVisible(n >= 1 && autopatch->isVisible());
    for (int32_t i = 1; i <= n; ++i)
        optionsItems_[i - 1]->setText(optionsMenu_->Item(i));
    Item(QStringLiteral("mnuOptions"))->setVisible(n >= 1 || autopatch->isVisible());
}

QStringList MainForm::RecentFileCaptions(const QStringList& files) {
    bool sameFolder = true;
    for (const QString& file : files) {
        if (KVIO::GetDirectory(file) != KVIO::GetDirectory(files.front())) {
            sameFolder = false;
            break;
        }
    }
    QStringList captions;
    for (qsizetype i = 0; i < files.size(); ++i) {
        // Doubled, an ampersand is shown as such; a single one would mark a shortcut letter and
        // vanish from the name.
        QString text = sameFolder ? KVIO::GetFileName(files[i]) : files[i];
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The number is filled in before the name is appended, so a "%1" in a file name stays as
        // it is.
        captions << QStringLiteral("&%1 ").arg(i + 1) + text;
    }
    return captions;
}

// Takes over the new list and reuses the existing items. Inserting before the separator keeps the
// items in list order.
void MainForm::RecentFilesChanged(const QStringList& files) {
    recentFiles_ = files;
    QMenu* file = findChild<QMenu*>(QStringLiteral("mnuFile"));
    QAction* separator = Item(QStringLiteral("mnuFileMRUSeparator"));
    while (mruItems_.size() > files.size())
        delete mruItems_.takeLast();
    while (mruItems_.size() < files.size()) {
        auto* item = new QAction(file);
        item->setObjectName(QStringLiteral("mnuFileMRU"));
        const qsizetype index = mruItems_.size();
        // The handler keeps a position and not a path, so a reused item opens the file now listed
        // there. Items come and go at the end, so a position stays right. OpenFile commits the
        // pending entry, so that is not done here.
        GuardedConnect(item, &QAction::triggered, this, [this, index] {
            const CommandScope running(commandDepth_);
            if (index < recentFiles_.size())
                OpenFile(recentFiles_[index]);
        });
        file->insertAction(separator, item);
        mruItems_.append(item);
    }
    separator->setVisible(!files.isEmpty());
    const QStringList captions = RecentFileCaptions(files);
    for (qsizetype i = 0; i < captions.size(); ++i)
        mruItems_[i]->setText(captions[i]);
}

// The base class goes first. Qt calls this directly and not through GuardedConnect, so RunHandler
// takes its place.
void MainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    KVDebug::RunHandler([this] { ArrangeControls(); });
}

void MainForm::closeEvent(QCloseEvent* event) {
    // The window has already been taken down: another close is accepted without asking again or
    // unloading twice.
    if (unloaded_) {
        event->accept();
        return;
    }
    const CommandScope running(commandDepth_);
    entryGate_->Commit();
    // Without a history there is nobody to object, so the answer starts as yes; ExitHistory turns
    // it into no when the document is to stay open.
    bool mayClose = true;
    KVDebug::RunHandler([&] { mayClose = !history_ || history_->ExitHistory(); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    Unload();
    event->accept();
}

// Takes the window's parts down; the order matters. The flag comes first, so that Busy() and a
// second close see it. The timer stops before the device is closed, the history is disconnected
// before the recent files it reports to are released, and the program's own shutdown comes last.
void MainForm::Unload() {
    unloaded_ = true;
    tmrUpdate_->stop();
    // No exit handshake at the end of the program.
    link_.Api().CloseDevice();
    // If no debug line was written, there is no form to finish. The connection is dropped instead,
    // so that a line written during shutdown does not create one.
    if (debugForm_)
        debugForm_->Done();
    else
        disconnect(firstDebugLine_);
    interface_->SetEditor(nullptr, interface_->InterfaceClass());
    SetClipboardMessenger(nullptr);
    SetHistoryObject(nullptr);
    // The recent-file list saves itself when released.
    mru_.reset();
    // Withdrawn before the shutdown below, which runs after this window has given up its parts.
    if (KVDebug::RegisteredDebugger() == debugger_.get())
        KVDebug::RegisterDebugger(nullptr);
    // A shutdown function that has been set takes the place of the program's own.
    if (shutDown_)
        shutDown_();
    else
        program_.startup().ShutDown(program_.launcher(), program_.ui(), program_.registry(), ProgramFolder());
}

// The two fields must be set before close(), which does not return until closeEvent, and with it
// Unload and the startup's ShutDown, has run.
void MainForm::RestartProgram(const QString& arguments) {
    Startup& startup = program_.startup();
    startup.RestartProgram = kLauncher;
    startup.RestartArguments = arguments;
    close();
    // Matters if the document refused the close: the program runs on, and a later plain Exit must
    // not restart it.
    startup.RestartProgram.clear();
    startup.RestartArguments.clear();
}

void MainForm::PowerCycle() {
    // Lasts until the method returns, so it covers the disconnect as well as the reset.
    BusyCursor busy(program_.ui());
    // Letting go of the product turns maintaining the link off; the page
    // shown still wants it as it was (the start page only sets it when made).
    const bool maintained = link_.MaintainConnection();
    link_.DisconnectAndBlock(true);
    link_.ResetDevice();
    link_.SetMaintainConnection(maintained);
    link_.UpdateReadyState();
}

// The helper is made on first use and kept in a member, so that it outlives this command while the
// installer is still running.
void MainForm::ReinstallDrivers() {
    // The restart note waits for the installer to end well: a failed install
    // installed nothing to restart for.
    if (!driverReinstall_)
        driverReinstall_ = std::make_unique<DriverReinstall>(program_.launcher(), program_.ui());
    driverReinstall_->Start(ProgramFolder(), kDriverInstaller);
}

void MainForm::ReprogramEEPROM() {
    IUi& ui = program_.ui();
    if (!link_.IsConnected()) {
        ui.MessageBox(QStringLiteral("No ") + kProgramName + QStringLiteral(" is connected."),
                      QString::fromLatin1(kErrorTitle), MessageIcon::Critical, MessageButtons::Ok);
        return;
    }
    // Declared outside the inner block, which ends the busy cursor before a message box waits for
    // the user.
    bool ok = false;
    {
        BusyCursor busy(ui);
        ok = KVFlash::ReprogramLinkEEPROM(link_.Api(), program_.random());
    }
    if (ok)
        ui.MessageBox(kProgramName +
                          QStringLiteral(" EEPROM reprogramming complete.\r\n\r\nPlease disconnect and "
                                         "reconnect the ") +
                          kProgramName + QStringLiteral(" for the change to take effect."),
                      QStringLiteral("Success"), MessageIcon::Information, MessageButtons::Ok);
    else
        ui.MessageBox(QStringLiteral("An error occured reprogramming the ") + kProgramName +
                          QStringLiteral(" EEPROM."),
                      QString::fromLatin1(kErrorTitle), MessageIcon::Information, MessageButtons::Ok);
}

AboutForm* MainForm::About() const {
    return about_;
}

// One About window is used again: if visible, it is brought to the front, and if hidden, it is
// shown again. It is created on the first call, with this window as its parent.
void MainForm::ShowAbout() {
    if (about_ && about_->isVisible()) {
        about_->raise();
        about_->activateWindow();
        return;
    }
    if (!about_)
        about_ = new AboutForm(BrandingForm::Shared().Logo(), BrandingForm::Shared().Icon(), this);
    about_->show();
}

// The setting is turned over in the registry and the check mark is then read back from it. Qt has
// already flipped the mark at the click, so the item ends up showing what is stored.
void MainForm::ToggleAutopatch() {
    platform::IRegistry& registry = program_.registry();
    KVOptions::SetAutopatchEnabled(registry, !KVOptions::AutopatchEnabled(registry));
    UpdateAutopatchCheck();
}

void MainForm::UpdateAutopatchCheck() {
    // setChecked does not emit triggered, so this cannot start ToggleAutopatch again.
    Item(QStringLiteral("mnuOptionsAutopatch"))->setChecked(KVOptions::AutopatchEnabled(program_.registry()));
}

QString MainForm::ProgramFolder() const {
    return QString::fromStdString(platform::ProgramFolder().string());
}

} // namespace app
