#pragma once
// The trip point of a light channel or relay switch in percent: a vertical
// slider with the top at 100, a number box with a "%" sign under it and a
// caption above. In simulation mode the same control shows where the stick is.
// Change arrives while the value is being changed, Commit when the user is
// done with it (left the slider or the box, or the whole control).

#include <QWidget>

#include <cstdint>

class QLabel;
class QLineEdit;
class QSlider;

namespace app {

class TripPointControl : public QWidget {
    Q_OBJECT
public:
    explicit TripPointControl(QWidget* parent = nullptr);

    bool Simulating() const { return simulating_; }
    void SetSimulating(bool value);
    int32_t Value() const;
    // Clamps to 0..100 and shows the value; raises no event itself, but a
    // changed number in the box raises Change through the box's handler.
    void SetValue(int32_t value);
    // While the box or the slider has the focus: finishes the edit as leaving
    // it does (the typed number limited and shown, then Commit).
    void CommitPendingEntry();

    QWidget* TripPointFrame() const { return frame_; }
    QLabel* TripPointLabel() const { return label_; }
    QSlider* TripPointSlider() const { return slider_; }
    QLineEdit* TripPointValue() const { return box_; }
    QLabel* TripPointPercentLabel() const { return percent_; }

signals:
    void Change();
    void Commit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnSliderMoved();
    void ShowDragTip();
    void OnTextChanged();
    int32_t TypedValue() const;
    void Finish(const QObject* part);
    void LayOut();

    bool simulating_ = false;
    bool settingSlider_ = false;
    QWidget* frame_;
    QLabel* label_;
    QSlider* slider_;
    QLineEdit* box_;
    QLabel* percent_;
};

} // namespace app
