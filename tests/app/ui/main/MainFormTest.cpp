// The main window on Qt's offscreen platform with editors of every shape the
// editor contract allows, over the in-memory link library.

#include "app/ui/main/MainForm.h"
#include "app/core/base/debug/KVDebugger.h"
#include "app/core/base/system/IProcessLauncher.h"
#include "app/core/base/system/ProcessLauncher.h"
#include "app/core/base/uiseam/MenuList.h"
#include "app/core/base/uiseam/Messenger.h"
#include "app/core/documents/History.h"
#include "app/core/documents/KVDoNothingChange.h"
#include "app/core/host/KVInterface.h"
#include "app/core/host/MRUList.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVProductList.h"
#include "app/core/settings/KVOptions.h"
#include "app/core/settings/KVRegistry.h"
#include "app/core/startup/DriverReinstall.h"
#include "app/core/startup/Program.h"
#include "app/ui/ProductEditorFactory.h"
#include "app/ui/main/AboutForm.h"
#include "app/ui/main/CoreEditors.h"
#include "app/ui/main/DebugForm.h"
#include "app/ui/pages/DefaultControl.h"
#include "app/ui/pages/ProgrammerControl.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/RegistryStore.h"
#include "testkit/clock/ManualClock.h"
#include "testkit/files/TempFolder.h"
#include "testkit/link/FakeLinkApi.h"
#include "testkit/link/ProgrammingApi.h"
#include "testkit/process/ChildGate.h"
#include "testkit/qt/QtTestApp.h"
#include "testkit/random/ScriptedRandom.h"
#include "testkit/ui/RecordingUi.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/wait.h>

using namespace app;

namespace {

class RecordingLauncher : public IProcessLauncher {
public:
    bool Start(const std::string& path, const std::vector<std::string>& arguments) override {
        started.push_back({path, arguments});
        return true;
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> started;
};

// What a test editor offers beyond the two required members.
struct Offers {
    // Returned from UnloadUI: true lets the window replace this editor, false keeps it for the
    // rest of the window's life.
    bool unload = false;
    // Gives the editor a History, which is what brings up the file items and the Edit menu.
    bool history = false;
    bool clipboard = false;
    // Without a name the window's caption stays "KVLink".
    std::optional<QString> productName{};
    // No value means the editor has no options list at all, so OptionsMenu returns null.
    std::optional<QStringList> options{};
    // In twips, 15 to the pixel here: 6000 becomes 400 pixels. A zero in either dimension makes
    // the window ignore the suggestion.
    int32_t suggestedWidth = 0;
    int32_t suggestedHeight = 0;
    QSize minimum{}; // what its texts need, beyond the suggested size
};

// Remembers which file the documents asked the library to read.
class DocumentApi : public testkit::FakeLinkApi {
public:
    using FakeLinkApi::FakeLinkApi;
    // Notes the path before the fake answers, so a test can check which file was asked for even
    // when it cannot be read.
    int32_t SerReadLoad(const std::string& path) override {
        loadedPath = path;
        return FakeLinkApi::SerReadLoad(path);
    }
    std::string loadedPath;
};

// The histories here need a loader, but no test reads a record back, so every lookup gives null.
class NoRecords : public IHistoryLoader {
public:
    ChangePtr Load(const QString&) override { return nullptr; }
};

// An editor whose answers come from its Offers and from public flags a test may change while it is
// hosted. What the window does to it, such as the clipboard commands and the debugger it is
// handed, is kept for the checks.
class TestEditor : public QWidget, public IProductEditor {
public:
    // The argument is moved into offers_ first, so the body has to read offers_ and not the
    // emptied parameter. The history and the options list are made only when offered and are
    // children of this widget, so they go with it.
    TestEditor(const EditorServices& services, QWidget* parent, Offers offers)
        : QWidget(parent), offers_(std::move(offers)) {
        minimum = offers_.minimum;
        if (offers_.history) {
            history_ = new History(services.program.ui(), services.link.Api(), this);
            history_->SetFilter("Test Files|*.relay");
            history_->SetTypeCode("TEST");
            history_->SetHistoryLoader(std::make_shared<NoRecords>());
        }
        if (offers_.options) {
            options_ = new MenuList(this);
            for (const QString& item : *offers_.options)
                options_->Add(item);
        }
    }
    void ProcessPacket(const KVPacket&) override {}
    void UpdateReadyState(bool ready) override { readyStates.push_back(ready); }
    bool UnloadUI() override { return offers_.unload; }
    bool SetInterfaceChanger(KVInterfaceChanger* changer) override {
        changer_ = changer;
        return true;
    }
    History* HistoryObject() override { return history_; }
    std::optional<QString> ProductName() const override { return offers_.productName; }
    // Answers true even when nothing was suggested and then hands out zeros, which leaves it to
    // the window to ignore them.
    bool GetSuggestedClientSize(int32_t& width, int32_t& height) override {
        width = offers_.suggestedWidth;
        height = offers_.suggestedHeight;
        return true;
    }
    // A default QSize is invalid, so an editor that set no minimum falls back to the widget's own
    // hint.
    QSize minimumSizeHint() const override {
        return minimum.isValid() ? minimum : QWidget::minimumSizeHint();
    }
    MenuList* OptionsMenu() override { return options_; }
    bool SetDebugger(KVDebugger* debugger) override {
        debugger_ = debugger;
        return true;
    }
    // A null messenger tells the window that the editor has no clipboard commands. When there is
    // one, its "Update" message makes the window read the Can flags again.
    Messenger* Clipboard_Messenger() override { return offers_.clipboard ? &messenger : nullptr; }
    std::optional<bool> Clipboard_CanCut() const override { return Can(canCut); }
    std::optional<bool> Clipboard_CanCopy() const override { return Can(canCopy); }
    std::optional<bool> Clipboard_CanPaste() const override { return Can(canPaste); }
    std::optional<bool> Clipboard_CanDelete() const override { return Can(canDelete); }
    void Clipboard_Cut() override { clipboardCalls << "cut"; }
    void Clipboard_Paste() override { clipboardCalls << "paste"; }

