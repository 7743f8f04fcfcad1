#pragma once
// The light editor's "Simulator" tab: the background picture centred on a
// canvas and one light picture per channel over it, each tinted with its
// channel's colour at the brightness the behaviour model plays. The view
// drives the model with a 25 ms timer while the tab is shown.
//
// Its settings (background colour and picture, each light's picture and
// position) belong to the document: user actions record a "Sim " text change
// in the editor's history, and the settings take effect only when the record
// reaches Changes through the program's Data, so undo, redo and opening a
// document take the same road. Pixel work is done by the library's image
// store, whose cache keeps "Background" and each light's image under its
// channel number.
//
// Positions are kept in pixels (twips are exact multiples of them): each
// light's centre as an offset from the canvas centre, x to the right, y down.

#include "app/light/ISimulatorSettings.h"
#include "app/light/simulator/KVLightSimulator.h"

#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QMenu;
class QPushButton;

namespace platform {
class IClock;
}

namespace kvapp {

class EditorTimer;
class History;
class ILinkApi;
class IUi;
class KVCommLink;
class PictureBox;

class KVLightSimulatorControl : public QWidget, public ISimulatorSettings {
    Q_OBJECT
public:
    static constexpr int kTimerInterval = 25;
    static constexpr double kSlowMotion = 0.25;
    // The file dialog's filter as the documents name their patterns.
    static inline const QString kPictureFilter = QStringLiteral("All Picture Files|*.bmp;*.gif;*.jpg;*.jpeg"
                                                                "|Bitmaps (*.bmp)|*.bmp"
                                                                "|GIF Images (*.gif)|*.gif"
                                                                "|JPEG Images (*.jpg;*.jpeg)|*.jpg;*.jpeg"
                                                                "|All Files (*.*)|*.*");

    KVLightSimulatorControl(KVCommLink& link, IUi& ui, platform::IClock& clock, QWidget* parent = nullptr);
    ~KVLightSimulatorControl() override;

    // Whether the animation timer runs; switching it on restarts every
    // channel's play time at the next tick.
    bool AutoUpdate() const;
    void SetAutoUpdate(bool value);
    // The canvas colour, 0x00BBGGRR; the lights keep their composition until
    // they are next drawn.
    uint32_t BackColor() const { return backColor_; }
    void SetBackColor(uint32_t color);
    // In twips.
    int32_t CanvasHeight() const;
    KVLightSimulator& Data() { return simulator_; }
    History* HistoryObject() const { return history_; }
    // The history that every setting change is recorded in; null is an
    // assertion failure.
    void Initialize(History* history);
    // The document's defaults: no pictures, the lights on a circle around the
    // centre, the canvas in the button-face colour.
    void ResetToDefaults();
    // Called before either pop-up menu opens; nothing to finish here.
    void Commit() {}

    // "Sim " settings by name; channel 0 stands for the canvas.
    QString Changes(int32_t channel, const QString& propertyName) override;
    // Text that does not have the expected form changes nothing, numbers are
    // limited to their field, light names outside 1..ChannelCount are
    // ignored; it never refuses (a document from elsewhere still opens).
    bool SetChanges(int32_t channel, const QString& propertyName, const QString& value) override;

    // Controls, for the editor's layout and for tests.
    QWidget* Canvas() const { return canvas_; }
    PictureBox* PlanePicture() const { return plane_; }
    // channel 1..ChannelCount.
    PictureBox* LightPicture(int32_t channel) const;
    QCheckBox* SimulateHysteresisCheck() const { return hysteresisCheck_; }
    QCheckBox* SimulateLossOfSignalCheck() const { return lossOfSignalCheck_; }
    QCheckBox* SlowMotionCheck() const { return slowMotionCheck_; }
    // captions "1".."6".
    QPushButton* LightChannelButton(int32_t index) const { return channelButtons_.at(index - 1); }
    QPushButton* BackgroundOptionsButton() const { return backgroundButton_; }
    QWidget* OptionsFrame() const { return optionsFrame_; }
    QWidget* ChecksFrame() const { return checksFrame_; }
    QMenu* CanvasMenu() const { return canvasMenu_; }
    QMenu* LightMenu() const { return lightMenu_; }
    int32_t MenuChannel() const { return menuChannel_; }
    // One tick of the animation timer, as the timer gives it.
    void Tick();
    // Where light c is meant to be, in pixels from the canvas centre.
    QPoint LightPosition(int32_t channel) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildMenus();
    void CreateLights();
    ILinkApi& Images();
    bool IsLight(int32_t channel) const;

    // Positions (pixels).
    int ToCanvasLeft(int32_t x, int width) const;
    int ToCanvasTop(int32_t y, int height) const;
    int32_t FromCanvasX(int left, int width) const;
    int32_t FromCanvasY(int top, int height) const;
    void PlaceLight(int32_t channel);
    void CenterPlane();

    // Drawing.
    void ShowBackground();
    void DrawLight(int32_t channel);
    void RefreshAllLights();

    void ArrangeControls();
    void CanvasResized();

    // User actions.
    void Record(int32_t channel, const QString& name, const QString& value);
    void OpenCanvasMenu(const QPoint& globalPos);
    void OpenLightMenu(int32_t channel, const QPoint& globalPos);
    bool LoadPictureFile();
    void ChangeImage(const QString& name, int32_t channel);
    void ResetSetting(const QString& name, int32_t channel);
    void SetBackgroundColor();
    bool LightMouse(int32_t channel, QEvent* event);

    void SetLightPosition(int32_t channel, const QString& value);

    KVCommLink& link_;
    IUi& ui_;
    KVLightSimulator simulator_;
    History* history_ = nullptr;
    EditorTimer* timer_;
    // No colour has the top byte set, so the first write reaches the canvas.
    uint32_t backColor_ = 0xFFFFFFFFu;
    bool restartPending_ = false;

    QWidget* canvas_;
    PictureBox* plane_;
    // Element 0 is unused, as channels count from 1.
    std::vector<PictureBox*> lights_ = {nullptr};
    std::vector<QPoint> positions_ = {QPoint()};
    QImage loader_;
    QWidget* checksFrame_;
    QCheckBox* hysteresisCheck_;
    QCheckBox* lossOfSignalCheck_;
    QCheckBox* slowMotionCheck_;
    QWidget* optionsFrame_;
    std::vector<QPushButton*> channelButtons_;
    QPushButton* backgroundButton_;
    QMenu* canvasMenu_;
    QMenu* lightMenu_;

    int32_t dragIndex_ = 0;
    QPoint dragOffset_;
    int32_t menuChannel_ = 0;
    QSize canvasSize_;
};

} // namespace kvapp
