#pragma once
// The light program editor ("KVLink.KVLightControl"), a view of its light
// document: the track stack of the six channels' twelve tracks, the channel
// settings and the transmitter range with the controls that show them, the
// simulator view, the Program command and the controller's debug dumps.
//
// Every edit is a command of the document, which records it in its history;
// the controls are brought up to date by the refresh members when the
// document's settings change. What is the view's own stays here: the tabs,
// the selection, zoom and what the controls show.

#include "app/core/documents/IUndoableChange.h"
#include "app/core/host/IProductEditor.h"
#include "app/light/LightProgram.h"
#include "app/light/document/LightDocument.h"
#include "app/light/editor/LightSwitchQuestion.h"
#include "app/light/ui/ISegmentCommands.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;

namespace platform {
class IClock;
}

namespace app {

class History;
class IRandom;
class IUi;
class KVCommLink;
class KVLightScrollableTracks;
class KVLightSimulatorControl;
class LightDebugDump;
class LightProgrammingHost;
class TripPointControl;
struct EditorServices;

class KVLightControl : public QWidget, public IProductEditor, private ISegmentCommands {
    Q_OBJECT
public:
    static constexpr int32_t kTabCount = 9;
    static constexpr int32_t kAllChannelsTab = 7;

    KVLightControl(const EditorServices& services, QWidget* parent);
    KVLightControl(KVCommLink& link, IUi& ui, IRandom& random, platform::IClock& clock, bool debugMode,
                   QWidget* parent = nullptr);
    ~KVLightControl() override;

    // --- the host's members -------------------------------------------------
    void ProcessPacket(const KVPacket& packet) override;
    void UpdateReadyState(bool) override {}
    bool SetInterfaceChanger(KVInterfaceChanger* changer) override;
    History* HistoryObject() override;
    std::optional<QString> ProductName() const override { return QStringLiteral("KVLight"); }
    bool SetDebugger(KVDebugger* debugger) override;
    void CommitPendingEntry() override;
    Messenger* Clipboard_Messenger() override;
    std::optional<bool> Clipboard_CanCut() const override { return canCopy_; }
    std::optional<bool> Clipboard_CanCopy() const override { return canCopy_; }
    std::optional<bool> Clipboard_CanPaste() const override;
    std::optional<bool> Clipboard_CanDelete() const override { return canCopy_; }
    void Clipboard_Cut() override;
    void Clipboard_Copy() override;
    // The selected track, before its selected segment (or at its start).
    void Clipboard_Paste() override { Paste(-1, -1); }
    void Clipboard_Delete() override;

    // --- the editor's own members -------------------------------------------
    bool Clipboard_IsDataAdvanced() const { return document_->Clipboard().IsDataAdvanced(); }
    // trackIndex -1: the selected track; segmentIndex -1: its selected segment, or 1.
    void Paste(int32_t trackIndex, int32_t segmentIndex) override;
    // (SelectedIndex + 1) / 2 of the track stack; 0 when no track is selected.
    int32_t SelectedChannel() const;
    // True on a bottom track and when no track is selected.
    bool SelectedOnState() const;
    void FocusOn(int32_t channel, bool onState, int32_t segmentIndex);
    LightDocument& Document() const { return *document_; }
    LightProgram& Model() const { return document_->Program(); }
    // 1..6 on the channel tabs, 0 on the others.
    int32_t ActiveChannel() const;
    bool IsEditingTransmitter() const;
    LightView CurrentView() const;
    // Appends (append) or inserts a segment on the selected track.
    void AddSegment(bool append) override;
    void DeleteSelectedSegments() override;
    void ProgramController();
    // The tab (1..9) as the user selects it.
    void SelectTab(int32_t tab);

    // Refresh members: read the program, write the controls, record nothing.
    void UpdateBlockCountLabel();
    void UpdateFrames();
    void UpdateLightColor();
    void UpdateXMit();
    void UpdateMaxCurrent();
    void UpdateNoSignal();
    void UpdateHysteresis();
    void UpdateTurnOffPoint();
    void UpdateTripPoint();
    void UpdateTrackVisibility();
    void Update();

