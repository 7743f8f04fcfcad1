/*
 * Builds the fixed child controls of the panel in one pass and then picks a font size at which the
 * captions fit. Sizes and left edges are set once from the twips constants; the frames start at
 * the top and the function bar hidden, until the owner places and shows them. Later calls exchange
 * the slider picture or move a frame, and both do nothing when the panel is already in the wanted
 * state.
 */
#include "app/light/ui/KVLightElementPanel.h"

#include "app/core/base/uiseam/Twips.h"
#include "app/ui/CaptionFit.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

namespace app {

namespace {

// Twips, converted to pixels where they are used. Box and unit positions count from the left edge
// of their frame, not of the panel.
const int32_t kFrameLeft = 180;
const int32_t kFrameWidth = 1600;
const int32_t kFrameHeight = 310;
const int32_t kCaptionWidth = 855;
const int32_t kTimeCaptionWidth = 735;
const int32_t kUnitLeft = 1380;
const int32_t kUnitSize = 255;
const int32_t kBoxLeft = 900;
const int32_t kBoxWidth = 495;
const int32_t kBoxHeight = 285;
const int32_t kFunctionTop = 1110;
const int32_t kFunctionWidth = 1815;
const int32_t kFunctionHeight = 225;
// The panel's text size as designed, for the rooms of the layout above.
const int kDesignPixelSize = 10;
// Below this no font is readable; a font that needs less stays cut.
const int kSmallestPixelSize = 6;

} // namespace

KVLightElementPanel::KVLightElementPanel(QWidget* parent) : QWidget(parent) {
    // A form of its own on the black track area, not in the area's colours.
    QPalette own = palette();
    const QPalette standard = QApplication::palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText})
        own.setColor(role, standard.color(role));
    setPalette(own);
    setAutoFillBackground(true);
    gradient_ = new QLabel(this);
    gradient_->setObjectName(QStringLiteral("GradientPicture"));
    gradient_->setFrameStyle(QFrame::Box | QFrame::Plain);
    gradient_->setLineWidth(1);
    gradient_->move(0, 0);

    const char* const names[kBoxCount] = {"BrightnessFrame", "Brightness2Frame", "TimeFrame"};
    const char* const boxNames[kBoxCount] = {"txtBrightness", "txtBrightness2", "txtTime"};
    const char* const captions[kBoxCount] = {"Brightness", "Brightness2", "Time"};
    const char* const units[kBoxCount] = {"%", "%", "s"};
    // One pass per Box value, so i indexes the name tables and the member arrays alike; a new box
    // needs an entry in each table.
    for (int32_t i = 0; i < kBoxCount; ++i) {
        QWidget* frame = new QWidget(this);
        frame->setObjectName(QLatin1String(names[i]));
        frame->setGeometry(Twips::ToPixels(kFrameLeft), 0, Twips::ToPixels(kFrameWidth),
                           Twips::ToPixels(kFrameHeight));
        QLabel* caption = new QLabel(QLatin1String(captions[i]), frame);
        caption->setGeometry(0, 0, Twips::ToPixels(i == TimeBox ? kTimeCaptionWidth : kCaptionWidth),
                             Twips::ToPixels(kUnitSize));
        QLabel* unit = new QLabel(QLatin1String(units[i]), frame);
        unit->setGeometry(Twips::ToPixels(kUnitLeft), 0, Twips::ToPixels(kUnitSize),
                          Twips::ToPixels(kUnitSize));
        // Created after the unit label, so it lies above it where the two overlap: the box ends at
        // 900 + 495 = 1395 and the unit starts at 1380.
        QLineEdit* box = new QLineEdit(frame);
        box->setObjectName(QLatin1String(boxNames[i]));
        box->setGeometry(Twips::ToPixels(kBoxLeft), 0, Twips::ToPixels(kBoxWidth),
                         Twips::ToPixels(kBoxHeight));
        frames_[static_cast<size_t>(i)] = frame;
        boxes_[static_cast<size_t>(i)] = box;
        // Two labels per frame: the time frame, i = 2, stores its caption at 4 and its unit at 5.
        labels_[static_cast<size_t>(2 * i)] = caption;
        labels_[static_cast<size_t>(2 * i + 1)] = unit;
    }

    functionPicture_ = new QWidget(this);
    functionPicture_->setObjectName(QStringLiteral("FunctionPicture"));
    functionPicture_->setGeometry(0, Twips::ToPixels(kFunctionTop), Twips::ToPixels(kFunctionWidth),
                                  Twips::ToPixels(kFunctionHeight));
    functionPicture_->setAutoFillBackground(true);
    QPalette black = functionPicture_->palette();
    black.setColor(QPalette::Window, Qt::black);
    functionPicture_->setPalette(black);
    functionLabel_ = new QLabel(functionPicture_);
    functionLabel_->setObjectName(QStringLiteral("FunctionLabel"));
    functionLabel_->setGeometry(functionPicture_->rect());
    functionLabel_->setAlignment(Qt::AlignCenter);
    functionLabel_->setTextFormat(Qt::PlainText);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.25);
    font.setBold(true);
    // A font set on the label itself keeps its family, size and weight when FitFont later changes
    // the panel's font.
    functionLabel_->setFont(font);
    QPalette yellow = functionLabel_->palette();
    yellow.setColor(QPalette::WindowText, QColor(0xFF, 0xFF, 0x00));
    functionLabel_->setPalette(yellow);
    functionPicture_->hide();
    // Must come last, since it measures the captions created above.
    FitFont();
}

QString KVLightElementPanel::BrightnessCaption(bool withSecond) {
    return withSecond ? QStringLiteral("Brightness1") : QStringLiteral("Brightness");
}

// The layout's rooms are fixed in twips, so a desktop font wider than the
// designer's gets a smaller size until the widest captions show whole.
void KVLightElementPanel::FitFont() {
    QLabel* first = labels_[0];
    const QString shown = first->text();
    // The numbered caption is the longer one the first frame can show, so it is measured in place
    // of the current text. Otherwise the font could be too wide once the second brightness
    // appears.
    first->setText(BrightnessCaption(true));
    QFont small = font();
    for (int size = kDesignPixelSize; size >= kSmallestPixelSize; --size) {
        small.setPixelSize(size);
        // The child labels and boxes inherit this font. The first try is always 10 pixels,
        // whatever the desktop size, and if no size fits the panel stays at 6.
        setFont(small);
        if (CaptionFit::ScaleFor(*this) <= 1)
            break;
    }
    first->setText(shown);
}

void KVLightElementPanel::SetSliderImage(const QImage& image) {
    // Unmodified copies of a QImage share their cache key, so showing the same picture again costs
    // no pixmap conversion.
    if (image.cacheKey() == sliderKey_)
        return;
    sliderKey_ = image.cacheKey();
    gradient_->setPixmap(QPixmap::fromImage(image));
    // The frame is drawn inside the label, so a 6 by 48 picture with a border of 1 needs a label
    // of 8 by 50.
    const int border = 2 * gradient_->frameWidth();
    gradient_->resize(image.width() + border, image.height() + border);
}

int32_t KVLightElementPanel::SliderInnerHeight() const {
    // contentsRect leaves out the border, so a 48-row picture counts as 48 pixels and not 50.
    return Twips::FromPixels(gradient_->contentsRect().height());
}

void KVLightElementPanel::SetFrameTop(Box box, int32_t top) {
    QWidget* frame = frames_[box];
    // Compared in pixels, so a change in twips too small to reach another pixel moves nothing.
    if (frame->y() != Twips::ToPixels(top))
        frame->move(frame->x(), Twips::ToPixels(top));
}

} // namespace app
