#pragma once
// A one-event relay through which child controls report to their owner.
// Listeners connect directly (the default for objects of one thread) and may
// answer through the by-reference sender and value.

#include <QObject>
#include <QString>
#include <QVariant>

namespace app {

class Messenger : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Raises MessageReceived synchronously; every listener has returned
    // when it returns, and value holds what they left in it.
    void Notify(const QString& message, QObject* sender, QVariant& value) {
        emit MessageReceived(message, sender, value);
    }
    // The same for a value nobody answers through; returns what listeners left.
    QVariant Notify(const QString& message, QObject* sender, const QVariant& value = QVariant()) {
        QVariant copy = value;
        emit MessageReceived(message, sender, copy);
        return copy;
    }

signals:
    void MessageReceived(const QString& message, QObject*& sender, QVariant& value);
};

} // namespace app
