/*
 * Shows the simulated lights as movable pictures over a centred background picture, with check
 * boxes, channel buttons and menus below or on top of them. Timer ticks advance the model, whose
 * brightness and colour signals redraw single lights. User edits go to the document through
 * Record, not straight into the settings, and the view follows the settings' signals. Drawing
 * shares the image store's current image, so each drawing method fetches what it needs from the
 * cache first. A light must have its size before it is placed, and its place before it is composed
 * against the background.
 */
#include "app/light/simulator/ui/KVLightSimulatorControl.h"

#include "app/core/base/debug/GuardedConnect.h"
#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/uiseam/DialogFilter.h"
#include "app/core/base/uiseam/IUi.h"
#include "app/core/base/uiseam/Twips.h"
#include "app/core/base/values/KVMath.h"
#include "app/core/base/values/KVRgbValue.h"
#include "app/core/base/values/NumberReader.h"
#include "app/core/binding/ILinkApi.h"
#include "app/core/link/EditorTimer.h"
#include "app/core/link/KVCommLink.h"
#include "app/light/LightProgram.h"
#include "app/light/document/LightDocument.h"
#include "app/light/simulator/KVLightSimulator.h"
#include "app/light/simulator/LightSimulatorSettings.h"
#include "app/light/simulator/ui/PictureBox.h"
#include "app/ui/ImageBitmap.h"
#include "app/ui/SystemColors.h"
#include "app/ui/TwipsRect.h"

#include <QCheckBox>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStringList>

#include <cmath>

namespace app {

namespace {

using SimSettings = LightSimulatorSettings;

// The design's geometry, in twips.
constexpr int32_t kOptionsWidth = 5055;
// The caption row takes 240 and the buttons below it 375, which makes 615; BuildControls has to
// stay in step.
constexpr int32_t kOptionsHeight = 615;
constexpr int32_t kChecksWidth = 2500;
// The last check box starts at 480 and is 255 high, which makes 735.
constexpr int32_t kChecksHeight = 735;
constexpr int32_t kCanvasGap = 120;
// The canvas starts at this size, and ArrangeControls then fits it to the widget.
constexpr int32_t kCanvasWidth = 4815;
constexpr int32_t kCanvasHeight = 3015;

// A light without a picture is a square of this many pixels.
constexpr int kSquare = 25;

QRect TwipsBox(int32_t left, int32_t top, int32_t width, int32_t height) {
    return TwipsRect{left, top, width, height}.ToPixels();
}

// Linux file names are case-sensitive: every picture pattern is offered in
// upper case too, so that "PHOTO.JPG" is listed.
QString PictureDialogFilter() {
    QStringList parts = KVLightSimulatorControl::kPictureFilter.split(QLatin1Char('|'));
    // The filter alternates caption and patterns, so the patterns are at the odd indices.
    // "*.jpg;*.bmp" becomes "*.jpg;*.JPG;*.bmp;*.BMP", while a pattern without lower-case letters,
    // such as "*.*", stays single.
    for (qsizetype i = 1; i < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i].split(QLatin1Char(';'))) {
            patterns << pattern;
            if (pattern != pattern.toUpper())
                patterns << pattern.toUpper();
        }
        parts[i] = patterns.join(QLatin1Char(';'));
    }
    return DialogFilter(parts.join(QLatin1Char('|')), AllFilesEntry::Omitted);
}

} // namespace

// canvas_ must be declared before plane_ in the class, since members are initialised in
// declaration order and plane_ takes canvas_ as its parent. In the body, the controls and lights
// must exist before ShowAllSettings and ArrangeControls use them. The timer only gets its interval
// here; SetAutoUpdate starts it.
KVLightSimulatorControl::KVLightSimulatorControl(LightDocument& document, KVCommLink& link, IUi& ui,
                                                 QWidget* parent)
    : QWidget(parent), document_(document), link_(link), ui_(ui), timer_(new EditorTimer(
                                                                      link, [this] { Tick(); }, this)),
      canvas_(new QWidget(this)), plane_(new PictureBox(canvas_)) {
    timer_->Timer().setInterval(kTimerInterval);
    canvas_->setObjectName(QStringLiteral("Canvas"));
    canvas_->setAutoFillBackground(true);
    canvas_->setGeometry(TwipsBox(0, 0, kCanvasWidth, kCanvasHeight));
    canvas_->installEventFilter(this);
    plane_->setObjectName(QStringLiteral("PlanePicture"));
    plane_->SetPictureSize(0, 0);
    BuildControls();
    BuildMenus();
    CreateLights();
    FollowSettings();
    GuardedConnect(&Model(), &KVLightSimulator::BrightnessChanged, this, [this](int32_t c) { DrawLight(c); });
    // A new channel colour shows at once, not only at the next brightness change.
    GuardedConnect(&Model(), &KVLightSimulator::LightColorChanged, this, [this](int32_t c) { DrawLight(c); });
    ShowAllSettings();
    ArrangeControls();
}

