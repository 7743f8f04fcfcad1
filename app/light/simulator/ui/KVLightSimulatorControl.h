#pragma once
// The light editor's "Simulator" tab: the background picture centred on a
// canvas and one light picture per channel over it, each tinted with its
// channel's colour at the brightness the behaviour model plays. The view
// drives the model with a 25 ms timer while the tab is shown.
//
// Its settings (background colour and picture, each light's picture and
// position) belong to the light document: user actions record a "Sim " text
// change through the document, and the view shows a setting when the
// document's simulator settings announce it, so undo, redo and opening a
// document take the same road. Pixel work is done by the library's image
// store, whose cache keeps "Background" and each light's image under its
// channel number.

#include <QImage>

#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QMenu;
class QPushButton;

namespace app {

class EditorTimer;
class ILinkApi;
class IUi;
class KVCommLink;
class KVLightSimulator;
class LightDocument;
class LightSimulatorSettings;
class PictureBox;

class KVLightSimulatorControl : public QWidget {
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

    KVLightSimulatorControl(LightDocument& document, KVCommLink& link, IUi& ui, QWidget* parent = nullptr);
    ~KVLightSimulatorControl() override;

    // Whether the animation timer runs; switching it on restarts every
    // channel's play time at the next tick.
    bool AutoUpdate() const;
    void SetAutoUpdate(bool value);
    // In twips.
    int32_t CanvasHeight() const;
    // Called before either pop-up menu opens; nothing to finish here.
    void Commit() {}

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

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildMenus();
    void CreateLights();
    void FollowSettings();
    // The document's settings anew: every light, the canvas and the background.
    void ShowAllSettings();
    void ShowBackColor();
    ILinkApi& Images();
    KVLightSimulator& Model();
    LightSimulatorSettings& Settings();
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

    LightDocument& document_;
    KVCommLink& link_;
    IUi& ui_;
    EditorTimer* timer_;
    bool restartPending_ = false;

    QWidget* canvas_;
    PictureBox* plane_;
    // Element 0 is unused, as channels count from 1.
    std::vector<PictureBox*> lights_ = {nullptr};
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

} // namespace app
