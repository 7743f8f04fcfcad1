#pragma once
// Where the file dialogs start: in the folder of the current document when
// the caller names one, else in the last folder a file was chosen in (kept in
// the settings key as "LastFolder"), else in the user's home folder; never in
// whatever folder the program happened to be started from (the program's
// own, where a user cannot write, when started from the menu).

#include <QString>

namespace platform {
class IRegistry;
}

namespace app {

class FileDialogFolder {
public:
    // home: the user's home folder (QDir::homePath() in the program).
    FileDialogFolder(platform::IRegistry& registry, QString home);

    // The dialog's start from the caller's initial path: a document's path or
    // folder, or a bare file name to propose, or nothing.
    QString StartPath(const QString& initialPath) const;
    // Keeps the folder of a chosen file for the next dialog.
    void Remember(const QString& chosenPath);

    // The rule itself, with the remembered folder given.
    static QString StartPath(const QString& initialPath, const QString& lastFolder, const QString& home);

private:
    platform::IRegistry& registry_;
    QString home_;
};

} // namespace app
