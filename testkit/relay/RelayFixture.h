#pragma once
// A relay editor's logic over the link fake in virtual time, with its
// documents kept in memory and a relay switch that answers EEPROM requests.

#include "app/core/base/debug/KVDebug.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVProductList.h"
#include "app/core/startup/Startup.h"
#include "app/editors/relay/IRelayDisplay.h"
#include "testkit/clock/ManualClock.h"
#include "testkit/documents/RecordFileFake.h"
#include "testkit/link/LinkHarness.h"
#include "testkit/ui/RecordingUi.h"

#include <array>
#include <vector>

namespace testkit {

// What the simulator shows.
struct DisplayState {
    bool indicatorOn = false;
    bool relayOn = false;
    bool blinking = false;
    bool operator==(const DisplayState&) const = default;
};

class FakeDisplay final : public app::IRelayDisplay {
public:
    void SetIndicatorOn(bool on) override { state.indicatorOn = on; }
    void SetRelayOn(bool on) override { state.relayOn = on; }
    void SetIndicatorBlinking(bool blinking) override { state.blinking = blinking; }
    DisplayState state;
};

// A relay switch (device 2.1) behind the link fake: identifies after a hello,
// serves its EEPROM on 0xD0/0xD1 and acknowledges the exit request.
struct RelaySwitch {
    std::vector<uint8_t> eeprom = std::vector<uint8_t>(64, 0xFF);
    bool answerReads = true;
    std::vector<testkit::Bytes> writes;

    void Attach(testkit::FakeLinkApi& api) {
        api.attached = {testkit::NativeAdapter()};
        api.OnHello = [&api] { api.Receive(0, testkit::Identification(2, 1)); };
        api.OnSent = [this, &api](const testkit::WirePacket& p) {
            if (p.channel == 0xD0 && p.payload.size() == 3 && answerReads) {
                const auto from = eeprom.begin() + p.payload[0];
                api.Receive(0x50, testkit::Bytes(from, from + p.payload[2]));
            } else if (p.channel == 0xD1 && p.payload.size() >= 2) {
                writes.emplace_back(p.payload.begin() + 2, p.payload.end());
                std::copy(p.payload.begin() + 2, p.payload.end(), eeprom.begin() + p.payload[0]);
                api.Receive(0x51);
            } else if (p.channel == 127) {
                api.Receive(126);
            }
        };
    }
};

// The link, the user interface and the documents an editor is made with.
struct RelayServices {
    RelayServices() {
        app::KVDebug::Attach(&ui, &startup);
        link.SetPaintHook({});
    }
    ~RelayServices() { app::KVDebug::Attach(nullptr, nullptr); }

    // Lets the link find the switch's adapter, as the window's timer would.
    void PlugIn() {
        relay.Attach(api);
        link.Update();
    }

    testkit::ManualClock clock{1000};
    testkit::RecordFileFake api;
    testkit::RecordingUi ui;
    app::Startup startup;
    app::KVCommLink link{api, app::KVProducts::ProductList(), startup, clock, clock};
    RelaySwitch relay;
};

// A record line of a relay document.
inline testkit::Line RelayText(const char16_t* index, const char16_t* name, const char16_t* oldText,
                               const char16_t* newText) {
    return {u"KVRelayText", index, name, oldText, newText};
}

} // namespace testkit
