#include "app/core/link/KVProductProfile.h"

#include "app/core/documents/KVIO.h"
#include "platform/SafeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <string_view>

namespace app {

namespace {

// Creates or opens the key and sets its default value.
bool SetDefaultValue(platform::IRegistry& registry, RegistryRoot root, const QString& path,
                     const QString& value) {
    RegistryKey key(registry);
    bool created = false;
    if (!key.CreateKey(root, path, created)) {
        return false;
    }
    key.SetStrings(QString(), value);
    return true;
}

QString XmlEscaped(const QString& text) {
    return text.toHtmlEscaped();
}

// One argument of a desktop entry's Exec line: quoted, with the characters
// that quoting reserves escaped, then escaped again as a string value.
QString ExecArgument(const QString& path) {
    QString quoted;
    for (QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted += u'\\';
        }
        quoted += c;
    }
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

// Replaces the file in one step, so a reader never sees half of it. A file
// the user linked elsewhere is replaced at the link's end, and one the user
// made read-only is left alone.
bool WriteWhole(const QString& path, const QByteArray& content) {
    if (!QDir().mkpath(QFileInfo(path).path())) {
        return false;
    }
    platform::SafeFileOptions options;
    options.followLinks = true;
    options.refuseWriteProtected = true;
    return !platform::SafeFileWriter::Replace(QFile::encodeName(path).toStdString(),
                                              std::string_view(content.constData(), content.size()), options);
}

} // namespace

void KVProductProfile::Initialize(const QString& name, const QString& className, int32_t deviceMajorID,
                                  int32_t deviceMinorID, const QString& fileExtension,
                                  const QString& fileDescription, bool registerAssociations) {
    name_ = name;
    class_ = className;
    deviceMajorID_ = deviceMajorID;
    deviceMinorID_ = deviceMinorID;
    fileExtension_ = fileExtension;
    fileDescription_ = fileDescription;
    registerAssociations_ = registerAssociations;
}

void KVProductProfile::RegisterFileAssociations(platform::IRegistry& registry, const QString& launcherPath,
                                                const QString& dataHome) const {
    // This platform answers as the NT family: the current user's classes.
    RegisterFileAssociationsCore(registry, RegistryRoot::CurrentUser, QStringLiteral("Software\\Classes\\"),
                                 launcherPath, dataHome);
}

void KVProductProfile::RegisterFileAssociations(platform::IRegistry& registry) const {
    RegisterFileAssociations(registry, KVIO::OwnExePath(),
                             QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

void KVProductProfile::RegisterFileAssociationsCore(platform::IRegistry& registry, RegistryRoot root,
                                                    const QString& prefix, const QString& launcherPath,
                                                    const QString& dataHome) const {
    if (!registerAssociations_) {
        return;
    }
    const QString progId = QStringLiteral("KVLink.") + name_;
    if (!SetDefaultValue(registry, root, prefix + u'.' + fileExtension_, progId) ||
        !SetDefaultValue(registry, root, prefix + progId, fileDescription_) ||
        !SetDefaultValue(registry, root, prefix + progId + QStringLiteral("\\shell\\open\\command"),
                         u'"' + launcherPath + QStringLiteral("\" \"%1\""))) {
        return;
    }

    // The desktop's side of the same association. A path that would break
    // the entry's lines is not written.
    if (dataHome.isEmpty() || launcherPath.contains(u'\n') || launcherPath.contains(u'\r')) {
        return;
    }
    const QString mimeType = QStringLiteral("application/x-kvlink-") + name_.toLower();
    const QString mime =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                       "  <mime-type type=\"%1\">\n"
                       "    <comment>%2</comment>\n"
                       "    <glob pattern=\"*.%3\"/>\n"
                       "  </mime-type>\n"
                       "</mime-info>\n")
            .arg(mimeType, XmlEscaped(fileDescription_), XmlEscaped(fileExtension_));
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=KVLink\n"
                                         "Comment=%1\n"
                                         "Exec=%2 %f\n"
                                         "MimeType=%3;\n"
                                         "NoDisplay=true\n"
                                         "Terminal=false\n")
                              .arg(fileDescription_, ExecArgument(launcherPath), mimeType);
    if (WriteWhole(dataHome + QStringLiteral("/mime/packages/") + progId + QStringLiteral(".xml"),
                   mime.toUtf8())) {
        WriteWhole(dataHome + QStringLiteral("/applications/") + progId + QStringLiteral(".desktop"),
                   entry.toUtf8());
    }
}

} // namespace app
