#include "app/core/settings/FileDialogFolder.h"

#include "app/core/settings/KVRegistry.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace app {

namespace {

const QString kLastFolder = QStringLiteral("LastFolder");

bool IsFolder(const QString& path) {
    return !path.isEmpty() && QDir::isAbsolutePath(path) && QFileInfo(path).isDir();
}

} // namespace

FileDialogFolder::FileDialogFolder(platform::IRegistry& registry, QString home)
    : registry_(registry), home_(std::move(home)) {}

QString FileDialogFolder::StartPath(const QString& initialPath) const {
    QString last;
    if (const std::unique_ptr<RegistryKey> key = KVRegistry::OpenSettingsKey(registry_))
        last = key->Strings(kLastFolder);
    return StartPath(initialPath, last, home_);
}

void FileDialogFolder::Remember(const QString& chosenPath) {
    const QString folder = QFileInfo(chosenPath).absolutePath();
    if (!QDir::isAbsolutePath(chosenPath) || folder.isEmpty())
        return;
    if (const std::unique_ptr<RegistryKey> key = KVRegistry::CreateSettingsKey(registry_))
        key->SetStrings(kLastFolder, folder);
}

QString FileDialogFolder::StartPath(const QString& initialPath, const QString& lastFolder,
                                    const QString& home) {
    // A document's own path or folder, as long as its folder is still there.
    if (QDir::isAbsolutePath(initialPath)) {
        if (IsFolder(initialPath) || IsFolder(QFileInfo(initialPath).absolutePath()))
            return initialPath;
    }
    const QString folder = IsFolder(lastFolder) ? lastFolder : home;
    // A bare name to propose goes into that folder; a relative path would be
    // taken from the current folder.
    if (!initialPath.isEmpty() && !QDir::isAbsolutePath(initialPath) &&
        !initialPath.contains(QLatin1Char('/')))
        return QDir(folder).filePath(initialPath);
    return folder;
}

} // namespace app