    // A click on the page that asks for another editor, then goes on with
    // its own work (as the start page's pictures do).
    void Choose(const QString& className) {
        // The window takes this editor down inside this call. The increment after it writes to the
        // same object, so it is valid only because the window delays the deletion until the
        // handler has returned.
        changer_->SetClass(className);
        ++clicks;
    }

    // The starting state enables Cut and Copy and leaves Paste and Delete disabled. A change here
    // reaches the menus only after the messenger has sent "Update".
    bool canCut = true, canCopy = true, canPaste = false, canDelete = false;
    Messenger messenger;
    std::vector<bool> readyStates;
    QStringList clipboardCalls;
    KVDebugger* debugger_ = nullptr;
    int clicks = 0;
    // Starts as the offered minimum but can be raised later, to act as an editor whose texts have
    // grown.
    QSize minimum; // what its texts need, beyond the suggested size

private:
    // Keeps two answers apart: no value means there is no clipboard, so the items are hidden,
    // while false means the command is not possible now, so its item is disabled.
    std::optional<bool> Can(bool value) const {
        return offers_.clipboard ? std::optional<bool>(value) : std::nullopt;
    }
    Offers offers_;
    History* history_ = nullptr;
    MenuList* options_ = nullptr;
    // Handed over by the window when it hosts the editor. Choose uses it without a check, so it
    // may be called only on a hosted editor.
    KVInterfaceChanger* changer_ = nullptr;
};

// The class shown first, and the one that stays when the class asked for has no editor. The
// fixture registers a test editor under it in place of the real start page.
const QString kStartPage = QStringLiteral("KVLink.DefaultControl");

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::EnsureQApplication();
        // The desktop files written at each exit go to a folder of this test program.
        static const testkit::TempFolder home{"mainform-home"};
        // The folder is static, so it is made once and stays valid for all the tests of this
        // fixture.
        qputenv("XDG_DATA_HOME", home.File("data").c_str());
        program = std::make_unique<Program>(ui, api, clock, launcher, registry);
        // Debug lines are shown only in debug mode. Without this the debug window would not open.
        program->startup().ParseCommandLine(QStringLiteral("-debug"));
        link = std::make_unique<KVCommLink>(api, KVProducts::ProductList(), program->startup(), clock, clock);
        // The one class of the standard set that agrees to be replaced, so a swap to another of
        // them is final.
        Register(kStartPage, Offers{.unload = true});
        // The fullest editor: a document, a clipboard and a product name. The classes below each
        // leave out a part, so that a menu can be traced to the offer that brings it up.
        Register("Test.Document",
                 Offers{.history = true, .clipboard = true, .productName = QString("KVLight")});
        Register("Test.History", Offers{.history = true, .productName = QString("CorEEPROM")});
        Register("Test.Bare", Offers{});
        Register("Test.Options", Offers{.options = QStringList{"Alpha", "B&eta", "Gamma"},
                                        .suggestedWidth = 6000,
                                        .suggestedHeight = 3000});
        form = std::make_unique<MainForm>(*program, *link, editors);
        // Connected before Initialize is called, so lines written during the start are caught as
        // well.
        QObject::connect(&form->Debugger(), &KVDebugger::WritingLine,
                         [this](const QString& l) { lines << l; });
    }
    // The window refers to the program, the link and the editors, so it is destroyed while they
    // are all still there. A second call finds an empty pointer and does nothing.
    void TearDown() override { form.reset(); }

    // The lambda keeps its own copy of the offers, so one registration can make editors for
    // several windows.
    void Register(const QString& className, Offers offers) {
        editors.Register(className, [offers](const EditorServices& services, QWidget* parent) {
            return new TestEditor(services, parent, offers);
        });
    }
    // Null when the hosted editor is not a TestEditor, as with the real start page.
    TestEditor* Editor() const { return dynamic_cast<TestEditor*>(form->UI()); }
    bool Visible(const char* name) const { return form->Item(QLatin1String(name))->isVisible(); }
    bool Enabled(const char* name) const { return form->Item(QLatin1String(name))->isEnabled(); }

    testkit::TempFolder settingsFolder{"mainform"};
    platform::RegistryStore registry{settingsFolder.File("registry")};
    testkit::RecordingUi ui;
    testkit::ManualClock clock{1000};
    // Takes the address of the clock, so it must be declared after it.
    DocumentApi api{&clock};
    RecordingLauncher launcher;
    std::unique_ptr<Program> program;
    std::unique_ptr<KVCommLink> link;
    ProductEditorFactory editors;
    std::unique_ptr<MainForm> form;
    QStringList lines;
};

// The debug window is made with the first line it has to show, and that line is not lost.
TEST_F(MainFormTest, TheDebugWindowAppearsWithItsFirstLine) {
    EXPECT_EQ(form->findChild<DebugForm*>(), nullptr);
    form->Debugger().WriteLine("first");
    form->Debugger().WriteLine("second");
    auto* debug = form->findChild<DebugForm*>();
    ASSERT_NE(debug, nullptr);
    EXPECT_TRUE(debug->isVisible());
    // Lines are queued and reach the view on a timer. Flush brings them in at once, without an
    // event loop.
    debug->Flush();
    EXPECT_EQ(debug->DebugText()->toPlainText(), "first\nsecond\n");
}

// The interface keeps the name of the class it was asked for, although the editor on the window is
// the start page. The two are checked separately, and a debug line must explain the difference.
TEST_F(MainFormTest, AClassWithoutAnEditorShowsTheStartPageAndSaysSo) {
    form->Initialize(QString());
    // A normal start selects the light editor, which this program does not have.
    EXPECT_EQ(form->Interface().InterfaceClass(), "KVLink.KVLightControl");
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(form->findChild<QWidget*>("UI"), form->UIWidget());
    EXPECT_TRUE(
        lines.contains("There is no editor for the class KVLink.KVLightControl; the start page stays."));
    EXPECT_EQ(form->windowTitle(), "KVLink");
    EXPECT_FALSE(Visible("mnuFileNew"));
    EXPECT_FALSE(Visible("mnuEdit")); // no history, no clipboard
}

