#pragma once
// "CorEEPROMListAdd" and "CorEEPROMListRemove": an entry added or removed,
// with everything needed to rebuild it exactly (index, address, length,
// comments, value, data type). The record keeps that copy for as long as it lives.

#include "app/core/base/bytes/ByteArray.h"
#include "app/core/documents/IUndoableChange.h"

#include <cstdint>
#include <optional>

namespace app {

class EEPROMDocument;

class CorEEPROMUndoableListChange final : public IUndoableChange {
public:
    // control: the document a record read from a file changes (its loader's).
    explicit CorEEPROMUndoableListChange(EEPROMDocument* control = nullptr) : control_(control) {}

    void Initialize(EEPROMDocument& control, bool isAdd, int32_t index, int32_t address, int32_t length,
                    const QString& comments, const ByteArray& data, const QString& dataType);
    void Redo() override;
    void Undo() override;
    void Serialize(QString& name, QStringList& fields) override;
    // Also false for a value that is not hex text and a data type that names
    // no notation.
    bool Deserialize(History& history, const QString& recordName, const QStringList& fields) override;

private:
    struct Entry {
        int32_t address;
        int32_t length;
        QString comments;
        ByteArray data;
        QString dataType;
        bool operator==(const Entry& other) const {
            return address == other.address && length == other.length && comments == other.comments &&
                   data.LowerBound() == other.data.LowerBound() && data.Elements() == other.data.Elements() &&
                   dataType == other.dataType;
        }
    };

    void Add(const Entry& entry);
    // keep: the removal is this record's own (not the undo of an addition).
    void Remove(bool keep);
    Entry Recorded() const;

    EEPROMDocument* control_ = nullptr;
    bool isAdd_ = false;
    int32_t index_ = 0;
    int32_t address_ = 0;
    int32_t length_ = 0;
    QString comments_;
    ByteArray data_;
    QString dataType_;
    // The entry a removal took away, when it differs from the recorded one.
    std::optional<Entry> removed_;
};

} // namespace app