    // Controls, for tests and the layout.
    QTabBar* TabStrip() const { return tabStrip_; }
    KVLightScrollableTracks* Tracks() const { return tracks_; }
    TripPointControl* TripPoint() const { return tripPoint_; }
    KVLightSimulatorControl* SimulatorView() const { return simulator_; }
    QWidget* MainFrame() const { return mainFrame_; }
    QPushButton* AddButton() const { return addButton_; }
    QPushButton* InsertButton() const { return insertButton_; }
    QPushButton* DeleteButton() const { return deleteButton_; }
    QPushButton* ZoomInButton() const { return zoomInButton_; }
    QPushButton* ProgramButton() const { return programButton_; }
    QPushButton* DebugButton() const { return debugButton_; }
    QPushButton* DebugDisconnectButton() const { return debugDisconnectButton_; }
    QLabel* BlockCountLabel() const { return blockCountLabel_; }
    QWidget* OptionsFrame() const { return optionsFrame_; }
    QWidget* AdvancedOptionsFrame() const { return advancedOptionsFrame_; }
    QPushButton* AdvancedButton() const { return advancedButton_; }
    QFrame* ChannelLightColorSample() const { return lightColorSample_; }
    QPushButton* ChangeLightColorButton() const { return changeLightColorButton_; }
    QLabel* ChannelMaxCurrentLabel1() const { return maxCurrentLabel1_; }
    QLineEdit* ChannelMaxCurrent() const { return maxCurrent_; }
    QLabel* ChannelMaxCurrentLabel2() const { return maxCurrentLabel2_; }
    QLineEdit* ChannelTurnOffPoint() const { return turnOffPoint_; }
    QLineEdit* ChannelHysteresis() const { return hysteresis_; }
    QRadioButton* ChannelNoSignalTopTrack() const { return noSignalTop_; }
    QRadioButton* ChannelNoSignalBottomTrack() const { return noSignalBottom_; }
    QWidget* TransmitterFrame() const { return transmitterFrame_; }
    QLineEdit* TransmitterRangeMin() const { return xmitMin_; }
    QLineEdit* TransmitterRangeMax() const { return xmitMax_; }
    QPushButton* TransmitterRangeResetButton() const { return xmitReset_; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The segment menus' commands that are the clipboard's.
    void CutSelectedSegments() override { Clipboard_Cut(); }
    void CopySelectedSegments() override { Clipboard_Copy(); }
    bool CanPaste() const override { return Clipboard_CanPaste().value_or(false); }

    void FitOpenedFile();
    void BuildControlFrame(bool debugMode);
    void BuildOptionsFrames();
    void BuildTransmitterFrame();
    void ConnectTracks();
    void ConnectHistory();
    void ConnectSettings();
    int32_t SelectedTab() const;
    bool SegmentSelected() const;
    void FitCaptions();
    // The channel and all-channels views, where the tracks are shown.
    bool TracksView() const;
    // The selected track's selected segments, in the track's order; none
    // when no track is selected.
    std::vector<int32_t> SelectedSegments() const;
    // Deletes the selected segments, copying them first when cut is set, and
    // selects the segment after them.
    void RemoveSelectedSegments(bool cut);
    void RefreshSelectionState();
    void NotifyClipboard();
    void TabClick();
    void ToggleAdvanced();
    void ArrangeControls();
    // The block count at the right end of the button row, sized for its text.
    void PlaceBlockCountLabel();
    void AskToSwitch(ChangePtr& change, bool undoing, bool& cancel);
    void SettingChanged(const QString& propertyName);
    // The settings entries.
    // A settings box was left: records its setting when the value differs.
    void CommitEntry(const QString& name, const QString& entered, LightProgram::Range range,
                     bool channelSetting);
    // A settings box with the setting that leaving it commits.
    struct SettingsBox {
        QLineEdit* box;
        const char* name;
        LightProgram::Range range;
        bool channelSetting;
    };
    void CommitSettingsBox(const SettingsBox& entry);
    void ChangeLightColor();
    void TripPointChanging();
    void ResetTransmitterRange();

    KVCommLink& link_;
    IUi& ui_;
    bool canCopy_ = false;
    bool simulatorShown_ = false;
    bool advancedShown_ = false;
    // How many times the design is enlarged so that its captions fit the desktop font.
    double scale_ = 1;
    // The zoom to fit of an opened document waits for a window with a size.
    bool fitPending_ = false;
    KVInterfaceChanger* interfaceChanger_ = nullptr;
    Messenger* clipboardMessenger_ = nullptr;
    LightProgrammingHost* programming_;
    LightDebugDump* dump_;
    std::vector<SettingsBox> settingsBoxes_;

    QTabBar* tabStrip_;
    QFrame* tabBody_;
    // Holds every view of the document.
    QWidget* mainFrame_;
    // A child made after mainFrame_, so the views go before the document
    // when the children are deleted.
    LightDocument* document_;
    QWidget* controlFrame_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* insertButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* zoomInButton_ = nullptr;
    QPushButton* zoomOutButton_ = nullptr;
    QPushButton* zoomToFitButton_ = nullptr;
    QPushButton* programButton_ = nullptr;
    QPushButton* debugButton_ = nullptr;
    QPushButton* debugDisconnectButton_ = nullptr;
    QLabel* blockCountLabel_ = nullptr;
    TripPointControl* tripPoint_;
    KVLightScrollableTracks* tracks_;
    KVLightSimulatorControl* simulator_;
    QWidget* optionsFrame_ = nullptr;
    QFrame* lightColorSample_ = nullptr;
    QPushButton* changeLightColorButton_ = nullptr;
    QLabel* maxCurrentLabel1_ = nullptr;
    QLineEdit* maxCurrent_ = nullptr;
    QLabel* maxCurrentLabel2_ = nullptr;
    QWidget* advancedOptionsFrame_ = nullptr;
    QLineEdit* turnOffPoint_ = nullptr;
    QLineEdit* hysteresis_ = nullptr;
    QRadioButton* noSignalTop_ = nullptr;
    QRadioButton* noSignalBottom_ = nullptr;
    QPushButton* advancedButton_ = nullptr;
    QWidget* transmitterFrame_ = nullptr;
    QLineEdit* xmitMin_ = nullptr;
    QLineEdit* xmitMax_ = nullptr;
    QPushButton* xmitReset_ = nullptr;
};

} // namespace app