// What the menus must show for one editor: fileItems follows the history, edit needs a history or
// a clipboard, and clipboardItems needs the clipboard alone.
struct MenuCase {
    const char* editorClass;
    bool fileItems;
    bool edit;
    bool clipboardItems;
    const char* caption;
};

TEST_F(MainFormTest, MenusFollowTheEditorAfterASwap) {
    const MenuCase cases[] = {
        {"Test.Document", true, true, true, "KVLight"},
        {"Test.History", true, true, false, "CorEEPROM"},
        {"Test.Bare", false, false, false, "KVLink"},
        {"Test.Options", false, false, false, "KVLink"},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.editorClass);
        // A swap is final here, as none of the listed editors gives way, so each case needs a new
        // window with its own start page.
        SetUp();
        form->Initialize(QString());
        TestEditor* startPage = Editor();
        QPointer<QWidget> oldWidget = form->UIWidget();
        startPage->Choose(c.editorClass);
        // The start page asked from its own handler: it is off the window but
        // not destroyed until that handler has returned.
        ASSERT_TRUE(oldWidget);
        // Reads the old editor after it was replaced, which would touch freed memory if the window
        // had deleted it at once.
        EXPECT_EQ(startPage->clicks, 1);
        EXPECT_FALSE(oldWidget->isVisible());
        // A deferred deletion waits for an event loop, and none runs in this test, so the pending
        // ones are carried out by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(oldWidget);

        EXPECT_EQ(form->Interface().InterfaceClass(), c.editorClass);
        EXPECT_EQ(form->findChild<QWidget*>("UI"), form->UIWidget());
        EXPECT_EQ(Editor()->debugger_, &form->Debugger());
        for (const char* item :
             {"mnuFileNew", "mnuFileSep1", "mnuFileOpen", "mnuFileSave", "mnuFileSaveAs", "mnuFileSep2"})
            EXPECT_EQ(Visible(item), c.fileItems) << item;
        for (const char* item : {"mnuFileNew", "mnuFileOpen", "mnuFileSave", "mnuFileSaveAs"})
            EXPECT_EQ(Enabled(item), c.fileItems) << item;
        EXPECT_EQ(Visible("mnuEdit"), c.edit);
        // The single items are checked only when the menu itself is shown. Test.History is the
        // case that separates the two: it has an Edit menu for undo and redo, but no clipboard
        // items.
        if (c.edit) {
            for (const char* item :
                 {"mnuEditCut", "mnuEditCopy", "mnuEditPaste", "mnuEditDelete", "mnuEditCutPasteSeparator"})
                EXPECT_EQ(Visible(item), c.clipboardItems) << item;
        }
        EXPECT_EQ(form->windowTitle(), c.caption);
        // A new document has no changes yet, so there is nothing to undo or redo.
        EXPECT_FALSE(Enabled("mnuEditUndo"));
        EXPECT_FALSE(Enabled("mnuEditRedo"));
        // Only the start page is ever replaced.
        Editor()->Choose(kStartPage);
        // The editor's UnloadUI answers false, so the request for the start page changes nothing.
        EXPECT_EQ(form->Interface().InterfaceClass(), c.editorClass);
        TearDown();
    }
}

TEST_F(MainFormTest, EditMenuAndCaptionFollowTheDocumentAndTheClipboard) {
    form->Initialize(QString());
    Editor()->Choose("Test.Document");
    TestEditor* editor = Editor();
    EXPECT_TRUE(Enabled("mnuEditCut"));
    EXPECT_TRUE(Enabled("mnuEditCopy"));
    EXPECT_FALSE(Enabled("mnuEditPaste"));
    EXPECT_FALSE(Enabled("mnuEditDelete"));
    // Commands run only while the editor says it can.
    form->Item("mnuEditCut")->trigger();
    // Triggering a disabled action does nothing in Qt, so "cut" stays the one recorded call.
    form->Item("mnuEditPaste")->trigger();
    EXPECT_EQ(editor->clipboardCalls, QStringList{"cut"});

    editor->canPaste = true;
    editor->canCut = false;
    // Setting the flags alone tells the window nothing. This message makes it ask again, and Paste
    // and Cut change places.
    editor->messenger.Notify("Update", editor);
    EXPECT_TRUE(Enabled("mnuEditPaste"));
    EXPECT_FALSE(Enabled("mnuEditCut"));

    // An edit marks the document unsaved and can be undone.
    form->HistoryObject()->Record(std::make_shared<KVDoNothingChange>());
    EXPECT_EQ(form->windowTitle(), "KVLight*");
    EXPECT_TRUE(Enabled("mnuEditUndo"));
    // One change was recorded, so a single undo empties the undo side and fills the redo side.
    form->Item("mnuEditUndo")->trigger();
    EXPECT_FALSE(Enabled("mnuEditUndo"));
    EXPECT_TRUE(Enabled("mnuEditRedo"));
}

// One row of the rule for the Options menu. The menu holds the editor's list, a separator and the
// item for automatic updates, and the row says which of them must be visible.
struct OptionsCase {
    const char* name;
    // Initialize makes the update item visible. False leaves the window as it was built, without
    // an editor.
    bool initialized;
    QStringList items; // the editor's list; empty: the editor has none
    QStringList shown;
    bool separator;
    bool menu;
};

