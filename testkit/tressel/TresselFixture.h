#pragma once
// A Tressel editor's logic over the link fake in virtual time, with its
// documents kept in memory and a controller (device 100.1) answered by the
// simulated controller's own protocol handler.

#include "app/core/base/debug/KVDebug.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVProductList.h"
#include "app/core/startup/Startup.h"
#include "testkit/clock/ManualClock.h"
#include "testkit/documents/RecordFileFake.h"
#include "testkit/link/LinkHarness.h"
#include "testkit/sim/handlers/TresselHandler.h"
#include "testkit/ui/RecordingUi.h"

#include <vector>

namespace testkit::tressel {

// The product table of a build that admits the Tressel's vendor prefix.
inline const app::KVProductList& TresselProducts() {
    static const app::KVProductList products(QStringList{QStringLiteral("KV"), QStringLiteral("NQ")});
    return products;
}

// The controller behind the link fake: identifies after a hello, answers
// the Tressel channels through TresselHandler and acknowledges the exit
// request.
struct FakeController {
    testkit::TresselHandler handler;
    std::vector<testkit::WirePacket> requests; // the Tressel requests, in order
    uint8_t deviceMajor = 100;

    void Attach(testkit::FakeLinkApi& api) {
        api.attached = {testkit::NativeAdapter()};
        api.OnHello = [this, &api] { api.Receive(0, testkit::Identification(deviceMajor, 1)); };
        api.OnSent = [this, &api](const testkit::WirePacket& p) {
            if (p.channel == 127) {
                api.Receive(126);
                return;
            }
            std::vector<testkit::SimPacket> replies;
            if (handler.OnPacket({static_cast<uint8_t>(p.channel), p.payload}, replies))
                requests.push_back(p);
            for (const testkit::SimPacket& reply : replies)
                api.Receive(reply.channel, reply.payload);
        };
    }
};

// The link, the user interface and the documents an editor is made with.
struct TresselServices {
    TresselServices() { app::KVDebug::Attach(&ui, &startup); }
    ~TresselServices() { app::KVDebug::Attach(nullptr, nullptr); }

    // Lets the link find the controller's adapter, as the window's timer would.
    void PlugIn() {
        controller.Attach(api);
        link.Update();
    }

    testkit::ManualClock clock{1000};
    testkit::RecordFileFake api;
    testkit::RecordingUi ui;
    app::Startup startup;
    app::KVCommLink link{api, TresselProducts(), startup, clock, clock};
    FakeController controller;
};

// A Tressel document: the header, then one record per byte.
inline std::vector<testkit::Line> Document(const std::vector<int>& bytes) {
    std::vector<testkit::Line> lines;
    const std::u16string count = QString::number(bytes.size()).toStdU16String();
    lines.push_back({u"Tressel", count, count, u"0", u"1"});
    for (int byte : bytes)
        lines.push_back({u"TresselPWM", QString::number(byte).toStdU16String()});
    return lines;
}

} // namespace testkit::tressel
