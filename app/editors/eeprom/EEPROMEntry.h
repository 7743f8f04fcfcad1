#pragma once
// One field of an EEPROM document: the bytes Address .. Address + Length - 1
// of the device, a comment, and a value shown in one of the byte-field
// notations. The row widget shows it and redraws on Changed; only the
// document's change records assign it.

#include "app/core/base/bytes/ByteArray.h"

#include <QObject>
#include <QString>

#include <cstdint>

namespace app {

class Messenger;

class EEPROMEntry : public QObject {
    Q_OBJECT
public:
    static constexpr int32_t kLastAddress = 65535;

    explicit EEPROMEntry(const QString& name, QObject* parent = nullptr);

    int32_t Address() const { return address_; }
    // Clamped to 0..65535.
    void SetAddress(int32_t address);
    int32_t Length() const { return length_; }
    // Clamped to 0..65535.
    void SetLength(int32_t length);
    const QString& Comments() const { return comments_; }
    void SetComments(const QString& comments);
    const ByteArray& DataValue() const { return dataValue_; }
    void SetDataValue(const ByteArray& value);
    const QString& DataType() const { return dataType_; }
    // One of the byte-field notations; the empty name is "Integer (U8)", and
    // any other name fails an assertion (documents are checked on reading).
    void SetDataType(const QString& name);
    // The value text the user left in a notation that cannot read it ("999"
    // for "Integer (U8)"), kept here and not in the row showing it, so that
    // it outlives the row scrolling out of view; empty when the value shows
    // as its bytes (no notation finds the empty text invalid). A new value
    // or notation replaces it, as it replaces the text of a shown row.
    const QString& InvalidValueText() const { return invalidValueText_; }
    void SetInvalidValueText(const QString& text) { invalidValueText_ = text; }
    bool AddressConflicts() const { return addressConflicts_; }
    void SetAddressConflicts(bool conflicts);
    // The messenger the row reports the user's edits through (the document's).
    Messenger* GetMessenger() const { return messenger_; }
    void SetMessenger(Messenger* messenger) { messenger_ = messenger; }

    void Initialize(int32_t address, int32_t length, const QString& comments, const ByteArray& data,
                    const QString& dataType);
    void InitializeAddressOnly(int32_t address) { SetAddress(address); }

    // The number a typed address or length stands for: the text's leading
    // number rounded (halves to even) and clamped to 0..65535.
    static int32_t FieldNumber(const QString& text);
    // Whether name selects a notation (the empty name included).
    static bool IsDataTypeName(const QString& name);

signals:
    // Any property changed.
    void Changed();

private:
    int32_t address_ = 0;
    int32_t length_ = 1;
    QString comments_;
    ByteArray dataValue_;
    QString dataType_;
    QString invalidValueText_;
    bool addressConflicts_ = false;
    Messenger* messenger_ = nullptr;
};

} // namespace app