// The entry "(No Options)" is a filler. It is listed only while nothing else would be in the menu,
// and once the update item is there it goes, together with the separator. With "Alpha" in the
// list, the item, the separator and the update item are all visible.
TEST_F(MainFormTest, OptionsMenuCountRule) {
    const OptionsCase cases[] = {
        {"no list: just the update item", true, {}, {}, false, true},
        {"only (No Options): just the update item", true, {"(No Options)"}, {}, false, true},
        {"one real item", true, {"Alpha"}, {"Alpha"}, true, true},
        {"three items", true, {"Alpha", "Beta", "Gamma"}, {"Alpha", "Beta", "Gamma"}, true, true},
        {"before the update item is shown, (No Options) is listed", false, {}, {"(No Options)"}, false, true},
    };
    for (const OptionsCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The editors outlive each case, so registering the name again has to replace the previous
        // case's editor. Otherwise the third case would still show "(No Options)".
        if (!c.items.isEmpty())
            Register("Test.Listed", Offers{.unload = true, .options = c.items});
        if (c.initialized) {
            form->Initialize(QString());
            if (!c.items.isEmpty())
                Editor()->Choose("Test.Listed");
        } else {
            // No editor is hosted in this case, so the rule is run directly instead of through a
            // swap.
            form->OptionsMenuChanged();
        }
        QStringList shown;
        // Hidden items may stay in the list, so only the visible ones count as shown.
        for (QAction* item : form->OptionsListItems())
            if (item->isVisible())
                shown << item->text();
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(Visible("mnuOptionsSeparator"), c.separator);
        EXPECT_EQ(Visible("mnuOptions"), c.menu);
        TearDown();
    }
}

TEST_F(MainFormTest, OptionsListFollowsTheEditorsChangesAndSelects) {
    form->Initialize(QString());
    Editor()->Choose("Test.Options");
    ASSERT_EQ(form->OptionsListItems().size(), 3);
    MenuList* list = Editor()->OptionsMenu();
    auto messenger = std::make_shared<Messenger>();
    QStringList selected;
    QObject::connect(messenger.get(), &Messenger::MessageReceived,
                     [&](const QString& m, QObject*&, QVariant& v) { selected << m + ":" + v.toString(); });
    // From here on a selection in this list is reported to the test's messenger, while the window
    // must still follow the list's own changes.
    list->Initialize(messenger);
    list->Add("Delta");
    ASSERT_EQ(form->OptionsListItems().size(), 4);
    EXPECT_EQ(form->OptionsListItems()[3]->text(), "Delta");
    // Index 1 is "B&eta". The message must carry the item's text unchanged, with its single
    // ampersand, and not a caption prepared for display.
    form->OptionsListItems()[1]->trigger();
    EXPECT_EQ(selected, QStringList{"MenuItemSelected:B&eta"});
}

// A caption is "&" with the position, then the name, with each ampersand in the name doubled so
// that the menu does not take it for a shortcut. One file in another folder switches every caption
// to the full path: x and z share /home/a, but y in /home/b makes all three show their folders.
// "/R&D" is dropped when shared and becomes "/R&&D" when shown.
TEST(RecentFileCaptions, FileNamesOnlyWhenAllShareOneFolder) {
    struct Case {
        QStringList files;
        QStringList captions;
    };
    const Case cases[] = {
        {{}, {}},
        {{"/home/a/x.kvlight"}, {"&1 x.kvlight"}},
        {{"/home/a/x.kvlight", "/home/a/Tom & Jerry.relay"}, {"&1 x.kvlight", "&2 Tom && Jerry.relay"}},
        {{"/home/a/x.kvlight", "/home/b/y.relay", "/home/a/z.relay"},
         {"&1 /home/a/x.kvlight", "&2 /home/b/y.relay", "&3 /home/a/z.relay"}},
        {{"/R&D/a.relay", "/R&D/b.relay"}, {"&1 a.relay", "&2 b.relay"}},
        {{"/R&D/a.relay", "/b.relay"}, {"&1 /R&&D/a.relay", "&2 /b.relay"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainForm::RecentFileCaptions(c.files), c.captions) << c.files.join(",").toStdString();
}

TEST_F(MainFormTest, RecentFileItemsAndTheirSeparator) {
    form->RecentFilesChanged({"/a/one.relay", "/a/two.relay"});
    ASSERT_EQ(form->RecentFileItems().size(), 2);
    EXPECT_EQ(form->RecentFileItems()[1]->text(), "&2 two.relay");
    EXPECT_TRUE(Visible("mnuFileMRUSeparator"));
    // An empty list must remove the old items and hide the separator, which would otherwise divide
    // nothing.
    form->RecentFilesChanged({});
    EXPECT_TRUE(form->RecentFileItems().isEmpty());
    EXPECT_FALSE(Visible("mnuFileMRUSeparator"));
}

TEST_F(MainFormTest, RecentFilesFollowTheDocumentsEvents) {
    // The class that .relay documents belong to, so a recent file can be opened in the editor
    // already on the window.
    Register("KVLink.KVRelayControl", Offers{.history = true, .productName = QString("KVRelay")});
    form->Initialize(QString());
    Editor()->Choose("KVLink.KVRelayControl");
    History* history = form->HistoryObject();
    ASSERT_NE(history, nullptr);
    // Reads the items anew on each call, because a change of the list may replace them.
    auto captions = [this] {
        QStringList texts;
        for (QAction* item : form->RecentFileItems())
            texts << item->text();
        return texts;
    };
    // The events are emitted directly, so no file has to exist. The newest file comes first, and
    // as both are in /docs the captions show names only.
    emit history->FileOpened("/docs/Tom & Jerry.relay");
    emit history->FileOpened("/docs/b.relay");
    EXPECT_EQ(captions(), (QStringList{"&1 b.relay", "&2 Tom && Jerry.relay"}));
    EXPECT_TRUE(Visible("mnuFileMRUSeparator"));
    // The arguments are the new path and the previous one. The document has moved, so
    // /docs/b.relay gives up its place to the new path, and the two different folders bring back
    // full paths.
    emit history->FileSaved("/elsewhere/c.relay", "/docs/b.relay");
    EXPECT_EQ(captions(), (QStringList{"&1 /elsewhere/c.relay", "&2 /docs/Tom && Jerry.relay"}));
    // With no previous path nothing is removed. The file is already in the list, so it moves to
    // the front instead of appearing twice.
    emit history->FileSaved("/docs/Tom & Jerry.relay", "");
    EXPECT_EQ(captions(), (QStringList{"&1 /docs/Tom && Jerry.relay", "&2 /elsewhere/c.relay"}));

    // An item opens its document; one that cannot be read leaves the list.
    form->RecentFileItems()[1]->trigger();
    EXPECT_EQ(captions(), QStringList{"&1 Tom && Jerry.relay"});
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].title, "Error");
}

