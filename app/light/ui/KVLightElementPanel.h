#pragma once
// The editing panel of a segment element: the grey-scale brightness slider,
// the text boxes for brightness, second brightness and time in their frames,
// and the function bar. The element creates it when it is first shown, so a
// long program does not build thousands of controls nobody looks at, and
// places its parts; the panel only holds them.

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>

class QImage;
class QLabel;
class QLineEdit;

namespace app {

class KVLightElementPanel : public QWidget {
    Q_OBJECT
public:
    enum Box { BrightnessBox = 0, Brightness2Box = 1, TimeBox = 2 };
    static constexpr int32_t kBoxCount = 3;

    explicit KVLightElementPanel(QWidget* parent);

    // The first frame's caption: numbered when the second brightness shows.
    static QString BrightnessCaption(bool withSecond);

    QLabel* GradientPicture() const { return gradient_; }
    QWidget* Frame(Box box) const { return frames_[box]; }
    QLineEdit* TextBox(Box box) const { return boxes_[box]; }
    // Captions 0, 2, 4 and units 1, 3, 5, as the frames order them.
    QLabel* Label(int32_t index) const { return labels_[static_cast<size_t>(index)]; }
    QWidget* FunctionPicture() const { return functionPicture_; }
    QLabel* FunctionLabel() const { return functionLabel_; }

    // The slider grows to the image with its one-pixel border.
    void SetSliderImage(const QImage& image);
    // The slider's height inside its border, in twips.
    int32_t SliderInnerHeight() const;
    // Moves a frame to top (twips) when it is elsewhere.
    void SetFrameTop(Box box, int32_t top);

private:
    void FitFont();

    QLabel* gradient_;
    std::array<QWidget*, kBoxCount> frames_{};
    std::array<QLineEdit*, kBoxCount> boxes_{};
    std::array<QLabel*, 2 * kBoxCount> labels_{};
    QWidget* functionPicture_;
    QLabel* functionLabel_;
    qint64 sliderKey_ = 0;
};

} // namespace app
