#pragma once
// The link client against the in-memory library in virtual time, with the
// debug output captured and assertion boxes recorded.

#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/debug/KVDebugger.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVProductList.h"
#include "app/core/startup/Startup.h"
#include "platform/Clock.h"
#include "testkit/clock/ManualClock.h"
#include "testkit/link/FakeLinkApi.h"
#include "testkit/ui/RecordingUi.h"

#include <QObject>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace testkit {

// An identification payload with its checksum.
inline Bytes Identification(uint8_t major, uint8_t minor, uint8_t firmwareMajor = 1,
                            uint8_t firmwareMinor = 0) {
    return {major, minor, firmwareMajor, firmwareMinor,
            static_cast<uint8_t>(major + minor + firmwareMajor + firmwareMinor)};
}

class LinkHarness {
public:
    // switchText is the command line (only one switch can be given).
    explicit LinkHarness(const QString& switchText = QStringLiteral("-debug"), app::IUi* ui = nullptr)
        : clock(1000), api(&clock) {
        startup.ParseCommandLine(switchText);
        app::KVDebug::Attach(ui != nullptr ? ui : &this->ui, &startup);
        app::KVDebug::RegisterDebugger(&debugger);
        QObject::connect(&debugger, &app::KVDebugger::WritingLine, [this](const QString& l) { lines << l; });
        link = std::make_unique<app::KVCommLink>(api, app::KVProducts::ProductList(), startup, clock, clock);
        QObject::connect(link.get(), &app::KVCommLink::ClassChanged, [this] { ++classChanges; });
        QObject::connect(link.get(), &app::KVCommLink::ReadyStateChanged, [this] { ++readyChanges; });
        QObject::connect(link.get(), &app::KVCommLink::PacketReceived,
                         [this](const app::KVPacket& p) { handedOn.push_back(p); });
    }
    ~LinkHarness() {
        app::KVDebug::RegisterDebugger(nullptr);
        app::KVDebug::Attach(nullptr, nullptr);
    }

    // One timer tick: advance the clock, then step the link.
    void Tick(uint32_t ms = 50) {
        clock.Advance(ms);
        link->Update();
    }
    void Ticks(int n, uint32_t ms = 50) {
        for (int i = 0; i < n; ++i) {
            Tick(ms);
        }
    }
    // A product that identifies itself after every hello.
    void IdentifyOnHello(Bytes id) {
        api.OnHello = [this, id] { api.Receive(0, id); };
    }
    // A product that acknowledges every exit request.
    void AcknowledgeExit() {
        api.OnSent = [this](const WirePacket& p) {
            if (p.channel == 127) {
                api.Receive(126);
            }
        };
    }
    // Attaches a native adapter, opens it and lets the product identify.
    void ConnectIdentified(Bytes id = Identification(1, 1)) {
        api.attached = {NativeAdapter()};
        link->SetMaintainConnection(true);
        IdentifyOnHello(id);
        Tick(); // opens
        Tick(); // hello, identification
    }
    bool Logged(const QString& line) const { return lines.contains(line); }
    qsizetype IndexOf(const QString& line, qsizetype from = 0) const { return lines.indexOf(line, from); }

    testkit::ManualClock clock;
    FakeLinkApi api;
    RecordingUi ui;
    app::Startup startup;
    app::KVDebugger debugger;
    QStringList lines;
    std::unique_ptr<app::KVCommLink> link;
    int classChanges = 0;
    int readyChanges = 0;
    std::vector<app::KVPacket> handedOn;
};

} // namespace testkit