// The extension is compared without regard to case, as ".RELAY" shows. A name that leads to no
// document must still cause exactly one box, while an empty name is a normal start and causes
// none.
TEST_F(MainFormTest, TheStartDocumentChoosesTheEditorByItsExtension) {
    struct Case {
        const char* path;
        const char* editorClass;
        bool told; // a box says why the document did not open
    };
    const Case cases[] = {
        {"/nowhere/lights.RELAY", "KVLink.KVRelayControl", true}, // its document reports the missing file
        // The link's class, whose editor here keeps no document: never a silent start.
        {"/nowhere/notes.txt", "KVLink.KVLightControl", true},
        {"", "KVLink.KVLightControl", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SetUp();
        Register("KVLink.KVRelayControl", Offers{.history = true, .productName = QString("KVRelay")});
        form->Initialize(c.path);
        EXPECT_EQ(form->Interface().InterfaceClass(), c.editorClass);
        EXPECT_EQ(ui.boxes.size(), c.told ? 1u : 0u);
        TearDown();
        // The recording interface is not rebuilt by SetUp, so the boxes of this case would be
        // counted in the next.
        ui.boxes.clear();
    }
}

// Later runs start in other folders: a start document named relative to
// this run's folder is opened (and so remembered) by its full path.
TEST_F(MainFormTest, ARelativeStartDocumentIsOpenedByItsFullPath) {
    Register("KVLink.KVRelayControl", Offers{.history = true, .productName = QString("KVRelay")});
    testkit::TempFolder folder{"mainform-run"};
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(folder.Path()));
    form->Initialize("lights.relay");
    // The current folder belongs to the whole process, so it is put back before the check and
    // later tests are not affected.
    QDir::setCurrent(previous);
    EXPECT_EQ(api.loadedPath, folder.File("lights.relay"));
}

TEST_F(MainFormTest, TheAutomaticUpdateItemTogglesTheSetting) {
    form->Initialize(QString());
    QAction* item = form->Item("mnuOptionsAutopatch");
    EXPECT_TRUE(item->isVisible());
    // The check is for a change and not for a fixed value, so it does not depend on the default of
    // the setting.
    const bool before = item->isChecked();
    item->trigger();
    EXPECT_NE(item->isChecked(), before);
    // A new window reads the stored setting.
    form = std::make_unique<MainForm>(*program, *link, editors);
    EXPECT_NE(form->Item("mnuOptionsAutopatch")->isChecked(), before);
    // Toggled back in the second window, which shows that it works from the value it read.
    form->Item("mnuOptionsAutopatch")->trigger();
    EXPECT_EQ(form->Item("mnuOptionsAutopatch")->isChecked(), before);
}

// Each program keeps its options, recent files and file associations in the
// store it was given, even with another program beside it in this process.
TEST_F(MainFormTest, TwoProgramsSideBySideKeepToTheirOwnStores) {
    testkit::TempFolder otherFolder{"mainform-other"};
    platform::RegistryStore otherRegistry(otherFolder.File("registry"));
    testkit::RecordingUi otherUi;
    RecordingLauncher otherLauncher;
    // Shares the library and the clock with the fixture's program but has its own interface,
    // launcher and registry. A setting that crossed over could therefore come only from state
    // shared inside the process.
    Program other(otherUi, api, clock, otherLauncher, otherRegistry);
    KVCommLink otherLink(api, KVProducts::ProductList(), other.startup(), clock, clock);
    auto otherForm = std::make_unique<MainForm>(other, otherLink, editors);
    form->Initialize(QString());
    otherForm->Initialize(QString());
    form->show();
    otherForm->show();

    // Both settings start switched off. One is switched on, and then each window's item and each
    // store are checked, so a leak in either would show.
    otherForm->Item("mnuOptionsAutopatch")->trigger();
    EXPECT_TRUE(otherForm->Item("mnuOptionsAutopatch")->isChecked());
    EXPECT_TRUE(KVOptions::AutopatchEnabled(otherRegistry));
    EXPECT_FALSE(form->Item("mnuOptionsAutopatch")->isChecked());
    EXPECT_FALSE(KVOptions::AutopatchEnabled(registry));

    form->RecentFiles()->AddFile("/d/mine.relay");
    otherForm->RecentFiles()->AddFile("/d/theirs.relay");
    const QString extensionKey = QStringLiteral("Software\\Classes\\.kvlight");
    // File associations are written when a window exits. The fixture's window is still open at
    // this point, so its store must not have the key yet.
    otherForm->Item("mnuFileExit")->trigger();
    EXPECT_TRUE(otherRegistry.KeyExists(extensionKey.toStdString())) << "written at the exit";
    EXPECT_FALSE(registry.KeyExists(extensionKey.toStdString()));
    form->Item("mnuFileExit")->trigger();

    // Gives a marker when the settings key is missing, so that a failure can be told from an empty
    // list.
    auto stored = [](platform::IRegistry& store) {
        auto key = KVRegistry::OpenSettingsKey(store);
        return key ? key->StringArrays(QStringLiteral("MRUList")) : QStringList{"<no key>"};
    };
    EXPECT_EQ(stored(registry), QStringList{"/d/mine.relay"});
    EXPECT_EQ(stored(otherRegistry), QStringList{"/d/theirs.relay"});
}

TEST_F(MainFormTest, SuggestedSizeResizesTheClientAreaOnlyWhenBothAreGiven) {
    form->Initialize(QString());
    form->show();
    QCoreApplication::processEvents();
    const QSize before = form->centralWidget()->size();
    EXPECT_EQ(before, QSize(734, 518)); // 11010 x 7770 twips as designed
    // A width without a height must leave the whole size alone, not just the height. The editor
    // agrees to be replaced, so the same window can go on to the next one.
    Register("Test.Zero", Offers{.unload = true, .suggestedWidth = 6000, .suggestedHeight = 0});
    Editor()->Choose("Test.Zero");
    EXPECT_EQ(form->centralWidget()->size(), before);
    Editor()->Choose("Test.Options"); // 6000 x 3000 twips
    QCoreApplication::processEvents();
    // At 15 twips to the pixel, 6000 by 3000 gives 400 by 200.
    EXPECT_EQ(form->centralWidget()->size(), QSize(400, 200));
    EXPECT_EQ(form->UIWidget()->geometry(), QRect(0, 0, 400, 200));
}

