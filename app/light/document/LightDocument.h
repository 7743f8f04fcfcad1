#pragma once
// The light document: the light program, its History (KVLight records), the
// simulator's behaviour model and its document settings (background, light
// pictures and positions), and the editor's clipboard. It carries the editing
// commands (segments, clipboard, settings entries, "Reset to Default"), each
// of which records one change in the history; its history's loader gives
// the records read from a file the program from the start. No widgets: the
// editor's views call the commands and follow the signals.
//
// Tracks are numbered 1..12 as in LightProgram; a segment index counts from 1.

#include "app/core/documents/History.h"
#include "app/light/ISegmentEditor.h"
#include "app/light/LightProgram.h"
#include "app/light/document/LightClipboard.h"
#include "app/light/document/SegmentColumns.h"
#include "app/light/simulator/KVLightSimulator.h"
#include "app/light/simulator/LightSimulatorSettings.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <vector>

namespace platform {
class IClock;
}

namespace app {

class ILinkApi;
class IRandom;
class IUi;

class LightDocument : public QObject, public ISegmentEditor {
    Q_OBJECT
public:
    static inline const QString kTypeCode = QStringLiteral("KVLight");
    static constexpr int32_t kVersionCode = 2;
    static inline const QString kFilter = QStringLiteral("KVLight Programs (*.kvlight)|*.kvlight");

    // defaultBackColor (0x00BBGGRR) is the simulator canvas of a new document.
    LightDocument(IUi& ui, ILinkApi& api, IRandom& random, platform::IClock& clock, uint32_t defaultBackColor,
                  QObject* parent = nullptr);
    ~LightDocument() override;

    LightProgram& Program() { return program_; }
    // What the Program command sends to the controller.
    const LightProgram& Program() const { return program_; }
    History& history() { return history_; }
    KVLightSimulator& Simulator() { return simulator_; }
    LightSimulatorSettings& SimulatorSettings() { return simulatorSettings_; }
    const LightClipboard& Clipboard() const { return clipboard_; }

    // --- the simulator ------------------------------------------------------
    // While simulating, the model follows the channel settings and the stick;
    // switching restarts its play times.
    bool Simulating() const { return simulating_; }
    void SetSimulating(bool simulating);
    // The simulated stick (editor state, not recorded).
    void SetStickPosition(int32_t position);

    // --- segments ----------------------------------------------------------
    // Adds a segment to track with the values of segment selected (0: none,
    // then the track's defaults): after the last one when append is set or the
    // track is empty, else in place of selected (or at the start). Returns
    // the new segment's index.
    int32_t AddSegment(int32_t track, int32_t selected, bool append);
    // Deletes the segments at indices (ascending) of track. Returns the
    // segment to select afterwards: the one after the deleted ones, or the
    // last one left; 0 when none is left or nothing was deleted.
    int32_t DeleteSegments(int32_t track, const std::vector<int32_t>& indices);
    // The segments at indices of track into the clipboard; false, keeping
    // the clipboard, when there are none.
    bool Copy(int32_t track, const std::vector<int32_t>& indices);
    // Copy, then DeleteSegments; returns what DeleteSegments returns.
    int32_t Cut(int32_t track, const std::vector<int32_t>& indices);
    // Whether the clipboard's segments may go onto track (1..12).
    bool CanPaste(int32_t track) const;
    // The clipboard's segments into track from index on.
    void Paste(int32_t track, int32_t index);
    void RecordBrightness(int32_t track, int32_t index, int32_t value, bool second) override;
    bool RecordFunction(int32_t track, int32_t index, const QString& code) override;
    void RecordTime(int32_t track, int32_t index, double time) override;

    // --- settings ----------------------------------------------------------
    // One setting by name and text (channel 0 for the transmitter range and
    // the simulator's canvas).
    void RecordSetting(int32_t channel, const QString& name, const QString& value);
    // What a settings box holds when it is left: its leading number, held to
    // range and rounded, recorded when it differs from the setting.
    void EnterSetting(int32_t channel, const QString& name, const QString& entered,
                      LightProgram::Range range);
    void ChooseNoSignal(int32_t channel, bool bottom);
    // Recorded when it differs from the channel's colour.
    void ChooseLightColor(int32_t channel, uint32_t color);
    // Recorded when it differs from the channel's trip point.
    void CommitTripPoint(int32_t channel, int32_t value);
    // "Reset to Default": the transmitter range back to 1200..1800.
    void ResetTransmitterRange();

signals:
    // A channel setting or the transmitter range changed (LightProgram's names).
    void SettingChanged(int32_t channel, const QString& propertyName);
    // A new document: every setting is back at its default.
    void DocumentReset();

private:
    void ResetToDefaults();
    // The one place the channel settings and the stick reach the simulator's model.
    void SyncSimulator();
    void Record(const ChangePtr& change);
    // The values of the segments at indices of track, in that order.
    SegmentColumns Columns(int32_t track, const std::vector<int32_t>& indices) const;

    // Declared before the program, which forwards "Sim " settings to them, so
    // they outlive it.
    LightSimulatorSettings simulatorSettings_;
    LightProgram program_;
    KVLightSimulator simulator_;
    // After the program: its records edit the program and go first.
    History history_;
    LightClipboard clipboard_;
    bool simulating_ = false;
};

} // namespace app
