/*
 * Holds the relay settings and connects them to the undo history, the simulated relay and LED, and
 * the device's EEPROM. User edits are compared with the current settings, and a real change is
 * handed to the history as a record; SetData is where a single setting is written and announced.
 * Changes in the history clear the status line and bring the simulator up to date. Program and
 * Read Settings run inside a DeviceSession, and while it lasts ProcessPacket passes incoming
 * packets to its programmer.
 */
#include "app/editors/relay/KVRelayDocument.h"

#include "app/core/base/bytes/KVBuffer.h"
#include "app/core/base/uiseam/IUi.h"
#include "app/core/base/values/KVMath.h"
#include "app/core/base/values/NumberReader.h"
#include "app/core/link/EditorClasses.h"
#include "app/core/link/GenericEEPROMProgrammer.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVPacket.h"
#include "app/editors/relay/IRelayDisplay.h"
#include "app/editors/relay/KVRelayHistoryLoader.h"
#include "app/editors/relay/KVRelayImage.h"
#include "app/editors/relay/KVRelayUndoableTextChange.h"

namespace app {

namespace {

const QString kDeviceName = QStringLiteral("relay");

} // namespace

// One Program or Read Settings: the programmer and the hourglass, both gone
// when the command ends, however it ends.
class KVRelayDocument::DeviceSession {
public:
    explicit DeviceSession(KVRelayDocument& model) : model_(model), hold_(model.link_.Transfers()) {
        model_.programmer_ = std::make_shared<GenericEEPROMProgrammer>(model_.link_, model_.ui_);
        programmer_ = model_.programmer_;
        model_.ui_.SetBusyCursor(true);
    }
    // After the reset ProcessPacket drops packets. Members then go in reverse order of
    // declaration, so the session lets go of the programmer before the transfer hold ends.
    ~DeviceSession() {
        model_.ui_.SetBusyCursor(false);
        model_.programmer_.reset();
    }
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;
    GenericEEPROMProgrammer& Programmer() { return *programmer_; }

private:
    KVRelayDocument& model_;
    TransferHold::Scope hold_;
    // Held here too, so the programmer outlives the command's own calls.
    std::shared_ptr<GenericEEPROMProgrammer> programmer_;
};

KVRelayDocument::KVRelayDocument(KVCommLink& link, IUi& ui, IRelayDisplay& display, QObject* parent)
    : QObject(parent), link_(link), ui_(ui), display_(display), history_(ui, link.Api(), this) {
    // Already drives the display through UpdateSimulator, so the display must be ready for use
    // when the document is constructed. The signals emitted here reach no listener yet.
    ResetToDefaults();
    link_.SetMaintainConnection(false);
    history_.SetFilter(kFilter);
    history_.SetTypeCode(kTypeCode);
    history_.SetVersionCode(kVersionCode);
    history_.SetHistoryLoader(std::make_shared<KVRelayHistoryLoader>(*this));
    connect(&history_, &History::ResettingToDefaults, this, &KVRelayDocument::ResetToDefaults);
    connect(&history_, &History::Changed, this, [this] {
        // A message such as "Programmed." no longer describes settings that have since changed.
        ClearStatus();
        UpdateSimulator(true);
    });
    connect(&history_, &History::FileOpened, this, [this] { UpdateSimulator(true); });
}

KVRelayDocument::~KVRelayDocument() = default;

// Writes without making a record, so an edit that should be undoable goes through RecordChange
// instead. A refused write emits nothing.
void KVRelayDocument::SetData(int32_t index, const QString& name, const QString& text) {
    if (settings_.SetData(index, name, text))
        emit SettingChanged(name, index);
}

// The settings are replaced before SettingsReset is emitted, so listeners read the new values;
// there is no SettingChanged for the single settings. Simulation mode and loss of signal stay as
// they were.
void KVRelayDocument::ResetToDefaults() {
    settings_ = KVRelaySettings();
    simulatedSignal_ = 50;
    ClearStatus();
    emit SettingsReset();
    UpdateSimulator(true);
}

// Does not touch settings_ itself; it describes the new text and leaves the rest to the change and
// the history. With keepClean the record leaves the document unmodified, as reading from the
// device needs.
void KVRelayDocument::RecordChange(int32_t index, const QString& name, const QString& text, bool keepClean) {
    auto change = std::make_shared<KVRelayUndoableTextChange>();
    change->Initialize(*this, index, name, text);
    history_.Record(change, keepClean);
}

void KVRelayDocument::ChooseRelay(int32_t pair, bool on) {
    // IndexFits comes first because it guards the array access after it. Choosing the state
    // already set makes no record.
    if (KVRelaySettings::IndexFits(KVRelaySettings::kRelay, pair) && on != settings_.relayOn[pair])
        RecordChange(pair, KVRelaySettings::kRelay, KVRelaySettings::OnText(on));
}

void KVRelayDocument::ChooseIndicator(int32_t pair, bool on) {
    if (KVRelaySettings::IndexFits(KVRelaySettings::kIndicator, pair) && on != settings_.indicatorOn[pair])
        RecordChange(pair, KVRelaySettings::kIndicator, KVRelaySettings::OnText(on));
}

void KVRelayDocument::EnterHysteresis(const QString& text) {
    // Clamping comes before rounding, so a huge number cannot overflow the 32-bit result: 250
    // becomes 100 and -3 becomes 0.
    const int32_t value =
        NumberReader::RoundToInt32(KVMath::Clamp(NumberReader::ReadDouble(text), 0.0, 100.0));
    if (value != settings_.hysteresis)
        RecordChange(0, KVRelaySettings::kHysteresis, QString::number(value));
}

// Counterpart of ChangeTripPoint: for a given mode one of the two acts and the other ignores the
// value. Outside simulation the value is an undoable setting; during it, the value is the
// simulated signal and is not recorded.
void KVRelayDocument::CommitTripPoint(int32_t value) {
    if (!simulating_ && value != settings_.tripPoint)
        RecordChange(0, KVRelaySettings::kTripPoint, QString::number(value));
}

void KVRelayDocument::ChangeTripPoint(int32_t value) {
    if (!simulating_)
        return;
    simulatedSignal_ = value;
    UpdateSimulator(false);
}

void KVRelayDocument::SetSimulating(bool simulating) {
    if (simulating == simulating_)
        return;
    simulating_ = simulating;
    emit SimulatingChanged();
    // Immediate, because the display was off or is being turned off; with the band in force, a
    // signal inside it would leave the relay and LED dark whatever the settings say.
    UpdateSimulator(true);
}

void KVRelayDocument::SetLossOfSignal(bool lost) {
    // When the signal returns inside the band, the relay keeps its loss-of-signal state until the
    // signal leaves the band.
    lossOfSignal_ = lost;
    UpdateSimulator(false);
}

// With immediate the band is 0, so one of the two sides applies. Otherwise, with trip point 50 and
// hysteresis 5, signals below 45 select the lower pair, 55 and above the upper pair, and 45 to 54
// change nothing.
void KVRelayDocument::UpdateSimulator(bool immediate) {
    if (!simulating_) {
        display_.SetIndicatorBlinking(false);
        display_.SetIndicatorOn(false);
        display_.SetRelayOn(false);
        return;
    }
    if (lossOfSignal_) {
        // The LED is left to its blinking.
        display_.SetIndicatorBlinking(true);
        display_.SetRelayOn(settings_.relayOn[KVRelaySettings::kLossOfSignal]);
        return;
    }
    display_.SetIndicatorBlinking(false);
    // In 64 bits: a hand-made document may hold any 32-bit trip point and band.
    const int64_t band = immediate ? 0 : settings_.hysteresis;
    const int64_t signal = simulatedSignal_;
    const int64_t trip = settings_.tripPoint;
    if (signal < trip - band) {
        display_.SetIndicatorOn(settings_.indicatorOn[KVRelaySettings::kBelow]);
        display_.SetRelayOn(settings_.relayOn[KVRelaySettings::kBelow]);
    } else if (signal >= trip + band) {
        display_.SetIndicatorOn(settings_.indicatorOn[KVRelaySettings::kAbove]);
        display_.SetRelayOn(settings_.relayOn[KVRelaySettings::kAbove]);
    }
    // Inside the band the relay and LED keep whatever they show.
}

void KVRelayDocument::Program() {
    DeviceSession session(*this);
    GenericEEPROMProgrammer& programmer = session.Programmer();
    // Without a connection the command ends with the status unchanged and no Disconnect; the
    // session still restores the cursor.
    if (!programmer.Connect(EditorClasses::kKVRelayControl, kDeviceName, false))
        return;
    if (programmer.WriteEEPROM(KVRelayImage::kAddress, KVRelayImage::Encode(settings_)))
        SetStatus(QStringLiteral("Programmed."), false);
    else
        SetStatus(QStringLiteral("Programming failed!"), true);
    programmer.Disconnect(false);
}

void KVRelayDocument::ReadSettings() {
    DeviceSession session(*this);
    GenericEEPROMProgrammer& programmer = session.Programmer();
    if (!programmer.Connect(EditorClasses::kKVRelayControl, kDeviceName, false))
        return;
    KVBuffer image;
    if (!programmer.ReadEEPROM(KVRelayImage::kAddress, KVRelayImage::kLength, image)) {
        SetStatus(QStringLiteral("Read failed!"), true);
    } else {
        // The save question may come next.
        ui_.SetBusyCursor(false);
        // The status is set after the records are made, since a change in the history clears it. A
        // false result leaves the status without a success message.
        if (FromEEPROMImage(image))
            SetStatus(QStringLiteral("Settings read."), false);
    }
    programmer.Disconnect(false);
}

bool KVRelayDocument::FromEEPROMImage(const KVBuffer& image) {
    if (!history_.NewHistory())
        return false;
    // Checked before Decode, which thus gets an image of exactly kLength bytes.
    if (image.Length() != KVRelayImage::kLength) {
        ui_.MessageBox(QStringLiteral("Buffer is %1 bytes.").arg(image.Length()),
                       QString::fromLatin1(kErrorTitle), MessageIcon::Exclamation, MessageButtons::Ok);
        return false;
    }
    const KVRelaySettings read = KVRelayImage::Decode(image);
    // Each departure from the defaults becomes a record, in the image's order
    // of settings, leaving the new document unmodified.
    auto recordIfDiffers = [this](bool differs, int32_t index, const QString& name, const QString& text) {
        // Values are compared with the document as it stands after NewHistory: if it holds trip
        // point 50 and the image 70, one record with the text 70 is made, and equal values make
        // none.
        if (differs)
            RecordChange(index, name, text, true);
    };
    recordIfDiffers(read.tripPoint != settings_.tripPoint, 0, KVRelaySettings::kTripPoint,
                    QString::number(read.tripPoint));
    recordIfDiffers(read.hysteresis != settings_.hysteresis, 0, KVRelaySettings::kHysteresis,
                    QString::number(read.hysteresis));
    for (int32_t i = 0; i < static_cast<int32_t>(read.indicatorOn.size()); ++i)
        recordIfDiffers(read.indicatorOn[i] != settings_.indicatorOn[i], i, KVRelaySettings::kIndicator,
                        KVRelaySettings::OnText(read.indicatorOn[i]));
    for (int32_t i = 0; i < static_cast<int32_t>(read.relayOn.size()); ++i)
        recordIfDiffers(read.relayOn[i] != settings_.relayOn[i], i, KVRelaySettings::kRelay,
                        KVRelaySettings::OnText(read.relayOn[i]));
    return true;
}

void KVRelayDocument::ProcessPacket(const KVPacket& packet) {
    if (programmer_)
        programmer_->ProcessPacket(packet);
}

// Beeps for success as well as for errors, and repeats the signal and sound for an unchanged text.
// Use ClearStatus to empty the line silently.
void KVRelayDocument::SetStatus(const QString& text, bool error) {
    status_ = text;
    statusIsError_ = error;
    emit StatusChanged();
    ui_.Beep(error ? BeepKind::Exclamation : BeepKind::Default);
}

void KVRelayDocument::ClearStatus() {
    // Runs on each change in the history, so it stays quiet when there is nothing to clear.
    if (status_.isEmpty() && !statusIsError_)
        return;
    status_.clear();
    statusIsError_ = false;
    emit StatusChanged();
}

} // namespace app
