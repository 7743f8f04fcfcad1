#pragma once
// The main program's one connection to the link adapter and the product
// behind it. Each Update is one step: find and open an adapter, notice that
// it vanished, say hello until the product identifies itself, hand received
// packets on, or, once the connection is let go, tell the product that the
// PC is leaving (the exit handshake). The main window's timer steps it, and
// so does every blocking wait of the program.
//
// Blocking waits (Connect, DisconnectAndBlock, the EEPROM, programming and
// transfer loops) run through a BlockingLoop: each pass steps the link, lets
// windows paint through the paint hook and sleeps about 1 ms, and while any
// loop runs OnTimer returns at once, so timer ticks never re-enter the link.

#include "app/core/base/values/Version.h"
#include "app/core/link/KVPacket.h"
#include "app/core/link/TransferHold.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace platform {
class IClock;
class ISleeper;
} // namespace platform

namespace app {

class ILinkApi;
class KVBuffer;
class KVProductList;
class StartupSwitches;

class KVCommLink : public QObject {
    Q_OBJECT
public:
    // startup gives the mode switches that decide which adapters are taken
    // and the class the link starts with.
    KVCommLink(ILinkApi& api, const KVProductList& products, const StartupSwitches& startup,
               platform::IClock& clock, platform::ISleeper& sleeper, QObject* parent = nullptr);

    // The library that the link and the protocols above it talk through.
    ILinkApi& Api() { return api_; }
    // The product table that identifications are looked up in.
    const KVProductList& Products() const { return products_; }
    bool IsConnected() const { return connected_; }
    const QString& Class() const { return class_; }
    const Version& deviceType() const { return deviceType_; }
    const Version& firmwareVersion() const { return firmwareVersion_; }

    // Pulses the product's reset line (blocks for the pulse) and waits for a
    // new identification.
    void ResetDevice();
    // Blocks until the product has identified itself (one reset and up to
    // twice 5000 ms); true when it is className or acceptAnyProduct is set.
    bool Connect(const QString& className, bool acceptAnyProduct);
    void Disconnect(bool resetAfterwards);
    // Disconnect, then step the link until the exit handshake has ended.
    void DisconnectAndBlock(bool resetAfterwards);
    bool DriverExists();
    bool MaintainConnection() const { return maintainConnection_; }
    void SetMaintainConnection(bool maintain);
    // Connected, and for a KVLink adapter also identified and not leaving.
    bool ready() const;
    void Update();
    // Raises ReadyStateChanged when ready() differs from what was reported.
    void UpdateReadyState();

    // --- blocking waits ----------------------------------------------------
    // Lets windows paint (without user input) during blocking loops; the
    // widget layer installs it, logic tests leave it empty.
    void SetPaintHook(std::function<void()> hook) { paintHook_ = std::move(hook); }
    bool InBlockingLoop() const { return loopDepth_ > 0; }
    // Whether a transfer with the product runs (its commands open a
    // TransferHold::Scope); the window holds hand-overs meanwhile.
    TransferHold& Transfers() { return transfers_; }
    // The link timer's handler: one Update, unless a blocking loop or an
    // Update (a message box shown from inside one) is running.
    void OnTimer();
    uint32_t Now() const;
    // Milliseconds from start to now, wrap-around safe.
    int32_t MillisecondsSince(uint32_t start) const;

    // Marks a blocking wait for as long as it lives.
    class BlockingLoop {
    public:
        explicit BlockingLoop(KVCommLink& link) : link_(link) { ++link_.loopDepth_; }
        ~BlockingLoop() { --link_.loopDepth_; }
        BlockingLoop(const BlockingLoop&) = delete;
        BlockingLoop& operator=(const BlockingLoop&) = delete;
        // One pass: a link step, a chance to paint, about 1 ms of sleep.
        void Pass();
        // Waits without stepping the link; windows still paint.
        void Pause(uint32_t milliseconds);

    private:
        KVCommLink& link_;
    };

signals:
    void ClassChanged();
    void PacketReceived(const app::KVPacket& packet);
    void ReadyStateChanged();

private:
    void FindAdapter();
    void ResetLinkState();
    void SetProductClass(const QString& className, const Version& deviceType, const Version& firmwareVersion);
    void PollLink();
    void ExitHandshake();
    void Identify(const KVBuffer& payload);
    void ResetIfLeftInSession();
    void Paint();

    ILinkApi& api_;
    const KVProductList& products_;
    const StartupSwitches& startup_;
    platform::IClock& clock_;
    platform::ISleeper& sleeper_;
    std::function<void()> paintHook_;
    TransferHold transfers_;
    int loopDepth_ = 0;
    int updateDepth_ = 0;

    bool connected_ = false;
    bool helloCapable_ = false;
    int32_t echoMisses_ = 0;
    std::optional<uint32_t> lastMissTick_; // unset until the first missed echo
    bool identified_ = false;
    // A product left in a session by an earlier run (closed without the exit
    // handshake) echoes every hello but never identifies until it is reset:
    // when the hello phase began, and whether that one reset was given.
    std::optional<uint32_t> helloSince_;
    bool sessionResetTried_ = false;
    int connectDepth_ = 0; // Connect gives its own reset
    bool exitPending_ = false;
    bool resetAfterExit_ = false;
    bool lastReady_ = false;
    // A bad identification is shown once per opened adapter, not at every
    // step of a product that keeps sending it.
    bool identificationFaultShown_ = false;
    QString class_;
    Version deviceType_;
    Version firmwareVersion_;
    int32_t exitTriesLeft_ = 0;
    uint32_t lastExitTick_ = 0;
    bool maintainConnection_ = false;
};

} // namespace app
