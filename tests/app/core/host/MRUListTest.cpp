/*
 * Runs a list of recently used documents through several program runs: the fixture builds it on a
 * registry store in a temporary folder, and Reopen ends one run and starts the next on the same
 * store. The list keeps one sequence of paths, oldest first, while count and filename show just
 * those that fit the editor chosen in the host, newest first. The tests therefore compare the
 * view, the full entries and what reached the store, and count the Changed signals.
 */
#include "app/core/host/MRUList.h"
#include "app/core/host/KVInterface.h"
#include "app/core/link/KVProductList.h"
#include "app/core/settings/KVRegistry.h"
#include "app/core/settings/RegistryKey.h"
#include "platform/RegistryStore.h"
#include "testkit/files/TempFolder.h"
#include "testkit/link/LinkHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace app;

namespace {

const QString kLight = QStringLiteral("KVLink.KVLightControl");
const QString kRelay = QStringLiteral("KVLink.KVRelayControl");

class MRUListTest : public ::testing::Test {
protected:
    MRUListTest() {
        store = std::make_unique<platform::RegistryStore>(folder_.FsPath() / "registry");
        host = std::make_unique<KVInterface>(*harness.link);
        host->SelectUI(kLight);
        Reopen();
    }
    ~MRUListTest() override { list.reset(); }

    // Ends this run (the list writes itself back) and starts the next one.
    void Reopen() {
        // The old list must be gone before the new one is built: its destructor does the writing,
        // and the new list would otherwise start from a store that lacks this run's changes.
        list.reset();
        list = std::make_unique<MRUList>(*store, KVProducts::ProductList());
        QObject::connect(list.get(), &MRUList::Changed, [this] { ++changes; });
        list->Initialize(host.get());
        // Zeroed last, so that a signal sent while loading does not count towards the test.
        changes = 0;
    }
    QStringList View() const {
        QStringList view;
        for (int32_t i = 1; i <= list->count(); ++i)
            view << list->filename(i);
        return view;
    }
    QStringList Stored() {
        auto key = KVRegistry::OpenSettingsKey(*store);
        // The marker tells a settings key that was never written from a key that holds an empty
        // list.
        return key ? key->StringArrays("MRUList") : QStringList{"<no key>"};
    }

    testkit::TempFolder folder_{"kvmru"};
    testkit::LinkHarness harness;
    std::unique_ptr<platform::RegistryStore> store;
    std::unique_ptr<KVInterface> host;
    std::unique_ptr<MRUList> list;
    int changes = 0;
};

TEST_F(MRUListTest, ReopeningTheNewestDocumentChangesNothing) {
    list->AddFile("/d/a.kvlight");
    EXPECT_EQ(changes, 1);
    list->AddFile("/d/a.kvlight");
    list->AddFile("  /d/a.kvlight "); // surrounding blanks do not count
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(View(), QStringList{"/d/a.kvlight"});
}

TEST_F(MRUListTest, ViewIsNewestFirstAndStoreOldestFirstAcrossRuns) {
    for (const char* path : {"/d/a.kvlight", "/d/b.kvlight", "/d/a.kvlight"})
        list->AddFile(path);
    EXPECT_EQ(View(), (QStringList{"/d/a.kvlight", "/d/b.kvlight"}));
    Reopen();
    EXPECT_EQ(Stored(), (QStringList{"/d/b.kvlight", "/d/a.kvlight"}));
    EXPECT_EQ(View(), (QStringList{"/d/a.kvlight", "/d/b.kvlight"}));
}

TEST_F(MRUListTest, EachProductKeepsItsFourNewestAndOthersStay) {
    list->AddFile("/d/r1.relay");
    for (int i = 1; i <= 5; ++i)
        list->AddFile(QString("/d/l%1.KVLight").arg(i)); // extensions match ignoring case
    list->AddFile("/d/notes.txt");
    EXPECT_EQ(View(), (QStringList{"/d/l5.KVLight", "/d/l4.KVLight", "/d/l3.KVLight", "/d/l2.KVLight"}));
    // The fifth light document pushed out l1 alone. The limit counts per product, so r1.relay
    // stays although it is the oldest entry.
    EXPECT_EQ(list->Entries(), (QStringList{"/d/r1.relay", "/d/l2.KVLight", "/d/l3.KVLight", "/d/l4.KVLight",
                                            "/d/l5.KVLight", "/d/notes.txt"}));
    host->SelectUI(kRelay);
    EXPECT_EQ(View(), QStringList{"/d/r1.relay"});
    // The start page has no documents; no editor at all shows the unknown kinds.
    host->SelectUI("KVLink.DefaultControl");
    EXPECT_EQ(list->count(), 0);
    host->SelectUI("");
    EXPECT_EQ(View(), QStringList{"/d/notes.txt"});
}

TEST_F(MRUListTest, RenamingReplacesThePathAndRemovingForgetsIt) {
    for (const char* path : {"/d/a.kvlight", "/d/b.kvlight", "/d/c.relay"})
        list->AddFile(path);
    list->RenameFile("/d/a.kvlight", "/e/a2.kvlight");
    // The new path goes to the newest end and does not take over the old one's place.
    EXPECT_EQ(list->Entries(), (QStringList{"/d/b.kvlight", "/d/c.relay", "/e/a2.kvlight"}));
    changes = 0;
    list->RenameFile("/e/a2.kvlight", " /e/a2.kvlight"); // the same path: nothing happens
    EXPECT_EQ(changes, 0);
    list->RemoveFile("/d/b.kvlight");
    list->RemoveFile("/d/never.kvlight"); // still announced
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(View(), QStringList{"/e/a2.kvlight"});
    // Names differing in case are different files here.
    list->AddFile("/E/A2.kvlight");
    EXPECT_EQ(View(), (QStringList{"/E/A2.kvlight", "/e/a2.kvlight"}));
}

TEST_F(MRUListTest, TheStoreIsWrittenOnlyAfterAChange) {
    Reopen();
    EXPECT_FALSE(std::filesystem::exists(folder_.FsPath() / "registry"));
    list->RemoveFile("/d/x.kvlight");
    Reopen();
    // Removing a path that was not listed still counts as a change, so this run wrote an empty
    // list.
    EXPECT_EQ(Stored(), QStringList{});
    EXPECT_TRUE(std::filesystem::exists(folder_.FsPath() / "registry"));
}

TEST_F(MRUListTest, IndexesOutsideTheViewAndAMissingHostFailAssertions) {
    list->AddFile("/d/a.kvlight");
    EXPECT_THROW(list->filename(0), AbandonError);
    EXPECT_THROW(list->filename(2), AbandonError);
    EXPECT_THROW(list->Initialize(nullptr), AbandonError);
    // Each failed assertion shows one box and then throws. With one document in the view, 1 is the
    // sole valid index.
    EXPECT_EQ(harness.ui.boxes.size(), 3u);
}

} // namespace
