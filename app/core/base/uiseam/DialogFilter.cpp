/*
 * Converts document filters to Qt's filter text and, after a choice, reads the extension back out
 * of one entry. FilterExtension relies on the "description (patterns)" form that DialogFilter
 * writes, and WithFilterExtension applies its result to a typed name.
 */
#include "app/core/base/uiseam/DialogFilter.h"

#include <QStringList>

namespace app {

QString DialogFilter(const QString& filter, AllFilesEntry allFiles) {
    QStringList parts = filter.isEmpty() ? QStringList() : filter.split(QLatin1Char('|'));
    if (allFiles == AllFilesEntry::Added) {
        // With "A|*.a|B" the lone B would otherwise pair with "All Files (*.*)" as its pattern.
        if (parts.size() % 2 != 0)
            parts.removeLast(); // keeps the added pair aligned
        parts << QStringLiteral("All Files (*.*)") << QStringLiteral("*.*");
    }
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        QString patterns = parts[i + 1].replace(QLatin1Char(';'), QLatin1Char(' '));
        if (patterns == QLatin1String("*.*"))
            patterns = QStringLiteral("*");
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        // Requiring open above 0 keeps a description that consists of nothing but its parentheses.
        if (open > 0 && description.endsWith(QLatin1Char(')')))
            description = description.left(open).trimmed();
        entries << description + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

QString FilterExtension(const QString& entry) {
    const qsizetype open = entry.lastIndexOf(QLatin1Char('('));
    if (open < 0 || !entry.endsWith(QLatin1Char(')')))
        return QString();
    // For "Text (*.a *.b)" open is 5 and the size 14, so the 7 characters between the parentheses
    // are split.
    const QStringList patterns =
        entry.mid(open + 1, entry.size() - open - 2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (patterns.isEmpty() || !patterns.first().startsWith(QLatin1String("*.")))
        return QString();
    // Everything after "*." counts, so "*.tar.gz" gives "tar.gz".
    const QString extension = patterns.first().mid(2);
    if (extension.isEmpty() || extension.contains(QLatin1Char('*')) || extension.contains(QLatin1Char('?')) ||
        extension.contains(QLatin1Char('[')))
        return QString();
    return extension;
}

QString WithFilterExtension(const QString& path, const QString& entry) {
    const QString extension = FilterExtension(entry);
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // A leading dot names a hidden file, not an extension.
    if (extension.isEmpty() || name.isEmpty() || name.indexOf(QLatin1Char('.'), 1) >= 0)
        return path;
    return path + QLatin1Char('.') + extension;
}

} // namespace app