// A shown window that grows for an editor needing more than its suggested
// size (a product that has identified itself, a caption that grew) grows
// about its centre, and stays on the screen near an edge.
TEST_F(MainFormTest, AShownWindowGrowsAboutItsCentreOnTheScreen) {
    Register(
        "Test.Wide",
        Offers{.unload = true, .suggestedWidth = 6000, .suggestedHeight = 3000, .minimum = QSize(560, 260)});
    Register("Test.Suggested", Offers{.unload = true, .suggestedWidth = 6000, .suggestedHeight = 3000});
    form->Initialize(QString());
    form->show();
    Editor()->Choose("Test.Suggested");
    QCoreApplication::processEvents();
    const QRect area = form->screen()->availableGeometry();
    // Where the suggested size centres the window.
    const QPoint centre = form->frameGeometry().center();

    Editor()->Choose("Test.Wide");
    QCoreApplication::processEvents();
    EXPECT_EQ(form->centralWidget()->size(), QSize(560, 260));
    QRect grown = form->frameGeometry();
    // Centres are whole pixels, so halving an odd size may shift them by one.
    EXPECT_LE(std::abs(grown.center().x() - centre.x()), 1);
    EXPECT_LE(std::abs(grown.center().y() - centre.y()), 1);

    // At the screen's right edge the editor asks for more room.
    form->move(area.right() + 1 - grown.width(), area.top() + 10);
    QCoreApplication::processEvents();
    Editor()->minimum = QSize(600, 260);
    QEvent request(QEvent::LayoutRequest);
    // Sent directly, as a layout would send it when the minimum changes, so the window has resized
    // when the call returns.
    QCoreApplication::sendEvent(form->UIWidget(), &request);
    EXPECT_EQ(form->centralWidget()->size(), QSize(600, 260));
    grown = form->frameGeometry();
    // Growing by 40 pixels about the centre would push 20 of them off the screen. The window moves
    // left instead and keeps its right edge on the screen's.
    EXPECT_EQ(grown.right(), area.right());
    EXPECT_TRUE(area.contains(grown)) << grown.x() << "," << grown.y();
}

// The editor of the start document is sited before the window is first
// shown, when its client area has not been laid out yet.
TEST_F(MainFormTest, TheStartDocumentsEditorSizesTheWindowBeforeItIsShown) {
    Register("KVLink.KVRelayControl",
             Offers{.history = true, .suggestedWidth = 6000, .suggestedHeight = 3000});
    form->Initialize("/nowhere/lights.relay");
    form->show();
    QCoreApplication::processEvents();
    // The first show must not bring back the designed size of 734 by 518.
    EXPECT_EQ(form->centralWidget()->size(), QSize(400, 200));
    EXPECT_EQ(form->UIWidget()->geometry(), QRect(0, 0, 400, 200));
}

// A restart command and the arguments the launcher must be given for it.
struct RestartCase {
    const char* item;
    std::vector<std::string> arguments;
};

TEST_F(MainFormTest, RestartClosesTheWindowThenStartsTheLauncher) {
    const RestartCase cases[] = {
        {"mnuHelpTroubleshootingRestartKVLinkInDebugMode", {"-debug2"}},
        {"mnuHelpTroubleshootingRestartKVLinkNormally", {}},
    };
    const std::string launcherPath = (platform::ProgramFolder() / "KVLink").string();
    for (const RestartCase& c : cases) {
        SCOPED_TRACE(c.item);
        SetUp();
        form->Initialize(QString());
        Editor()->Choose("Test.Document");
        // An unsaved change makes the window ask before it closes, which gives the test a point at
        // which to cancel.
        form->HistoryObject()->Record(std::make_shared<KVDoNothingChange>());
        form->show();

        // The user cancels the save question: the window stays, nothing starts.
        ui.boxAnswers = {MessageResult::Cancel};
        form->Item(c.item)->trigger();
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(launcher.started.empty());
        EXPECT_EQ(api.closes, 0);
        // A cancelled restart must also forget its request. If it stayed set, a plain exit later
        // on would start the launcher.
        EXPECT_TRUE(program->startup().RestartProgram.isEmpty());
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].title, "KVLink");

        // The user discards the changes: the window closes, then the launcher starts.
        ui.boxAnswers = {MessageResult::No};
        form->Item(c.item)->trigger();
        EXPECT_FALSE(form->isVisible());
        // Closing the window closes the library exactly once, and the cancelled attempt above did
        // not count.
        EXPECT_EQ(api.closes, 1);
        ASSERT_EQ(launcher.started.size(), 1u);
        EXPECT_EQ(launcher.started[0].first, launcherPath);
        EXPECT_EQ(launcher.started[0].second, c.arguments);
        // The request is cleared once it has been carried out, so it cannot be carried out twice.
        EXPECT_TRUE(program->startup().RestartProgram.isEmpty());
        EXPECT_TRUE(program->startup().RestartArguments.isEmpty());
        TearDown();
        // These recorders outlive the case, and the next one expects them to be empty again.
        launcher.started.clear();
        ui.boxes.clear();
        api.closes = 0;
    }
}

