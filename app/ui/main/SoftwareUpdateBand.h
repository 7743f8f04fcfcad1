#pragma once
// The update band along the bottom edge of the main window: a thin view of
// SoftwareUpdateBandModel. The main window places it from DesiredTop and
// DesiredHeight, re-arranges on MoveRequested and closes on UnloadRequested.
// One single-shot timer waits for the model's next due timer, so nothing
// wakes the program while the band is idle.

#include "app/core/update/SoftwareUpdateBandModel.h"

#include <QWidget>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace app {

class SoftwareUpdateBand : public QWidget {
    Q_OBJECT
public:
    // Starts the update check when automatic checks are on.
    SoftwareUpdateBand(ILinkApi& link, platform::IClock& clock, platform::IRegistry& registry,
                       Startup& startup, QWidget* parent = nullptr);
    ~SoftwareUpdateBand() override;

    int32_t DesiredTop() const { return model_.DesiredTop(); }
    int32_t DesiredHeight() const { return model_.DesiredHeight(); }
    SoftwareUpdateBandModel& Model() { return model_; }

signals:
    void MoveRequested();
    void UnloadRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Refresh();
    void LayoutRegions();
    void ArmTimer();

    SoftwareUpdateBandModel model_;
    QWidget* mainRegion_;
    QLabel* notifyLabel_;
    QWidget* yesNoButtons_;
    QPushButton* yesButton_;
    QPushButton* noButton_;
    QPushButton* detailsButton_;
    QPushButton* restartButton_;
    QFrame* mainRegionDividerLine_;
    QWidget* detailsRegion_;
    QPlainTextEdit* changeLogText_;
    QFrame* detailsRegionDividerLine_;
    QTimer* timer_;
};

} // namespace app
