#pragma once
// The EEPROM editor's document: the list of fields (entries 1..n in list
// order) inside its history. Every user edit arrives as a row message and
// becomes one change record; the records change the list only through
// Data, AddField and RemoveField, so edits, undo, redo and opening a file
// take the same path. The rows are shown in address order, overlapping
// fields tinted (UpdateAddressConflicts).
//
// Ownership: the document owns its history and shares its entries with the
// row widgets that show them, so an entry outlives the removal of its row
// while the row's own code is still running.

#include "app/core/base/bytes/ByteArray.h"
#include "app/core/base/uiseam/Messenger.h"
#include "app/core/documents/History.h"
#include "app/editors/eeprom/EEPROMEntry.h"
#include "app/editors/eeprom/EEPROMEntryList.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace app {

class ILinkApi;
class IUi;

class EEPROMDocument : public QObject {
    Q_OBJECT
public:
    EEPROMDocument(IUi& ui, ILinkApi& api, QObject* parent = nullptr);
    ~EEPROMDocument() override;

    History& history() { return *history_; }
    Messenger& MyMessenger() { return messenger_; }

    int32_t EntryCount() const { return static_cast<int32_t>(entries_.size()); }
    // i in 1..n.
    EEPROMEntry& Entry(int32_t i) const;
    // The entries in the order they are shown.
    const std::vector<std::shared_ptr<EEPROMEntry>>& DisplayOrder() const { return displayOrder_; }

    // The text form of a field of entry i ("Address", "Length", "Comments",
    // "Data Type", "Data Value"); any other field gives the empty text.
    QString Data(int32_t i, const QString& field) const;
    // Sets a field from its text form; "Address" and "Length" then check
    // the address conflicts. Any other field changes nothing.
    void SetData(int32_t i, const QString& field, const QString& text);
    // Inserts a new entry at i (1..n+1).
    void AddField(int32_t i, int32_t address, int32_t length, const QString& comments, const ByteArray& data,
                  const QString& dataType);
    // Removes entry i.
    void RemoveField(int32_t i);

    // Orders the entries by address and marks every overlapping pair.
    void UpdateAddressConflicts();
    // The largest Address + Length over all entries, 0 for none.
    int32_t NextFreeAddress() const;
    // Records a new one-byte entry at the next free address, at the end of the list.
    void NewVariable();
    // A row's report of a user edit; sender is the row's entry.
    void MyMessenger_MessageReceived(const QString& message, QObject* sender, const QVariant& value);

    // Whether the entries wait to be ordered and marked (the history is frozen).
    bool ArrangePending() const { return arrangePending_; }
    // The list number (1..n) of an entry, 0 when it is not in the list.
    int32_t IndexOf(const QObject* entry) const;

signals:
    // After the entry was inserted at i and the list arranged.
    void EntryAdded(int32_t i, app::EEPROMEntry* entry);
    // Before the entry at i leaves the list (it reports no more edits).
    void EntryRemoving(int32_t i, app::EEPROMEntry* entry);
    // The display order or the conflict marks may have changed.
    void Arranged();

private:
    // Entries addressed by a document record must exist: a hand-made file
    // that names another fails its open instead of asserting.
    void CheckIndex(int32_t i, int32_t last) const;
    void Arrange();

    std::unique_ptr<History> history_;
    Messenger messenger_;
    EEPROMEntryList entries_;
    std::vector<std::shared_ptr<EEPROMEntry>> displayOrder_;
    uint32_t nameCounter_ = 0;
    // Arranging waits while the history is frozen (a file opening replays
    // many records), so a long document is arranged once, not per record.
    bool frozen_ = false;
    bool arrangePending_ = false;
};

} // namespace app