KVLightSimulatorControl::~KVLightSimulatorControl() = default;

void KVLightSimulatorControl::FollowSettings() {
    LightSimulatorSettings* settings = &Settings();
    GuardedConnect(settings, &LightSimulatorSettings::SettingsReset, this, [this] { ShowAllSettings(); });
    GuardedConnect(settings, &LightSimulatorSettings::BackColorChanged, this, [this] { ShowBackColor(); });
    GuardedConnect(settings, &LightSimulatorSettings::BackgroundImageChanged, this,
                   [this] { ShowBackground(); });
    GuardedConnect(settings, &LightSimulatorSettings::LightImageChanged, this, [this](int32_t c) {
        // The first drawing gives the light its new size, the placing uses
        // it, the second composes at the new place.
        DrawLight(c);
        PlaceLight(c);
        DrawLight(c);
    });
    // Moving a light changes the part of the background it covers, so it is composed again after
    // it has been placed.
    GuardedConnect(settings, &LightSimulatorSettings::LightPositionChanged, this, [this](int32_t c) {
        PlaceLight(c);
        DrawLight(c);
    });
}

void KVLightSimulatorControl::BuildControls() {
    checksFrame_ = new QWidget(this);
    checksFrame_->setObjectName(QStringLiteral("ChecksFrame"));
    auto check = [this](const QString& caption, int32_t top) {
        auto* box = new QCheckBox(caption, checksFrame_);
        box->setGeometry(TwipsBox(0, top, kChecksWidth, 255));
        return box;
    };
    hysteresisCheck_ = check(QStringLiteral("Simulate Hysteresis"), 0);
    lossOfSignalCheck_ = check(QStringLiteral("Simulate Loss of Signal"), 240);
    slowMotionCheck_ = check(QStringLiteral("Slow Motion"), 480);
    GuardedConnect(hysteresisCheck_, &QCheckBox::toggled, this,
                   [this](bool on) { Model().SetSimulateHysteresis(on); });
    GuardedConnect(lossOfSignalCheck_, &QCheckBox::toggled, this,
                   [this](bool on) { Model().SetSimulateLossOfSignal(on); });
    connect(slowMotionCheck_, &QCheckBox::toggled, this,
            [this](bool on) { Model().SetMotionMultiplier(on ? kSlowMotion : 1.0); });

    optionsFrame_ = new QWidget(this);
    optionsFrame_->setObjectName(QStringLiteral("OptionsFrame"));
    auto* channels = new QLabel(QStringLiteral("Channels"), optionsFrame_);
    channels->setGeometry(TwipsBox(0, 0, 2775, 255));
    for (int32_t i = 1; i <= LightProgram::kChannelCount; ++i) {
        auto* button = new QPushButton(QString::number(i), optionsFrame_);
        // Buttons are 375 wide at steps of 480. The sixth ends at 2775, and a seventh would run
        // into the background column that starts at 3000.
        button->setGeometry(TwipsBox(480 * (i - 1), 240, 375, 375));
        GuardedConnect(button, &QPushButton::clicked, this, [this, button] {
            // The caption doubles as the channel number, so it has to remain a plain number.
            OpenLightMenu(NumberReader::ReadInt32(button->text()), button->mapToGlobal(QPoint(0, 0)));
        });
        channelButtons_.push_back(button);
    }
    auto* background = new QLabel(QStringLiteral("Background"), optionsFrame_);
    background->setGeometry(TwipsBox(3000, 0, 2055, 255));
    backgroundButton_ = new QPushButton(QStringLiteral("Background Options"), optionsFrame_);
    backgroundButton_->setGeometry(TwipsBox(3000, 240, 2055, 375));
    GuardedConnect(backgroundButton_, &QPushButton::clicked, this,
                   [this] { OpenCanvasMenu(backgroundButton_->mapToGlobal(QPoint(0, 0))); });
}

