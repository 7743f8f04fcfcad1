#pragma once
// The small object through which an editor asks its host for another editor
// (by writing a class) or for the host window.

#include <QObject>
#include <QString>

namespace app {

class KVInterfaceChanger : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Asks for the editor of className (raises ClassChanging).
    void SetClass(const QString& className) { emit ClassChanging(className); }
    // The host window, as the FormNeeded handler gives it; null without one.
    QObject* Form() {
        QObject* form = nullptr;
        emit FormNeeded(form);
        return form;
    }

signals:
    void ClassChanging(const QString& newClass);
    void FormNeeded(QObject*& form);
};

} // namespace app
