#include "testkit/screenshot/PictureFaults.h"

#include <QRegularExpression>

namespace testkit {

bool PictureFaults::SaysFailure(const QString& debugLine) {
    // Words the program's failure lines use ("FAILURE!", "ERROR!", "There is no
    // editor for ...", "Unable to ..."); whole words, so that names holding
    // them by chance do not count.
    static const QRegularExpression failure(
        QStringLiteral("\\b(fail\\w*|errors?|missing|unable|cannot|can't|could not|not found|there is no|"
                       "invalid)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return failure.match(debugLine).hasMatch();
}

QStringList PictureFaults::Find(const std::vector<ShownWindow>& windows, const QStringList& debugLines) {
    QStringList faults;
    for (const ShownWindow& window : windows) {
        if (window.messageBox)
            faults << QStringLiteral("message box \"%1\": %2").arg(window.title, window.text.simplified());
        else if (window.title == QLatin1String("Error"))
            faults << QStringLiteral("window titled \"Error\"");
    }
    for (const QString& line : debugLines) {
        if (SaysFailure(line))
            faults << QStringLiteral("debug line: %1").arg(line.trimmed());
    }
    return faults;
}

} // namespace testkit
