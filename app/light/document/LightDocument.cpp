/*
 * Turns the editor's commands into changes and passes them to the history, which carries them out
 * on the program; the commands read the program for old values but do not write to it. The program
 * reports a changed setting by signal, which is passed on from here after the simulator's model
 * has been refreshed. The stick and the reset to defaults bypass the history. While simulation is
 * off, the model can lag behind the program until the next full synchronisation.
 */
#include "app/light/document/LightDocument.h"

#include "app/core/base/values/NumberReader.h"
#include "app/light/changes/KVLightHistoryLoader.h"
#include "app/light/changes/KVLightUndoableBrightness2Change.h"
#include "app/light/changes/KVLightUndoableBrightnessChange.h"
#include "app/light/changes/KVLightUndoableFunctionChange.h"
#include "app/light/changes/KVLightUndoableTextChange.h"
#include "app/light/changes/KVLightUndoableTimeChange.h"
#include "app/light/changes/KVLightUndoableTrackChange.h"

#include <algorithm>

namespace app {

LightDocument::LightDocument(IUi& ui, ILinkApi& api, IRandom& random, platform::IClock& clock,
                             uint32_t defaultBackColor, QObject* parent)
    : QObject(parent), simulatorSettings_(api, LightProgram::kChannelCount, defaultBackColor),
      program_(random), simulator_(clock, api), history_(ui, api, this) {
    program_.SetSimulatorSettings(&simulatorSettings_);
    simulator_.Initialize(&program_);
    history_.SetFilter(kFilter);
    history_.SetTypeCode(kTypeCode);
    history_.SetVersionCode(kVersionCode);
    history_.SetHistoryLoader(std::make_shared<KVLightHistoryLoader>(program_));
    connect(&history_, &History::ResettingToDefaults, this, &LightDocument::ResetToDefaults);
    connect(&program_, &LightProgram::SettingChanged, this, [this](int32_t channel, const QString& name) {
        // The model is refreshed before the signal goes out, so a receiver that draws the
        // simulator already finds the new value in it.
        if (simulating_)
            SyncSimulator();
        emit SettingChanged(channel, name);
    });
    // Runs last, once program, simulator and history are wired together. The DocumentReset it
    // emits comes before a caller can connect to this object, so a view has to read the starting
    // state itself.
    ResetToDefaults();
}

LightDocument::~LightDocument() = default;

void LightDocument::ResetToDefaults() {
    // Every channel's settings, their tracks' colours and the stick, then the
    // simulator's model and its document settings.
    program_.ResetToDefaults();
    // The model is reset first and then filled from the program, whose defaults are already in
    // place; this happens even when simulation is off.
    simulator_.Reset();
    SyncSimulator();
    simulatorSettings_.ResetToDefaults();
    emit DocumentReset();
}

void LightDocument::SyncSimulator() {
    for (int32_t c = 1; c <= simulator_.ChannelCount(); ++c) {
        simulator_.SetHysteresis(c, program_.Hysteresis(c));
        simulator_.SetNoSignalTrack(c, program_.NoSignal(c));
        simulator_.SetLightColor(c, static_cast<int32_t>(program_.LightColor(c)));
        simulator_.SetTurnOffPoint(c, program_.TurnOffPoint(c));
        simulator_.SetTripPoint(c, program_.TripPoint(c));
    }
    simulator_.SetSlider(program_.StickPosition());
}

void LightDocument::SetSimulating(bool simulating) {
    // Setting the same state again must not restart the play times, so it ends here.
    if (simulating == simulating_)
        return;
    simulating_ = simulating;
    simulator_.Reset();
    SyncSimulator();
}

void LightDocument::SetStickPosition(int32_t position) {
    // Written straight to the program with no change recorded, so undo does not touch it. With
    // simulation off, the model gets the position at the next synchronisation.
    program_.SetStickPosition(position);
    if (simulating_)
        SyncSimulator();
}

void LightDocument::Record(const ChangePtr& change) {
    history_.Record(change);
}

// --- segments ---------------------------------------------------------------

int32_t LightDocument::AddSegment(int32_t track, int32_t selected, bool append) {
    const LightTrack& model = program_.Track(track);
    if (model.GetTrackCount() == 0)
        append = true;
    int32_t brightness = model.Binary() ? 0 : 50;
    int32_t brightness2 = 0;
    QString functionCode;
    double time = 1.0;
    if (selected != 0) {
        const LightSegment& s = model.GetTrack(selected);
        brightness = s.brightness();
        brightness2 = s.brightness2();
        functionCode = s.functionCode();
        time = s.time();
    }
    // With three segments and segment 2 selected, appending gives position 4 and inserting gives
    // 2; with none selected, inserting gives 1. An empty track appends, which also gives 1.
    const int32_t position = append ? model.GetTrackCount() + 1 : std::max(selected, 1);
    auto change = std::make_shared<KVLightUndoableTrackChange>();
    change->Initialize(program_, true, LightProgram::ChannelOf(track), LightProgram::OnStateOf(track),
                       position, brightness, time, functionCode, brightness2);
    Record(change);
    return position;
}

int32_t LightDocument::DeleteSegments(int32_t track, const std::vector<int32_t>& indices) {
    const auto n = static_cast<int32_t>(indices.size());
    if (n < 1)
        return 0;
    const SegmentColumns s = Columns(track, indices);
    auto change = std::make_shared<KVLightUndoableTrackChange>();
    change->InitializeGroup(program_, false, LightProgram::ChannelOf(track), LightProgram::OnStateOf(track),
                            indices, s.brightness, s.time, s.functionCode, s.brightness2);
    Record(change);
    // Needs ascending indices, as back() must be the highest, and a count taken after the removal.
    // From five segments, deleting 2 and 3 gives min(3 - 2 + 1, 3) = 2, the former segment 4;
    // deleting 4 and 5 gives min(4, 3) = 3, the new last one; deleting all five gives min(1, 0) =
    // 0.
    return std::min(indices.back() - n + 1, program_.Track(track).GetTrackCount());
}

SegmentColumns LightDocument::Columns(int32_t track, const std::vector<int32_t>& indices) const {
    SegmentColumns columns;
    const LightTrack& model = program_.Track(track);
    for (int32_t index : indices)
        columns.Append(model.GetTrack(index));
    return columns;
}

bool LightDocument::Copy(int32_t track, const std::vector<int32_t>& indices) {
    return clipboard_.Copy(Columns(track, indices));
}

int32_t LightDocument::Cut(int32_t track, const std::vector<int32_t>& indices) {
    // Copying must come first, while the segments still exist. With no indices the old clipboard
    // stays and the deletion returns 0.
    Copy(track, indices);
    return DeleteSegments(track, indices);
}

bool LightDocument::CanPaste(int32_t track) const {
    return clipboard_.CanPasteOn(program_.Track(track).Binary());
}

void LightDocument::Paste(int32_t track, int32_t index) {
    if (!CanPaste(track))
        return;
    std::vector<int32_t> indices;
    // The pasted segments take consecutive places: three of them pasted at index 4 become 4, 5 and
    // 6. They go into one change, so they are undone together.
    for (int32_t i = 0; i < clipboard_.Count(); ++i)
        indices.push_back(index + i);
    auto change = std::make_shared<KVLightUndoableTrackChange>();
    change->InitializeGroup(program_, true, LightProgram::ChannelOf(track), LightProgram::OnStateOf(track),
                            indices, clipboard_.Brightness(), clipboard_.Time(), clipboard_.FunctionCode(),
                            clipboard_.Brightness2());
    Record(change);
}

void LightDocument::RecordBrightness(int32_t track, int32_t index, int32_t value, bool second) {
    const LightSegment& s = program_.Track(track).GetTrack(index);
    const int32_t channel = LightProgram::ChannelOf(track);
    const bool onState = LightProgram::OnStateOf(track);
    if (second) {
        auto change = std::make_shared<KVLightUndoableBrightness2Change>();
        change->Initialize(program_, channel, onState, index, s.brightness2(), value);
        Record(change);
    } else {
        auto change = std::make_shared<KVLightUndoableBrightnessChange>();
        change->Initialize(program_, channel, onState, index, s.brightness(), value);
        Record(change);
    }
}

bool LightDocument::RecordFunction(int32_t track, int32_t index, const QString& code) {
    const QString old = program_.Track(track).GetTrack(index).functionCode();
    auto change = std::make_shared<KVLightUndoableFunctionChange>();
    change->Initialize(program_, LightProgram::ChannelOf(track), LightProgram::OnStateOf(track), index, old,
                       code);
    Record(change);
    // True when a code appeared or disappeared: empty to "A" is true, "A" to "B" is false. The old
    // code was copied beforehand, as the segment holds the new one by now.
    return old.isEmpty() != code.isEmpty();
}

void LightDocument::RecordTime(int32_t track, int32_t index, double time) {
    const double old = program_.Track(track).GetTrack(index).time();
    auto change = std::make_shared<KVLightUndoableTimeChange>();
    change->Initialize(program_, LightProgram::ChannelOf(track), LightProgram::OnStateOf(track), index, old,
                       time);
    Record(change);
}

// --- settings ---------------------------------------------------------------

void LightDocument::RecordSetting(int32_t channel, const QString& name, const QString& value) {
    auto change = std::make_shared<KVLightUndoableTextChange>();
    change->Initialize(program_, channel, name, value);
    Record(change);
}

void LightDocument::EnterSetting(int32_t channel, const QString& name, const QString& entered,
                                 LightProgram::Range range) {
    // Both sides are compared as whole numbers, so a difference in form alone is no change: with
    // 1200 stored and within range, entering 1200.2 records nothing.
    const int32_t current = NumberReader::ReadInt32(program_.Data(channel, name));
    const int32_t v = LightProgram::ReadSetting(entered, range);
    if (v != current)
        RecordSetting(channel, name, QString::number(v));
}

void LightDocument::ChooseNoSignal(int32_t channel, bool bottom) {
    if (!LightProgram::IsChannel(channel))
        return;
    // NoSignal() gives 0 for top and 1 for bottom, while the record carries the word. Choosing the
    // state already set matches neither branch and records nothing.
    if (bottom && program_.NoSignal(channel) == 0)
        RecordSetting(channel, QStringLiteral("No Signal"), QStringLiteral("Bottom"));
    else if (!bottom && program_.NoSignal(channel) == 1)
        RecordSetting(channel, QStringLiteral("No Signal"), QStringLiteral("Top"));
}

void LightDocument::ChooseLightColor(int32_t channel, uint32_t color) {
    // The channel is checked before its colour is looked up. The colour is written as upper-case
    // hex without prefix or leading zeros: 255 becomes "FF".
    if (LightProgram::IsChannel(channel) && color != program_.LightColor(channel))
        RecordSetting(channel, QStringLiteral("Light Color"), QString::number(color, 16).toUpper());
}

void LightDocument::CommitTripPoint(int32_t channel, int32_t value) {
    if (LightProgram::IsChannel(channel) && value != program_.TripPoint(channel))
        RecordSetting(channel, QStringLiteral("Trip Point"), QString::number(value));
}

void LightDocument::ResetTransmitterRange() {
    // Channel 0 stands for the transmitter here. Both ends are recorded separately, and just when
    // they differ: from 1200..1900, only the maximum produces a change.
    EnterSetting(0, QStringLiteral("XMit Min"), QString::number(LightProgram::kDefaultXMitMin),
                 LightProgram::kXMitRange);
    EnterSetting(0, QStringLiteral("XMit Max"), QString::number(LightProgram::kDefaultXMitMax),
                 LightProgram::kXMitRange);
}

} // namespace app