TEST_F(MainFormTest, ExitWithoutARestartStartsNothing) {
    form->Initialize(QString());
    form->show();
    form->Item("mnuFileExit")->trigger(); // hidden with no history, but Exit stays
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(launcher.started.empty());
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(MainFormTest, TroubleshootingCommands) {
    form->Initialize(QString());
    EXPECT_EQ(form->Item("mnuHelpTroubleshootingPowerCycle")->text(), "Power &Cycle KVLink-Attached Device");
    EXPECT_EQ(form->Item("mnuHelpTroubleshootingRestartKVLink")->text(), "&Restart KVLink");

    // The recording launcher claims success and leaves no process to wait for, so the note about
    // the restart comes within this call. The wait for a real installer is tested further down.
    form->Item("mnuHelpTroubleshootingReinstallKVLinkDrivers")->trigger();
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0].first, (platform::ProgramFolder() / "Portfit").string());
    EXPECT_TRUE(launcher.started[0].second.empty());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "You will need to restart KVLink to use the newly installed drivers.");
    EXPECT_EQ(ui.boxes[0].title, "Restart Needed");
    EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Information);

    form->Item("mnuHelpTroubleshootingReprogramKVLinkEEPROM")->trigger();
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[1].text, "No KVLink is connected.");
    EXPECT_EQ(ui.boxes[1].title, "Error");
    EXPECT_EQ(ui.boxes[1].icon, MessageIcon::Critical);

    // Connected: the library is asked and its refusal reported.
    api.attached = {testkit::NativeAdapter()};
    // Attaching an adapter to the fake is not enough: the link learns of it at its next update.
    link->Update();
    ASSERT_TRUE(link->IsConnected());
    form->Item("mnuHelpTroubleshootingReprogramKVLinkEEPROM")->trigger();
    ASSERT_EQ(ui.boxes.size(), 3u);
    EXPECT_EQ(ui.boxes[2].text, "An error occured reprogramming the KVLink EEPROM.");
    // The busy sign must be off before the box opens, or the user would see it while having to
    // answer.
    EXPECT_FALSE(ui.boxes[2].busyWhenShown);

    form->Item("mnuHelpTroubleshootingPowerCycle")->trigger();
    // The power cycle resets the device once and must not leave the interface busy.
    EXPECT_FALSE(ui.busy);
    EXPECT_EQ(api.resets, 1);
}

// A stand-in driver installer where the program looks for it, removed again
// with the object.
class StandInInstaller {
public:
    // The stream is a temporary that closes at the end of its statement. It has to be closed
    // before the script is started, as Linux refuses to run a file that is still open for writing.
    explicit StandInInstaller(const std::string& script) {
        std::ofstream(path_) << "#!/bin/sh\n" << script;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
    }
    ~StandInInstaller() { std::filesystem::remove(path_); }
    // A copy would delete the script when destroyed, while the first object still needs it.
    StandInInstaller(const StandInInstaller&) = delete;
    StandInInstaller& operator=(const StandInInstaller&) = delete;

private:
    // Set before the constructor's body runs, which writes to it. The path is fixed, so just one
    // of these objects may exist at a time.
    std::filesystem::path path_ = platform::ProgramFolder() / "Portfit";
};

// Runs the window over real child processes. The base SetUp builds everything on the recording
// launcher, so the window, link and program are taken down and built again on the real one.
class MainFormInstallerTest : public MainFormTest {
protected:
    // The window over the real process start.
    void SetUp() override {
        MainFormTest::SetUp();
        // Taken down from the user to the used: the window refers to the link and the program.
        form.reset();
        link.reset();
        program.reset();
        program = std::make_unique<Program>(ui, api, clock, processes, registry);
        link = std::make_unique<KVCommLink>(api, KVProducts::ProductList(), program->startup(), clock, clock);
        form = std::make_unique<MainForm>(*program, *link, editors);
        form->Initialize(QString());
        form->show();
    }
    // The launcher is a member of this class and is destroyed before the members of the base. The
    // program refers to it and must be gone by then, so it is released here and not left to the
    // base.
    void TearDown() override {
        form.reset();
        link.reset();
        program.reset();
        MainFormTest::TearDown();
    }

    ProcessLauncher processes;
};

// The driver installer runs on its own while the window stays open; once it
// has ended it must not linger as a zombie of the main program, and only
// then, having ended well, does the restart note come.
TEST_F(MainFormInstallerTest, AnEndedDriverInstallerIsReapedWhileTheWindowStaysOpen) {
    // If SIGCHLD were ignored, the system would reap children itself, and the check with waitpid
    // below would pass without the program doing anything.
    struct sigaction childSignal {};
    sigaction(SIGCHLD, nullptr, &childSignal);
    ASSERT_NE(childSignal.sa_handler, SIG_IGN) << "the system would reap every child by itself";

    // It tells its id, then waits at the gate until the test lets it end.
    testkit::TempFolder folder{"mainform-drivers"};
    const std::filesystem::path work = folder.FsPath();
    testkit::ChildGate gate(work / "gate");
    // The id is written to another name and then moved. A rename within a folder happens in one
    // step, so the test can never read half a number. Opening the gate ends the read and with it
    // the script.
    StandInInstaller installer("echo $$ > '" + (work / "pid.new").string() + "'\nmv '" +
                               (work / "pid.new").string() + "' '" + (work / "pid").string() +
                               "'\nread line < '" + gate.Path().string() + "'\n");

    form->Item("mnuHelpTroubleshootingReinstallKVLinkDrivers")->trigger();
    pid_t pid = 0;
    // The read fails and gives false until the file is there, so this waits for the script to have
    // started.
    ASSERT_TRUE(testkit::WaitUntil([&] { return bool(std::ifstream(work / "pid") >> pid); }));
    EXPECT_FALSE(testkit::IsGone(pid));
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui.boxes.empty()) << "no note while the installer still runs";

    ASSERT_TRUE(gate.Open());
    // Events are processed inside the wait, because the program notices the end of its child by
    // polling and would otherwise never get its turn.
    EXPECT_TRUE(testkit::WaitUntil([&] {
        QCoreApplication::processEvents();
        return testkit::IsGone(pid) && !ui.boxes.empty();
    })) << "the installer stays a zombie, or its end is never seen";
    int status = 0;
    // An ended child that nobody had reaped would be returned here by its id. The answer -1 with
    // ECHILD means that the program has already collected it.
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "You will need to restart KVLink to use the newly installed drivers.");
    EXPECT_EQ(ui.boxes[0].title, "Restart Needed");
}

