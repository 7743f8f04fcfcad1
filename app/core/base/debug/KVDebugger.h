#pragma once
// The relay between DebugPrint and the debug window.

#include <QObject>
#include <QString>

namespace app {

class KVDebugger : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Raises WritingLine synchronously.
    void WriteLine(const QString& line) { emit WritingLine(line); }

signals:
    void WritingLine(const QString& line);
};

} // namespace app