void KVLightSimulatorControl::BuildMenus() {
    canvasMenu_ = new QMenu(QStringLiteral("&Canvas"), this);
    GuardedConnect(canvasMenu_->addAction(QStringLiteral("Change &Background...")), &QAction::triggered, this,
                   [this] { ChangeImage(SimSettings::kBackgroundImage, 0); });
    GuardedConnect(canvasMenu_->addAction(QStringLiteral("&Reset Background")), &QAction::triggered, this,
                   [this] { ResetSetting(SimSettings::kBackgroundImage, 0); });
    canvasMenu_->addSeparator();
    GuardedConnect(canvasMenu_->addAction(QStringLiteral("Set Background &Color...")), &QAction::triggered,
                   this, [this] { SetBackgroundColor(); });
    // One menu serves every light: its actions read menuChannel_ when they are triggered, not when
    // they are connected, so OpenLightMenu has to set it before the menu appears.
    lightMenu_ = new QMenu(QStringLiteral("&Light"), this);
    GuardedConnect(lightMenu_->addAction(QStringLiteral("Change &Picture...")), &QAction::triggered, this,
                   [this] { ChangeImage(SimSettings::kLightImage, menuChannel_); });
    GuardedConnect(lightMenu_->addAction(QStringLiteral("&Reset Picture")), &QAction::triggered, this,
                   [this] { ResetSetting(SimSettings::kLightImage, menuChannel_); });
}

ILinkApi& KVLightSimulatorControl::Images() {
    return link_.Api();
}

KVLightSimulator& KVLightSimulatorControl::Model() {
    return document_.Simulator();
}

LightSimulatorSettings& KVLightSimulatorControl::Settings() {
    return document_.SimulatorSettings();
}

// Element 0 of lights_ is a null placeholder, so channel 0, which stands for the canvas, is not a
// light.
bool KVLightSimulatorControl::IsLight(int32_t channel) const {
    return channel >= 1 && channel < static_cast<int32_t>(lights_.size());
}

PictureBox* KVLightSimulatorControl::LightPicture(int32_t channel) const {
    return IsLight(channel) ? lights_[channel] : nullptr;
}

// --- members the editor uses --------------------------------------------------

bool KVLightSimulatorControl::AutoUpdate() const {
    return timer_->Timer().isActive();
}

// Setting the current value again does nothing, so a running animation is not thrown back to its
// start. Starting only marks the restart; Tick carries it out.
void KVLightSimulatorControl::SetAutoUpdate(bool value) {
    if (value == AutoUpdate())
        return;
    if (value) {
        restartPending_ = true;
        timer_->Timer().start();
    } else {
        timer_->Timer().stop();
    }
}

void KVLightSimulatorControl::ShowBackColor() {
    // The lights keep their composition until they are next drawn.
    QPalette palette = canvas_->palette();
    palette.setColor(QPalette::Window, ColorFromRgbValue(Settings().BackColor()));
    canvas_->setPalette(palette);
}

int32_t KVLightSimulatorControl::CanvasHeight() const {
    return Twips::FromPixels(canvas_->height());
}

// Rebuilds lights_ with the channel number as index. Deleting a light also removes it from its
// parent canvas_, so the canvas will not delete it a second time.
void KVLightSimulatorControl::CreateLights() {
    for (size_t c = 1; c < lights_.size(); ++c)
        delete lights_[c];
    const int32_t n = Model().ChannelCount();
    lights_.assign(static_cast<size_t>(n) + 1, nullptr);
    for (int32_t c = 1; c <= n; ++c) {
        auto* light = new PictureBox(canvas_);
        light->setToolTip(QStringLiteral("Channel %1").arg(c));
        light->SetPictureSize(Twips::ToPixels(375), Twips::ToPixels(375));
        // Lets eventFilter see the mouse on the light, which is how dragging and the light's menu
        // work.
        light->installEventFilter(this);
        // Keeps the light above plane_, which is a child of the same canvas.
        light->raise();
        lights_[c] = light;
    }
}

