// Document filters as the file dialogs take them.
#include "app/core/base/uiseam/DialogFilter.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

TEST(DialogFilter, TurnsDocumentFiltersIntoDialogFilters) {
    struct Case {
        const char* filter;
        AllFilesEntry allFiles;
        const char* expected;
    };
    const Case cases[] = {
        {"KVLight Programs (*.kvlight)|*.kvlight", AllFilesEntry::Added,
         "KVLight Programs (*.kvlight);;All Files (*)"},
        {"KVLight Programs (*.kvlight)|*.kvlight", AllFilesEntry::Omitted, "KVLight Programs (*.kvlight)"},
        // The patterns used replace the ones the description names.
        {"Pictures (*.bmp)|*.bmp;*.png", AllFilesEntry::Omitted, "Pictures (*.bmp *.png)"},
        {"Plain|*.txt|Any|*.*", AllFilesEntry::Omitted, "Plain (*.txt);;Any (*)"},
        // Brackets inside the description stay; only a trailing group is replaced.
        {"Relay (old) files|*.rel", AllFilesEntry::Omitted, "Relay (old) files (*.rel)"},
        // Nothing to offer but every file, or nothing at all.
        {"", AllFilesEntry::Added, "All Files (*)"},
        {"", AllFilesEntry::Omitted, ""},
        // A description without its pattern is dropped, and the added entry stays whole.
        {"Plain|*.txt|Dangling", AllFilesEntry::Added, "Plain (*.txt);;All Files (*)"},
        {"Dangling", AllFilesEntry::Omitted, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DialogFilter(c.filter, c.allFiles), c.expected)
            << c.filter << (c.allFiles == AllFilesEntry::Added ? " +all" : "");
}

// A name typed without an extension gets the chosen type's, so that the
// saved document is recognised by it later.
TEST(DialogFilter, ANameWithoutExtensionGetsTheChosenFiltersExtension) {
    struct Case {
        const char* path;
        const char* entry;
        const char* expected;
    };
    const Case cases[] = {
        {"/home/u/myrelay", "Relay Settings (*.relay)", "/home/u/myrelay.relay"},
        {"/home/u/myrelay.relay", "Relay Settings (*.relay)", "/home/u/myrelay.relay"},
        // A name with an extension of its own keeps it.
        {"/home/u/myrelay.bak", "Relay Settings (*.relay)", "/home/u/myrelay.bak"},
        // The first pattern counts; a folder's dot is not the name's.
        {"/home/u.v/lights", "Pictures (*.bmp *.png)", "/home/u.v/lights.bmp"},
        // A leading dot makes a hidden file, not an extension.
        {"/home/u/.hidden", "Tressel (*.Tressel)", "/home/u/.hidden.Tressel"},
        // Every file, or a pattern without one extension: nothing to add.
        {"/home/u/myrelay", "All Files (*)", "/home/u/myrelay"},
        {"/home/u/myrelay", "Odd (*.re?)", "/home/u/myrelay"},
        {"/home/u/myrelay", "No patterns", "/home/u/myrelay"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithFilterExtension(c.path, c.entry), c.expected) << c.path << " with " << c.entry;
}

} // namespace
