/*
 * Turns the simulator's settings into document text and back, keeping colour and positions in
 * members while the pictures stay in the image store. SetChanges parses a named setting, stores it
 * and raises the matching signal; Changes gives the text in the same form, so its result can be
 * fed back. The store has a current image that the load, cache, uncache and save calls work on, so
 * handling a picture in either method, or calling ResetToDefaults, replaces that image.
 */
#include "app/light/simulator/LightSimulatorSettings.h"

#include "app/core/base/values/KVRgbValue.h"
#include "app/core/base/values/NumberReader.h"
#include "app/core/binding/ILinkApi.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <string>

namespace app {

namespace {

// The default positions lie on a circle of this radius, in pixels.
constexpr double kCircleRadius = 150;
constexpr double kFullTurn = 6.283;
// Positions from documents are held to what a canvas can show.
constexpr int32_t kPositionLimit = 1 << 15;

} // namespace

std::u16string LightSimulatorSettings::LightCacheName(int32_t channel) {
    return QString::number(channel).toStdU16String();
}

QString LightSimulatorSettings::ColorText(uint32_t color) {
    KVRgbValue c;
    c.FromColor(color);
    return QStringLiteral("%1,%2,%3").arg(c.Red).arg(c.Green).arg(c.Blue);
}

// A negative count is taken as 0, which leaves just the unused element 0. The reset also writes to
// the image store, so constructing this object already changes the shared cache.
LightSimulatorSettings::LightSimulatorSettings(ILinkApi& images, int32_t lightCount,
                                               uint32_t defaultBackColor, QObject* parent)
    : QObject(parent), images_(images), defaultBackColor_(defaultBackColor), backColor_(defaultBackColor),
      positions_(static_cast<size_t>(std::max(lightCount, 0)) + 1) {
    ResetToDefaults();
}

LightSimulatorSettings::~LightSimulatorSettings() = default;

QPoint LightSimulatorSettings::LightPosition(int32_t channel) const {
    return IsLight(channel) ? positions_[channel] : QPoint();
}

void LightSimulatorSettings::ResetToDefaults() {
    images_.ResetImage();
    images_.CacheImage(kBackgroundCacheName);
    const int32_t n = LightCount();
    for (int32_t c = 1; c <= n; ++c) {
        images_.ResetImage();
        images_.CacheImage(LightCacheName(c));
        // With 4 lights this gives (0,150), (-150,0), (0,-150) and (150,0); light 1 is below the
        // centre because y points down. Without lights the loop is skipped, so there is no
        // division by 0.
        positions_[c] = QPoint(NumberReader::RoundToInt32(std::cos(c * kFullTurn / n) * kCircleRadius),
                               NumberReader::RoundToInt32(std::sin(c * kFullTurn / n) * kCircleRadius));
    }
    // Assigned directly rather than through SetBackColor, so listeners get a single SettingsReset
    // once everything is in place.
    backColor_ = defaultBackColor_;
    emit SettingsReset();
}

void LightSimulatorSettings::SetBackColor(uint32_t color) {
    if (color == backColor_)
        return;
    backColor_ = color;
    emit BackColorChanged();
}

QString LightSimulatorSettings::Changes(int32_t channel, const QString& propertyName) {
    if (propertyName == kBackgroundColor)
        return ColorText(backColor_);
    if (propertyName == kBackgroundImage || (propertyName == kLightImage && IsLight(channel))) {
        // SaveImage works on the current image, so the wanted picture has to be fetched from the
        // cache first.
        images_.UncacheImage(propertyName == kBackgroundImage ? kBackgroundCacheName
                                                              : LightCacheName(channel));
        std::u16string text;
        images_.SaveImage(text);
        return QString::fromStdU16String(text);
    }
    if (propertyName == kLightPosition && IsLight(channel))
        return QStringLiteral("%1,%2").arg(positions_[channel].x()).arg(positions_[channel].y());
    if (propertyName == kAllLightPositions) {
        QStringList parts;
        for (int32_t c = 1; c <= LightCount(); ++c)
            parts << Changes(c, kLightPosition);
        return parts.join(QLatin1Char(';'));
    }
    return QString();
}

bool LightSimulatorSettings::SetChanges(int32_t channel, const QString& propertyName, const QString& value) {
    if (propertyName == kBackgroundColor) {
        const QStringList parts = value.split(QLatin1Char(','));
        if (parts.size() < 3)
            return true;
        SetBackColor(KVRgbValue(NumberReader::ReadInt32(parts[0]), NumberReader::ReadInt32(parts[1]),
                                NumberReader::ReadInt32(parts[2]))
                         .Value());
    } else if (propertyName == kBackgroundImage) {
        images_.LoadImage(value.toStdU16String());
        // Cached before the signal is raised, because listeners fetch the picture from the cache.
        images_.CacheImage(kBackgroundCacheName);
        emit BackgroundImageChanged();
    } else if (propertyName == kLightImage && IsLight(channel)) {
        images_.LoadImage(value.toStdU16String());
        images_.CacheImage(LightCacheName(channel));
        emit LightImageChanged(channel);
    } else if (propertyName == kLightPosition) {
        SetLightPosition(channel, value);
    } else if (propertyName == kAllLightPositions) {
        const QStringList parts = value.split(QLatin1Char(';'));
        // Entry 0 belongs to light 1. Surplus entries are dropped, and a light whose entry is
        // absent or has fewer than two numbers keeps its place.
        for (qsizetype i = 0; i < parts.size() && i < LightCount(); ++i)
            SetLightPosition(static_cast<int32_t>(i) + 1, parts[i]);
    }
    return true;
}

void LightSimulatorSettings::SetLightPosition(int32_t channel, const QString& value) {
    const QStringList parts = value.split(QLatin1Char(','));
    if (!IsLight(channel) || parts.size() < 2)
        return;
    auto read = [](const QString& part) {
        return std::clamp(NumberReader::ReadInt32(part), -kPositionLimit, kPositionLimit);
    };
    positions_[channel] = QPoint(read(parts[0]), read(parts[1]));
    emit LightPositionChanged(channel);
}

} // namespace app
