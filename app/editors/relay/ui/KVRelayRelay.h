#pragma once
// The simulated relay switch: a label reading "RELAY ON" on white or
// "RELAY OFF" on grey, and the LED, a small square at the bottom-right corner,
// green when lit and black when dark. A blinking LED turns itself on and off
// every 50 ms, except while the link runs one of its blocking loops.

#include "app/editors/relay/IRelayDisplay.h"

#include <QWidget>

class QLabel;

namespace app {

class EditorTimer;
class KVCommLink;

class KVRelayRelay : public QWidget, public IRelayDisplay {
    Q_OBJECT
public:
    static constexpr int kBlinkIntervalMs = 50;

    explicit KVRelayRelay(KVCommLink& link, QWidget* parent = nullptr);
    ~KVRelayRelay() override;

    bool IndicatorOn() const { return indicatorOn_; }
    void SetIndicatorOn(bool on) override;
    bool RelayOn() const { return relayOn_; }
    void SetRelayOn(bool on) override;
    bool IndicatorBlinking() const;
    void SetIndicatorBlinking(bool blinking) override;

    QWidget* IndicatorPicture() const { return indicatorPicture_; }
    QLabel* RelayLabel() const { return relayLabel_; }
    EditorTimer& TimerBlink() { return *timerBlink_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void DrawIndicator();
    void DrawRelay();

    bool indicatorOn_ = false;
    bool relayOn_ = false;
    QWidget* indicatorPicture_;
    QLabel* relayLabel_;
    EditorTimer* timerBlink_;
};

} // namespace app
