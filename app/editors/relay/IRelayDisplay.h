#pragma once
// The simulated relay and LED that the relay editor's simulator drives. The
// display keeps its state: the simulator leaves it as it is while the signal
// lies inside the hysteresis band, and a blinking LED turns itself on and off.

namespace app {

class IRelayDisplay {
public:
    virtual ~IRelayDisplay() = default;
    virtual void SetIndicatorOn(bool on) = 0;
    virtual void SetRelayOn(bool on) = 0;
    virtual void SetIndicatorBlinking(bool blinking) = 0;
};

} // namespace app
