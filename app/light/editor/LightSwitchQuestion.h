#pragma once
// What the light editor asks before the user undoes or redoes a change that
// happens outside the view on screen, and which tab it then selects.

#include <QString>

#include <cstdint>

namespace app {

// The editor's four views, numbered as the editor counts them.
enum class LightView : int32_t { Channel = 0, AllChannels = 1, Simulator = 2, Transmitter = 3 };

struct LightSwitchQuestion {
    // The tabs (1-based) that a switch can select.
    static constexpr int32_t kTransmitterTab = 8;
    static constexpr int32_t kSimulatorTab = 9;

    // view and activeChannel describe the screen; channel and propertyName
    // the record (0 and empty text when it has none).
    static LightSwitchQuestion For(LightView view, int32_t activeChannel, int32_t channel,
                                   const QString& propertyName, bool undoing);

    // Empty when nothing is asked (the change is applied as if the answer were Yes).
    QString text;
    // The tab to select before the change is applied; 0 keeps the view.
    int32_t tab = 0;
};

} // namespace app
