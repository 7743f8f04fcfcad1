/*
 * Exchanges the entries of an EEPROM document with a device, one after another, in either
 * direction. Program and ReadSettings each pass a step to ForEachEntry, which holds a Run for the
 * connection and reports the results. While a Run lives, programmer_ is set and ProcessPacket
 * feeds it incoming packets; otherwise packets are ignored. Both directions check the range before
 * they touch the device, and a refused entry counts as failed.
 */
#include "app/editors/eeprom/EEPROMDeviceTransfer.h"

#include "app/core/base/bytes/KVBuffer.h"
#include "app/core/base/uiseam/IUi.h"
#include "app/core/base/values/KVLib.h"
#include "app/core/link/EditorClasses.h"
#include "app/core/link/GenericEEPROMProgrammer.h"
#include "app/core/link/KVCommLink.h"
#include "app/editors/eeprom/CorEEPROMUndoableTextChange.h"
#include "app/editors/eeprom/EEPROMDocument.h"

namespace app {

namespace {

// The message in CheckRange spells this number out, so the two must change together.
constexpr int32_t kLargestField = 255;

} // namespace

// One Program or Read Settings: the programmer, connected, the busy cursor
// and the hold on document changes for as long as it lives, whatever ends
// the run.
class EEPROMDeviceTransfer::Run {
public:
    // The hold is taken before the programmer exists, and as a member it is released only after
    // the destructor body has run. programmer_ is set before Connect, so that packets arriving
    // while it blocks can already reach it.
    explicit Run(EEPROMDeviceTransfer& owner) : owner_(owner), hold_(owner.link_.Transfers()) {
        owner_.programmer_ = std::make_shared<GenericEEPROMProgrammer>(owner_.link_, owner_.ui_);
        owner_.ui_.SetBusyCursor(true);
        connected_ = owner_.programmer_->Connect(EditorClasses::kEEPROMEditorControl,
                                                 QStringLiteral("microcontroller"), true);
    }
    ~Run() {
        owner_.ui_.SetBusyCursor(false);
        owner_.programmer_.reset();
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    bool Connected() const { return connected_; }
    GenericEEPROMProgrammer& Programmer() { return *owner_.programmer_; }
    // Called only after a successful connection; the destructor itself doesn't disconnect.
    void Finish() { owner_.programmer_->Disconnect(false); }

private:
    EEPROMDeviceTransfer& owner_;
    TransferHold::Scope hold_;
    bool connected_ = false;
};

EEPROMDeviceTransfer::EEPROMDeviceTransfer(EEPROMDocument& document, KVCommLink& link, IUi& ui,
                                           QObject* parent)
    : QObject(parent), document_(document), link_(link), ui_(ui) {}

EEPROMDeviceTransfer::~EEPROMDeviceTransfer() = default;

void EEPROMDeviceTransfer::ProcessPacket(const KVPacket& packet) {
    // The local copy keeps the programmer alive until the packet is handled, even if programmer_
    // is reset meanwhile.
    if (std::shared_ptr<GenericEEPROMProgrammer> programmer = programmer_)
        programmer->ProcessPacket(packet);
}

void EEPROMDeviceTransfer::SetStatus(const QString& text, bool isError) {
    emit StatusChanged(text, isError);
    ui_.Beep(isError ? BeepKind::Exclamation : BeepKind::Default);
}

// With 3 bytes in a 4 byte field, Yes returns 4 and No returns 3, so the value then goes out at
// its own length. The entry itself is not changed.
int32_t EEPROMDeviceTransfer::AskLength(const EEPROMEntry& entry, int32_t byteCount) {
    if (byteCount == entry.Length())
        return byteCount;
    const QString action = byteCount < entry.Length() ? QStringLiteral("Pad the end with zeros?")
                                                      : QStringLiteral("Remove bytes from the end?");
    const QString question =
        QStringLiteral("%1 bytes supplied in a %2 byte field.\n\n").arg(byteCount).arg(entry.Length()) +
        action;
    // The busy cursor is lifted while the user has to answer, then put back because the run goes
    // on.
    ui_.SetBusyCursor(false);
    const MessageResult answer =
        ui_.MessageBox(question, QStringLiteral("Wrong Length"), MessageIcon::None, MessageButtons::YesNo);
    ui_.SetBusyCursor(true);
    return answer == MessageResult::Yes ? entry.Length() : byteCount;
}

bool EEPROMDeviceTransfer::CheckRange(int32_t address, int32_t byteCount, const QString& label) {
    QString problem;
    if (byteCount > kLargestField)
        problem = QStringLiteral("Entry %1 has %2 bytes: at most 255 bytes can be exchanged with the device "
                                 "at once. Split it into smaller entries.")
                      .arg(label)
                      .arg(byteCount);
    else if (byteCount > 0 && address + byteCount - 1 > EEPROMEntry::kLastAddress)
        problem = QStringLiteral("Entry %1 runs past the last EEPROM address (65535).").arg(label);
    if (problem.isEmpty())
        return true;
    ui_.SetBusyCursor(false);
    ui_.MessageBox(problem, QString::fromLatin1(kErrorTitle), MessageIcon::Critical, MessageButtons::Ok);
    ui_.SetBusyCursor(true);
    return false;
}

void EEPROMDeviceTransfer::ForEachEntry(
    const Texts& texts,
    const std::function<bool(GenericEEPROMProgrammer&, int32_t, const EEPROMEntry&, const QString&)>& step) {
    Run run(*this);
    // Without a connection no entry is tried and no status is set here; the Run's destructor still
    // restores the cursor.
    if (!run.Connected())
        return;
    bool failed = false;
    // The count is taken once, as the steps change values but neither add nor remove entries.
    const int32_t n = document_.EntryCount();
    for (int32_t i = 1; i <= n; ++i) {
        const QString label = QStringLiteral("%1/%2").arg(i).arg(n);
        // A failing entry is reported and the others still go.
        if (step(run.Programmer(), i, document_.Entry(i), label)) {
            SetStatus(texts.entryDone.arg(label), false);
        } else {
            SetStatus(texts.entryFailed.arg(label), true);
            // One failure marks the whole run as failed, whatever the later entries do.
            failed = true;
        }
    }
    SetStatus(failed ? texts.failed : texts.done, failed);
    run.Finish();
}

void EEPROMDeviceTransfer::Program() {
    const Texts texts{QStringLiteral("Programmed %1."), QStringLiteral("Error programming %1!"),
                      QStringLiteral("Programmed."), QStringLiteral("Programming failed!")};
    ForEachEntry(texts, [this](GenericEEPROMProgrammer& programmer, int32_t, const EEPROMEntry& entry,
                               const QString& label) {
        KVBuffer buffer;
        buffer.AppendArray(entry.DataValue(), 1, entry.DataValue().UpperBound());
        // A longer length fills the end with zeros and a shorter one cuts it; if the user
        // declined, the length stays as it was.
        buffer.SetLength(AskLength(entry, buffer.Length()), 0);
        // The range is checked on the final length, after padding or cutting, and a refusal skips
        // the write.
        return CheckRange(entry.Address(), buffer.Length(), label) &&
               programmer.WriteEEPROM(entry.Address(), buffer);
    });
}

void EEPROMDeviceTransfer::ReadSettings() {
    const Texts texts{QStringLiteral("Read %1."), QStringLiteral("Error reading %1!"),
                      QStringLiteral("Read."), QStringLiteral("Reading failed!")};
    ForEachEntry(texts, [this](GenericEEPROMProgrammer& programmer, int32_t i, const EEPROMEntry& entry,
                               const QString& label) {
        // A reply of another length is no reading of this field: the read
        // times out with its message and the field keeps its value.
        KVBuffer buffer;
        // Reading goes by the entry's declared length, not by the size of the value it holds now.
        if (!CheckRange(entry.Address(), entry.Length(), label) ||
            !programmer.ReadEEPROM(entry.Address(), entry.Length(), buffer,
                                   GenericEEPROMProgrammer::ReplyLength::Exact))
            return false;
        const ByteArray bytes = buffer.GetDataArray();
        // Only a differing value makes an undo record, so reading back what the document already
        // holds leaves its history alone. Each changed entry gets a record of its own and can be
        // undone separately.
        if (!KVLib::ByteArraysEqual(bytes, entry.DataValue())) {
            auto change = std::make_shared<CorEEPROMUndoableTextChange>();
            change->Initialize(document_, i, QStringLiteral("Data Value"), KVLib::BytesToHex(bytes));
            document_.history().Record(change);
        }
        return true;
    });
}

} // namespace app