// The first drawing gives each light its picture's size, which PlaceLight needs to centre it.
// ShowBackground then sizes and centres the plane. Only after that do the lights' offsets to the
// plane hold, so a second drawing composes them against the right part of the background.
void KVLightSimulatorControl::ShowAllSettings() {
    const int32_t n = static_cast<int32_t>(lights_.size()) - 1;
    for (int32_t c = 1; c <= n; ++c) {
        DrawLight(c);
        lights_[c]->show();
    }
    ShowBackColor();
    ShowBackground();
    // The lights move to their places at once rather than at the next resize.
    for (int32_t c = 1; c <= n; ++c)
        PlaceLight(c);
    RefreshAllLights();
}

// --- positions ----------------------------------------------------------------

int KVLightSimulatorControl::ToCanvasLeft(int32_t x, int width) const {
    return x + (canvas_->width() - width) / 2;
}

int KVLightSimulatorControl::ToCanvasTop(int32_t y, int height) const {
    return y + (canvas_->height() - height) / 2;
}

// The exact inverse of ToCanvasLeft, so that a light put back where it was
// reads its stored position again whatever the parity of the sizes.
int32_t KVLightSimulatorControl::FromCanvasX(int left, int width) const {
    // The halving must be the same expression as in ToCanvasLeft, since integer division drops the
    // odd half: for 322 and 25 both use 148.
    return left - (canvas_->width() - width) / 2;
}

int32_t KVLightSimulatorControl::FromCanvasY(int top, int height) const {
    return top - (canvas_->height() - height) / 2;
}

// Only the widget is held inside the canvas; the stored position stays as it is, so the light
// returns to it when the canvas grows. With a canvas of 321 and a light of 25, offset 150 would
// give 298 and is held at 296.
void KVLightSimulatorControl::PlaceLight(int32_t channel) {
    if (!IsLight(channel))
        return;
    PictureBox* p = lights_[channel];
    // A light never leaves the canvas; one larger than the canvas goes to the
    // high bound, which is then negative.
    p->move(KVMath::Clamp(ToCanvasLeft(Settings().LightPosition(channel).x(), p->width()), 0,
                          canvas_->width() - p->width()),
            KVMath::Clamp(ToCanvasTop(Settings().LightPosition(channel).y(), p->height()), 0,
                          canvas_->height() - p->height()));
}

// A background larger than the canvas gets a negative corner, so it is cropped evenly on both
// sides to within a pixel.
void KVLightSimulatorControl::CenterPlane() {
    plane_->move(ToCanvasLeft(0, plane_->width()), ToCanvasTop(0, plane_->height()));
}

// --- drawing ------------------------------------------------------------------

void KVLightSimulatorControl::ShowBackground() {
    ILinkApi& images = Images();
    images.UncacheImage(SimSettings::kBackgroundCacheName);
    int32_t w = 0, h = 0;
    // The sizes describe the image just fetched from the cache. Without a picture they leave the
    // plane empty, and there is no surface to copy into.
    images.GetImageSizes(w, h);
    plane_->SetPictureSize(w, h);
    if (w > 0 && h > 0) {
        ImageBitmap surface(plane_->Surface());
        images.GetImage(surface.get());
    }
    plane_->update();
    CenterPlane();
}

// Redraws one light from its cached picture, the model's current colour and the background behind
// it. It reads the widget's present position rather than the stored one, so it also works in the
// middle of a drag; callers that move a light must do so before calling it.
void KVLightSimulatorControl::DrawLight(int32_t channel) {
    if (!IsLight(channel))
        return;
    ILinkApi& images = Images();
    const KVRgbValue colour = Model().Colorization(channel);
    images.UncacheImage(SimSettings::LightCacheName(channel));
    int32_t w = 0, h = 0;
    images.GetImageSizes(w, h);
    PictureBox* p = lights_[channel];
    if (w != 0 && h != 0) {
        // The size is set before Surface is taken further down, so that the surface fits the
        // picture.
        p->SetPictureSize(w, h);
    } else {
        p->SetPictureSize(kSquare, kSquare);
        p->SetBackColor(colour.Value());
    }
    // The colour already includes the brightness, so a dimmer channel tints its picture darker.
    images.ColorizeImage(colour.Red, colour.Green, colour.Blue);
    KVRgbValue fill;
    fill.FromColor(Settings().BackColor());
    // The offset is the light's place within the background picture, not within the canvas: a
    // light at x 158 over a plane at x 60 passes 98. It is negative when the light lies left of or
    // above the plane.
    images.MakeTransparentImage(SimSettings::LightCacheName(channel), SimSettings::kBackgroundCacheName,
                                p->x() - plane_->x(), p->y() - plane_->y(), 0, 0, 0, fill.Red, fill.Green,
                                fill.Blue);
    ImageBitmap surface(p->Surface());
    images.GetImage(surface.get());
    p->update();
}

