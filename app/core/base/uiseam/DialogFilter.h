#pragma once
// Turns a document filter as the documents name it ("Description|pattern|...",
// patterns separated by ';') into the file dialog's filter text
// ("Description (patterns);;...").

#include <QString>

namespace app {

enum class AllFilesEntry { Added, Omitted };

// With AllFilesEntry::Added every file type is offered last ("All Files (*)").
// "*.*" becomes "*", as Linux file names need no dot. A description that ends
// in its own "(...)" has it replaced by the patterns actually used; a
// description without a pattern is dropped.
QString DialogFilter(const QString& filter, AllFilesEntry allFiles = AllFilesEntry::Added);

// The extension of one entry of the dialog's filter text, without its dot:
// that of its first pattern "*.ext"; empty for "All Files (*)" or a pattern
// with wildcards in its extension.
QString FilterExtension(const QString& entry);

// A name typed into a save dialog gets the chosen filter's extension when its
// file name has none, so that the document is recognised by it later.
QString WithFilterExtension(const QString& path, const QString& entry);

} // namespace app
