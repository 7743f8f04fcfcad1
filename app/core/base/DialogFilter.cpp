/*
 * Converts a filter of "|"-separated description and pattern pairs into the ";;"-separated form
 * that Qt file dialogs take. For example, "Text (*.txt)|*.txt;*.log" becomes "Text (*.txt *.log)".
 */
#include "app/core/base/DialogFilter.h"

#include <QStringList>

namespace kvapp {

QString DialogFilter(const QString& filter, AllFilesEntry allFiles) {
    QStringList parts = filter.isEmpty() ? QStringList() : filter.split(QLatin1Char('|'));
    if (allFiles == AllFilesEntry::Added) {
        if (parts.size() % 2 != 0)
            parts.removeLast(); // keeps the added pair aligned
        parts << QStringLiteral("All Files (*.*)") << QStringLiteral("*.*");
    }
    QStringList entries;
    // Takes two parts at a time; a last description without patterns is left out.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        QString patterns = parts[i + 1].replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt matches "*.*" literally, which would hide names without a dot.
        if (patterns == QLatin1String("*.*"))
            patterns = QStringLiteral("*");
        // An old pattern list in brackets is cut off, since the real one is appended below. A
        // description that starts with its last bracket stays whole, so it never becomes empty.
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        if (open > 0 && description.endsWith(QLatin1Char(')')))
            description = description.left(open).trimmed();
        entries << description + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

} // namespace kvapp
