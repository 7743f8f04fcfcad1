#pragma once
// The simulator's settings that a light document stores: the background
// colour and picture, each light's picture and its position. The pictures
// live in the library's image store, whose cache keeps "Background" and each
// light's image under its channel number; the simulator view draws from
// there and follows the signals.
//
// Positions are kept in pixels (twips are exact multiples of them): each
// light's centre as an offset from the canvas centre, x to the right, y down.

#include "app/light/ISimulatorSettings.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace app {

class ILinkApi;

class LightSimulatorSettings : public QObject, public ISimulatorSettings {
    Q_OBJECT
public:
    static inline const QString kBackgroundColor = QStringLiteral("Sim Background Color");
    static inline const QString kBackgroundImage = QStringLiteral("Sim Background Image");
    static inline const QString kLightImage = QStringLiteral("Sim Light Image");
    static inline const QString kLightPosition = QStringLiteral("Sim Light Position");
    static inline const QString kAllLightPositions = QStringLiteral("Sim Light Position [All]");
    // The image store's cache names of the background and of light c.
    static inline const std::u16string kBackgroundCacheName = u"Background";
    static std::u16string LightCacheName(int32_t channel);
    // "Sim Background Color"'s text of a colour: "red,green,blue".
    static QString ColorText(uint32_t color);

    // defaultBackColor (0x00BBGGRR) is what a new document's canvas shows.
    LightSimulatorSettings(ILinkApi& images, int32_t lightCount, uint32_t defaultBackColor,
                           QObject* parent = nullptr);
    ~LightSimulatorSettings() override;

    int32_t LightCount() const { return static_cast<int32_t>(positions_.size()) - 1; }
    bool IsLight(int32_t channel) const { return channel >= 1 && channel <= LightCount(); }
    // The canvas colour, 0x00BBGGRR.
    uint32_t BackColor() const { return backColor_; }
    // Where light c is meant to be, in pixels from the canvas centre.
    QPoint LightPosition(int32_t channel) const;

    // The document's defaults: no pictures, the lights on a circle around the
    // centre, the canvas in the default colour.
    void ResetToDefaults();

    // "Sim " settings by name; channel 0 stands for the canvas.
    QString Changes(int32_t channel, const QString& propertyName) override;
    // Text that does not have the expected form changes nothing, numbers are
    // limited to their field, light names outside 1..LightCount are
    // ignored; it never refuses (a document from elsewhere still opens).
    bool SetChanges(int32_t channel, const QString& propertyName, const QString& value) override;

signals:
    void BackColorChanged();
    // The background picture is in the image store's "Background".
    void BackgroundImageChanged();
    void LightImageChanged(int32_t channel);
    void LightPositionChanged(int32_t channel);
    // Every setting is back at its default.
    void SettingsReset();

private:
    void SetBackColor(uint32_t color);
    void SetLightPosition(int32_t channel, const QString& value);

    ILinkApi& images_;
    uint32_t defaultBackColor_;
    uint32_t backColor_;
    // Element 0 is unused, as channels count from 1.
    std::vector<QPoint> positions_;
};

} // namespace app
