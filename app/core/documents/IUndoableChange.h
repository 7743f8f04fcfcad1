#pragma once
// A change record: one edit of a document, able to apply and revert itself and
// to travel through a document file as a record name and text fields.
//
// Ownership: History holds its records by shared_ptr from Record (or from the
// load) until the record leaves the list: when Record drops the redo tail, a
// reset empties the list, or History goes away. A record that removes data from
// its editor keeps that data until it is destroyed.

#include <QString>
#include <QStringList>

#include <memory>

namespace app {

class History;

class IUndoableChange {
public:
    virtual ~IUndoableChange() = default;
    // Applies the change to the editor's data.
    virtual void Redo() = 0;
    // Reverts exactly what Redo applied.
    virtual void Undo() = 0;
    // Rebuilds the record from its file fields (the fields after the record
    // name, in order) for the document its loader gave it; false when they do
    // not describe a valid record or it has no document. Applies nothing.
    virtual bool Deserialize(History& history, const QString& name, const QStringList& fields) = 0;
    // The record's name and fields as the document file stores them.
    virtual void Serialize(QString& name, QStringList& fields) = 0;
};

using ChangePtr = std::shared_ptr<IUndoableChange>;

} // namespace app