// The installer has told the user why it failed and ends with a non-zero
// code: nothing was installed, so there is nothing to restart for.
TEST_F(MainFormInstallerTest, AFailedInstallGetsNoRestartNote) {
    // A non-zero exit code and an end by a signal both count as a failed install.
    for (const char* script : {"exit 1\n", "kill -TERM $$\n"}) {
        SCOPED_TRACE(script);
        StandInInstaller installer(script);
        form->Item("mnuHelpTroubleshootingReinstallKVLinkDrivers")->trigger();
        // Past the installer's end and the next poll.
        QElapsedTimer waited;
        waited.start();
        // No event marks the absence of a note, so the test waits a fixed time: three poll
        // intervals and another 500 ms.
        while (waited.elapsed() < 3 * DriverReinstall::kPollIntervalMs + 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The text after the check is evaluated only when the check fails, and then there is a
        // first box to read.
        EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].text.toStdString();
    }
    // A missing installer is a failed start, told as such.
    form->Item("mnuHelpTroubleshootingReinstallKVLinkDrivers")->trigger();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text.toStdString(),
              "Failed to start \"" + (platform::ProgramFolder() / "Portfit").string() + "\".");
}

TEST_F(MainFormTest, OneAboutBoxOwnedByTheWindow) {
    form->Initialize(QString());
    form->show();
    form->Item("mnuHelpAbout")->trigger();
    QPointer<AboutForm> about = form->About();
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->isVisible());
    EXPECT_FALSE(about->isModal());
    EXPECT_EQ(about->parentWidget(), form.get());
    form->Item("mnuHelpAbout")->trigger(); // already shown: the same box
    // The window must show the box it already has, not open a second one.
    EXPECT_EQ(form->About(), about.data());
}

} // namespace

namespace {

// Runs the programming mode with the real core editors: the start page gives way when a bare chip
// is found, the programming page writes the identity and then keeps its place.
TEST(MainFormProgramMode, ABareAdapterChipShowsTheProgrammingPageWhichWritesTheIdentity) {
    testkit::EnsureQApplication();
    testkit::RecordingUi ui;
    testkit::ManualClock clock{1000};
    testkit::ProgrammingApi api{&clock};
    RecordingLauncher launcher;
    testkit::TempFolder settingsFolder{"mainform-program"};
    platform::RegistryStore registry(settingsFolder.File("registry"));
    Program program(ui, api, clock, launcher, registry);
    // One digit for each draw: C, 0, F, F, E, E, 7 follow the prefix "KV" and give the serial
    // number KVC0FFEE7 checked below.
    testkit::ScriptedRandom random{{0xC, 0, 0xF, 0xF, 0xE, 0xE, 7}};
    program.SetRandom(random);
    program.startup().ParseCommandLine(QStringLiteral("-program"));
    KVCommLink link(api, KVProducts::ProductList(), program.startup(), clock, clock);
    ProductEditorFactory editors;
    RegisterCoreEditors(editors);
    MainForm form(program, link, editors);
    form.Initialize(QString());
    EXPECT_EQ(form.Interface().InterfaceClass(), "KVLink.DefaultControl");
    EXPECT_TRUE(link.MaintainConnection()); // the start page keeps the link polling

    api.attached = {testkit::BareFtdiChip()};
    // No timer runs here. The clock is moved by hand and the link's timer step is called directly,
    // so the chip is found within that call.
    clock.Advance(50);
    link.OnTimer();
    EXPECT_EQ(form.Interface().InterfaceClass(), "KVLink.ProgrammerControl");
    auto* page = dynamic_cast<ProgrammerControl*>(form.UI());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(form.findChild<QWidget*>("UI"), page);
    EXPECT_TRUE(form.Interface().ready());
    EXPECT_TRUE(page->ProgramButton()->isEnabled());

    page->ProgramButton()->click();
    // One click must write the identity once, and the entries below are checked in the order in
    // which they were passed.
    ASSERT_EQ(api.programmed.size(), 1u);
    EXPECT_EQ(api.programmed[0][0], "KVLink");
    EXPECT_EQ(api.programmed[0][1], "Corvane Engineering");
    EXPECT_EQ(api.programmed[0][2], "KV");
    EXPECT_EQ(api.programmed[0][3], "KVC0FFEE7"); // drawn from the program's source
    EXPECT_EQ(page->StateLabel()->text(), "Programming complete.");

    // The programming page never agrees to be replaced.
    form.Interface().SelectUI("KVLink.DefaultControl");
    EXPECT_EQ(form.UI(), page);
}

} // namespace

namespace {

// Repeats the swap from a click handler with the real start page, whose own code is still running
// when the window replaces it.
TEST_F(MainFormTest, TheStartPagesPictureReplacesItFromItsOwnClickHandler) {
    ProductEditorFactory real;
    RegisterCoreEditors(real);
    // Added to the core editors, so a click on the picture leads to a test editor with a known
    // name and a history.
    real.Register("KVLink.KVRelayControl", [](const EditorServices& services, QWidget* parent) {
        return new TestEditor(services, parent, Offers{.history = true, .productName = QString("KVRelay")});
    });
    form = std::make_unique<MainForm>(*program, *link, real);
    form->Initialize(QString());
    QPointer<DefaultControl> startPage = dynamic_cast<DefaultControl*>(form->UI());
    ASSERT_TRUE(startPage);

    QLabel* picture = startPage->NubblePicture();
    const QPointF centre = QRectF(picture->rect()).center();
    // A click is a press and a release. The buttons held are the left one during the press and
    // none at the release, as Qt reports them for a real mouse.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, centre, picture->mapToGlobal(centre), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(picture, &click);
    }
    EXPECT_EQ(form->Interface().InterfaceClass(), "KVLink.KVRelayControl");
    EXPECT_NE(dynamic_cast<TestEditor*>(form->UI()), nullptr);
    EXPECT_EQ(form->windowTitle(), "KVRelay");
    EXPECT_TRUE(Visible("mnuFileOpen"));
    // Deleted only once its click handler has returned.
    ASSERT_TRUE(startPage);
    // The handler has returned, so the delayed deletion may run now, and the guarded pointer turns
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(startPage);
}

} // namespace
