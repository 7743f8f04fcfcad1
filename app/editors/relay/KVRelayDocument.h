#pragma once
// The relay switch editor without its widgets: the settings and their
// document (a History of KVRelayText records), the user's edits as records,
// Program and Read Settings through the EEPROM engine, the status line and the
// simulator. The editor's widgets forward user actions here and redraw on the
// signals; the simulator drives an IRelayDisplay.
//
// While it exists the link sends no hellos: a relay switch is talked to only
// inside Program and Read Settings.

#include "app/core/documents/History.h"
#include "app/editors/relay/KVRelaySettings.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

namespace app {

class GenericEEPROMProgrammer;
class IRelayDisplay;
class IUi;
class KVBuffer;
class KVCommLink;
class KVPacket;

class KVRelayDocument : public QObject {
    Q_OBJECT
public:
    static inline const QString kProductName = QStringLiteral("Nubble/Brontle");
    static inline const QString kTypeCode = QStringLiteral("KVRelay");
    static constexpr int32_t kVersionCode = 1;
    static inline const QString kFilter = QStringLiteral("Relay Settings Files (*.relay)|*.relay");

    KVRelayDocument(KVCommLink& link, IUi& ui, IRelayDisplay& display, QObject* parent = nullptr);
    ~KVRelayDocument() override;

    History& history() { return history_; }
    const KVRelaySettings& settings() const { return settings_; }
    bool simulating() const { return simulating_; }
    int32_t simulatedSignal() const { return simulatedSignal_; }
    // What the trip-point control shows: the simulated signal while
    // simulating, else the trip point.
    int32_t TripPointShown() const { return simulating_ ? simulatedSignal_ : settings_.tripPoint; }
    const QString& status() const { return status_; }
    bool statusIsError() const { return statusIsError_; }

    // Settings by index and name in their text form (KVRelaySettings); a
    // change of a setting raises SettingChanged.
    QString Data(int32_t index, const QString& name) const { return settings_.Data(index, name); }
    void SetData(int32_t index, const QString& name, const QString& text);

    // --- the user's edits: each records a change when the value differs ------
    // pair: KVRelaySettings::kAbove, kBelow or (relay only) kLossOfSignal.
    void ChooseRelay(int32_t pair, bool on);
    void ChooseIndicator(int32_t pair, bool on);
    // The hysteresis box was left: its number, held to 0..100, halves to even.
    void EnterHysteresis(const QString& text);
    // The trip-point control's Commit and Change.
    void CommitTripPoint(int32_t value);
    void ChangeTripPoint(int32_t value);

    // --- the simulator ------------------------------------------------------
    // The simulator page was (un)selected.
    void SetSimulating(bool simulating);
    void SetLossOfSignal(bool lost);
    // Drives the display: with immediate set the band plays no part.
    void UpdateSimulator(bool immediate);

    // --- the device ---------------------------------------------------------
    void Program();
    void ReadSettings();
    // A new document holding the image's departures from the defaults, not
    // marked modified; false when the user kept the open document or the
    // image is not 7 bytes long (after a message).
    bool FromEEPROMImage(const KVBuffer& image);
    void ProcessPacket(const KVPacket& packet);

signals:
    // A setting changed (its view shows it again).
    void SettingChanged(const QString& name, int32_t index);
    // Every setting was reset.
    void SettingsReset();
    void SimulatingChanged();
    void StatusChanged();

private:
    class DeviceSession;

    void ResetToDefaults();
    void RecordChange(int32_t index, const QString& name, const QString& text, bool keepClean = false);
    void SetStatus(const QString& text, bool error);
    void ClearStatus();

    KVCommLink& link_;
    IUi& ui_;
    IRelayDisplay& display_;
    History history_;
    KVRelaySettings settings_;
    bool simulating_ = false;
    int32_t simulatedSignal_ = 50;
    bool lossOfSignal_ = false;
    QString status_;
    bool statusIsError_ = false;
    // Only while Program or Read Settings runs.
    std::shared_ptr<GenericEEPROMProgrammer> programmer_;
};

} // namespace app