void KVLightSimulatorControl::RefreshAllLights() {
    for (int32_t c = 1; c <= Model().ChannelCount(); ++c)
        DrawLight(c);
}

// --- animation ----------------------------------------------------------------

void KVLightSimulatorControl::Tick() {
    // The frame timer has to restart at the first tick after a start, or the first Update would
    // advance the channels by the whole time the animation stood still. Reset also puts the play
    // times back, so the tracks begin anew rather than resume.
    if (restartPending_) {
        Model().Reset();
        restartPending_ = false;
    }
    Model().Update();
}

// --- layout -------------------------------------------------------------------

void KVLightSimulatorControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    KVDebug::RunHandler([&] { ArrangeControls(); });
}

// Works in twips from the bottom edge up and converts at the end. For a height of 4000 the options
// start at 3385, the check boxes at min(3325, 3265) = 3265, and the canvas gets the 3265 above
// them. A widget too low for the options leaves a canvas of height 0 instead of a negative one.
void KVLightSimulatorControl::ArrangeControls() {
    const int32_t w = Twips::FromPixels(width());
    const int32_t h = Twips::FromPixels(height());
    const int32_t optionsTop = h - kOptionsHeight;
    optionsFrame_->setGeometry(Twips::ToPixels(w - kOptionsWidth), Twips::ToPixels(optionsTop),
                               Twips::ToPixels(kOptionsWidth), Twips::ToPixels(kOptionsHeight));
    const int32_t checksTop = std::min(optionsTop + (kOptionsHeight - kChecksHeight) / 2, h - kChecksHeight);
    checksFrame_->setGeometry(checksFrame_->x(), Twips::ToPixels(checksTop), Twips::ToPixels(kChecksWidth),
                              Twips::ToPixels(kChecksHeight));
    canvas_->resize(Twips::ToPixels(w), Twips::ToPixels(std::max(0, optionsTop - kCanvasGap)));
    // Placing and composing all lights is needed only when the canvas really changed its size.
    if (canvas_->size() != canvasSize_) {
        canvasSize_ = canvas_->size();
        CanvasResized();
    }
}

// Positions count from the canvas centre, which has just moved. The plane goes first because
// DrawLight measures each light's offset against it.
void KVLightSimulatorControl::CanvasResized() {
    CenterPlane();
    for (int32_t c = 1; c <= Model().ChannelCount(); ++c) {
        PlaceLight(c);
        DrawLight(c);
    }
}

// --- user actions -------------------------------------------------------------

void KVLightSimulatorControl::Record(int32_t channel, const QString& name, const QString& value) {
    document_.RecordSetting(channel, name, value);
}

void KVLightSimulatorControl::OpenCanvasMenu(const QPoint& globalPos) {
    Commit();
    // 0 stands for the canvas, as it does in the settings' channel argument.
    menuChannel_ = 0;
    canvasMenu_->popup(globalPos);
}

void KVLightSimulatorControl::OpenLightMenu(int32_t channel, const QPoint& globalPos) {
    Commit();
    menuChannel_ = channel;
    // popup returns at once, so the channel has to stay in a member until an action is triggered.
    lightMenu_->popup(globalPos);
}

// Gives false both when the user cancels and when the file cannot be read, but only the second
// shows a message. loader_ is written on success alone.
bool KVLightSimulatorControl::LoadPictureFile() {
    const std::optional<QString> path = ui_.OpenFileName(
        {QStringLiteral("Change Picture"), PictureDialogFilter(), document_.history().DocumentFolder()});
    if (!path)
        return false;
    QImage picture;
    if (!picture.load(*path)) {
        ui_.MessageBox(QStringLiteral("Could not read the picture file."), QString::fromLatin1(kErrorTitle),
                       MessageIcon::Critical, MessageButtons::Ok);
        return false;
    }
    // This format has no alpha channel: each pixel takes 32 bits and is opaque.
    loader_ = picture.convertToFormat(QImage::Format_RGB32);
    return true;
}

