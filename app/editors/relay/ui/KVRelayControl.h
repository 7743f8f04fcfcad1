#pragma once
// The relay switch editor ("KVLink.KVRelayControl"): the widgets of the
// settings (relay and LED option pairs, hysteresis box, trip-point control),
// the Program and Read Settings buttons with their status line, and the
// simulator page. Its logic and document live in KVRelayDocument; this view
// forwards the user's actions there and redraws on the model's signals.

#include "app/core/host/IProductEditor.h"

#include <QWidget>

#include <array>
#include <memory>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;

namespace app {

class IUi;
class KVCommLink;
class KVRelayDocument;
class KVRelayRelay;
class TripPointControl;
struct EditorServices;

class KVRelayControl : public QWidget, public IProductEditor {
    Q_OBJECT
public:
    static constexpr int32_t kSuggestedWidth = 4590;
    static constexpr int32_t kSuggestedHeight = 5175;

    KVRelayControl(const EditorServices& services, QWidget* parent);
    KVRelayControl(KVCommLink& link, IUi& ui, QWidget* parent = nullptr);
    ~KVRelayControl() override;

    void ProcessPacket(const KVPacket& packet) override;
    void UpdateReadyState(bool) override {}
    void CommitPendingEntry() override;
    History* HistoryObject() override;
    std::optional<QString> ProductName() const override;
    bool GetSuggestedClientSize(int32_t& width, int32_t& height) override;

    KVRelayDocument& Model() { return *model_; }
    QTabBar* TabStrip() const { return tabStrip_; }
    QWidget* MainFrame() const { return mainFrame_; }
    QWidget* SettingsPage() const { return settingsPage_; }
    QWidget* SimulatorPage() const { return simulatorPage_; }
    // Pair k holds "On" at 2k and "Off" at 2k+1: above, below, loss of signal.
    QRadioButton* OptRelay(int i) const { return optRelay_.at(static_cast<size_t>(i)); }
    // Pair k holds "On" at 2k and "Off" at 2k+1: above, below.
    QRadioButton* OptIndicator(int i) const { return optIndicator_.at(static_cast<size_t>(i)); }
    QLineEdit* Hysteresis() const { return hysteresis_; }
    TripPointControl* TripPoint() const { return tripPoint_; }
    QPushButton* ProgramButton() const { return program_; }
    QPushButton* ReadButton() const { return read_; }
    QLabel* ProgrammingLabel() const { return programmingLabel_; }
    KVRelayRelay* SimulatorRelay() const { return simulatorRelay_; }
    QCheckBox* LossOfSignal() const { return lossOfSignal_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* BuildSettingsPage();
    QWidget* BuildSimulatorPage(KVCommLink& link);
    QGroupBox* BuildPairsFrame(const QString& caption, int pair, bool withIndicator, QWidget* parent);
    QWidget* BuildPair(const QString& label, QRadioButton*& on, QRadioButton*& off, QWidget* parent);
    void ConnectModel();
    void RefreshRelayPair(int pair);
    void RefreshIndicatorPair(int pair);
    void RefreshTripPoint();
    void RefreshHysteresis();
    void RefreshStatus();
    void RefreshAll();
    void ShowPages();
    void OnSettingChanged(const QString& name, int32_t index);
    void LayOut();
    void LayOutSimulatorPage();

    QTabBar* tabStrip_;
    QFrame* tabBody_;
    QWidget* mainFrame_;
    QPushButton* program_;
    QPushButton* read_;
    QLabel* programmingLabel_;
    TripPointControl* tripPoint_;
    QWidget* settingsPage_ = nullptr;
    QWidget* simulatorPage_ = nullptr;
    std::array<QRadioButton*, 6> optRelay_{};
    std::array<QRadioButton*, 4> optIndicator_{};
    QLineEdit* hysteresis_ = nullptr;
    KVRelayRelay* simulatorRelay_ = nullptr;
    QCheckBox* lossOfSignal_ = nullptr;
    // After the widgets it drives, so it goes before them.
    std::unique_ptr<KVRelayDocument> model_;
};

} // namespace app
