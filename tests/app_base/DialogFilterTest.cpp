// Document filters as the file dialogs take them.
#include "app/core/base/DialogFilter.h"

#include <gtest/gtest.h>

using namespace kvapp;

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

} // namespace
