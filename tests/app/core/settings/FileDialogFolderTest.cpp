// Where the file dialogs start: the document's folder, else the last folder
// used (kept in the settings store), else home; never the current folder.
#include "app/core/settings/FileDialogFolder.h"
#include "platform/RegistryStore.h"
#include "testkit/files/TempFolder.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace app;

namespace {

class FileDialogFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(root).mkpath("home"));
        ASSERT_TRUE(QDir(root).mkpath("documents"));
        ASSERT_TRUE(QDir(root).mkpath("elsewhere"));
    }
    QString Path(const char* name) const { return root + "/" + name; }

    testkit::TempFolder temp{"kvdialogs"};
    const QString root = QString::fromStdString(temp.Path());
    platform::RegistryStore registry{temp.File("registry")};
};

TEST_F(FileDialogFolderTest, StartsInTheDocumentsFolderElseTheLastFolderElseHome) {
    const QString home = Path("home");
    const QString last = Path("elsewhere");
    const QString document = Path("documents/lights.kvlight");
    struct Case {
        QString initial;
        QString lastFolder;
        QString expected;
    };
    const Case cases[] = {
        {Path("documents"), last, Path("documents")},
        {document, last, document}, // Save As proposes the document's own name
        {QString(), last, last},
        {QString(), QString(), home},
        // A folder that is gone, or a stored text that is no folder.
        {Path("gone/lights.kvlight"), last, last},
        {QString(), Path("gone"), home},
        {QString(), QStringLiteral("relative"), home},
        // A name to propose lands in the folder chosen, never in the current one.
        {QStringLiteral("Program 1.Tressel"), last, last + "/Program 1.Tressel"},
        {QStringLiteral("Program 1.Tressel"), QString(), home + "/Program 1.Tressel"},
        {QStringLiteral("sub/name"), QString(), home},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileDialogFolder::StartPath(c.initial, c.lastFolder, home), c.expected)
            << "initial " << c.initial.toStdString() << ", last " << c.lastFolder.toStdString();
}

TEST_F(FileDialogFolderTest, TheLastFolderUsedIsKeptInTheSettingsStore) {
    FileDialogFolder folders(registry, Path("home"));
    EXPECT_EQ(folders.StartPath(QString()), Path("home"));
    folders.Remember(Path("elsewhere/relay.relay"));
    EXPECT_EQ(folders.StartPath(QString()), Path("elsewhere"));
    EXPECT_EQ(folders.StartPath(Path("documents")), Path("documents"));

    // A later run reads it from the store.
    platform::RegistryStore again{temp.File("registry")};
    EXPECT_EQ(FileDialogFolder(again, Path("home")).StartPath(QString()), Path("elsewhere"));
}

} // namespace