// Passes the picked picture through the image store to get its document text, and records that
// text if it differs from the present setting. The new picture has to be saved before
// Settings().Changes is asked, because that call replaces the store's current image.
void KVLightSimulatorControl::ChangeImage(const QString& name, int32_t channel) {
    if (!LoadPictureFile())
        return;
    ILinkApi& images = Images();
    {
        // The inner block ends the ImageBitmap while loader_ still holds the picture it was made
        // from; loader_ is emptied further down.
        ImageBitmap picture(loader_);
        images.SetImage(picture.get());
    }
    std::u16string saved;
    images.SaveImage(saved);
    loader_ = QImage();
    const QString text = QString::fromStdU16String(saved);
    if (text != Settings().Changes(channel, name))
        Record(channel, name, text);
}

// An empty text stands for no picture. If the setting already reads as empty, nothing is recorded.
void KVLightSimulatorControl::ResetSetting(const QString& name, int32_t channel) {
    if (!Settings().Changes(channel, name).isEmpty())
        Record(channel, name, QString());
}

void KVLightSimulatorControl::SetBackgroundColor() {
    const std::optional<uint32_t> chosen =
        ui_.ChooseColor(Settings().BackColor(), QStringLiteral("Set Background Color"));
    // Cancelling the dialog or choosing the present colour records nothing.
    if (!chosen || *chosen == Settings().BackColor())
        return;
    Record(0, SimSettings::kBackgroundColor, SimSettings::ColorText(*chosen));
}

// The outcome is carried out of the handler in handled, as the lambda returns nothing. Events that
// are not handled go on to the base class. While no lights exist, the loop's bound is -1 and it
// does not run.
bool KVLightSimulatorControl::eventFilter(QObject* watched, QEvent* event) {
    bool handled = false;
    KVDebug::RunHandler([&] {
        if (watched == canvas_) {
            if (event->type() == QEvent::MouseButtonPress &&
                static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
                OpenCanvasMenu(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
                handled = true;
            }
            return;
        }
        for (int32_t c = 1; c <= static_cast<int32_t>(lights_.size()) - 1; ++c)
            if (watched == lights_[c]) {
                handled = LightMouse(c, event);
                return;
            }
    });
    return handled || QWidget::eventFilter(watched, event);
}

// Runs a drag from left press to left release and opens the menu on a right press. Moves only
// shift and redraw the widget; the document hears of the new position once, at the release. Events
// that belong to no drag of this light give false and take their normal way.
bool KVLightSimulatorControl::LightMouse(int32_t channel, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    PictureBox* p = lights_[channel];
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() == Qt::RightButton) {
            OpenLightMenu(channel, mouse->globalPosition().toPoint());
        } else if (mouse->button() == Qt::LeftButton && dragIndex_ == 0) {
            dragIndex_ = channel;
            dragOffset_ = at;
        }
        return true;
    }
    if (dragIndex_ != channel)
        return false;
    if (type == QEvent::MouseMove) {
        // The mouse position is relative to the light, so its distance from the pressed point is
        // the step still to go. A light at 100, pressed at 10 and now reporting 14, moves to 104,
        // which brings the mouse back over the pressed point.
        p->move(KVMath::Clamp(p->x() + at.x() - dragOffset_.x(), 0, canvas_->width() - p->width()),
                KVMath::Clamp(p->y() + at.y() - dragOffset_.y(), 0, canvas_->height() - p->height()));
        DrawLight(channel);
        return true;
    }
    if (mouse->button() != Qt::LeftButton)
        return false;
    dragIndex_ = 0;
    // The corner is turned back into an offset between centres, the form the settings keep. A
    // light released at its stored place records nothing.
    const int32_t x = FromCanvasX(p->x(), p->width());
    const int32_t y = FromCanvasY(p->y(), p->height());
    if (x != Settings().LightPosition(channel).x() || y != Settings().LightPosition(channel).y())
        Record(channel, SimSettings::kLightPosition, QStringLiteral("%1,%2").arg(x).arg(y));
    return true;
}

} // namespace app
