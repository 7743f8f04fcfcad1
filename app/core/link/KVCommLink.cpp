/*
 * Runs the link as a state machine that moves one step per Update: without an adapter it searches
 * for one; with one it either polls for a product or, once the connection is let go, asks the
 * product to leave. Connect and DisconnectAndBlock set what is wanted, then step that same Update
 * until the flags show the result or Connect runs out of time. connected_, identified_ and
 * exitPending_ carry the state between steps, and ready() is derived from them.
 */
#include "app/core/link/KVCommLink.h"

#include "app/core/base/bytes/KVBuffer.h"
#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/system/StartupSwitches.h"
#include "app/core/base/values/KVLib.h"
#include "app/core/binding/ILinkApi.h"
#include "app/core/link/EditorClasses.h"
#include "app/core/link/KVProductList.h"
#include "platform/Clock.h"

#include <vector>

namespace app {

namespace {

// Link-control channels.
constexpr int32_t kIdentificationChannel = 0;
constexpr int32_t kDroppedChannel = 1;
constexpr int32_t kExitChannel = 127;
constexpr int32_t kExitAcknowledgeChannel = 126;

constexpr int32_t kHelloWriteTimeoutMs = 125;
constexpr int32_t kHelloPauseAfterMissMs = 500;
constexpr int32_t kEchoMissesBeforeWaiting = 2;
// Used up only when no acknowledgement comes. Counted from letting go, and stepping every
// millisecond, requests go out at 251, 502 and so on up to 2510 ms.
constexpr int32_t kExitRequests = 10;
constexpr int32_t kExitRequestSpacingMs = 250;
constexpr int32_t kConnectTimeoutMs = 5000;
// Packets handled in one step: a product that never stops sending must not
// hold a step, or the loops around it would never check their deadlines or
// let windows paint. Far more than the wire brings between two timer ticks.
constexpr int kMaxPacketsPerStep = 64;

void Debug(const QString& line) {
    KVDebug::DebugPrint(line);
}

// Counts nested calls for as long as it lives.
class DepthGuard {
public:
    // The destructor also runs on an early return or an exception, so the counter comes back down
    // on every way out.
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }

private:
    int& depth_;
};

} // namespace

KVCommLink::KVCommLink(ILinkApi& api, const KVProductList& products, const StartupSwitches& startup,
                       platform::IClock& clock, platform::ISleeper& sleeper, QObject* parent)
    : QObject(parent), api_(api), products_(products), startup_(startup), clock_(clock), sleeper_(sleeper),
      class_(EditorClasses::kDefaultControl) {
    if (!startup_.IsProgramMode()) {
        class_ = EditorClasses::kKVLightControl;
    }
    // Tested last, so EEPROM mode decides the class whatever the test above chose.
    if (startup_.IsEEPROMMode()) {
        class_ = EditorClasses::kEEPROMEditorControl;
    }
}

uint32_t KVCommLink::Now() const {
    return KVLib::GetMilliseconds(clock_);
}

int32_t KVCommLink::MillisecondsSince(uint32_t start) const {
    return api_.TimeDiff(static_cast<int32_t>(Now()), static_cast<int32_t>(start));
}

// Does nothing without an adapter. Returns without waiting for the product: clearing identified_
// makes hellos due again in later PollLink steps. Clearing resetAfterExit_ keeps a reset asked for
// at Disconnect from being given twice.
void KVCommLink::ResetDevice() {
    if (!connected_) {
        return;
    }
    Debug(QStringLiteral("Resetting device."));
    api_.ResetDevice();
    identified_ = false;
    resetAfterExit_ = false;
    helloSince_.reset(); // a reset product gets its full time to identify
}

// When the connection is already maintained this doesn't wait, but judges by the class known now.
// A wrong product returns false with the connection still maintained, while a timeout lets it go.
bool KVCommLink::Connect(const QString& className, bool acceptAnyProduct) {
    uint32_t start = Now();
    if (maintainConnection_) {
        Debug(QStringLiteral("Already connected to a device."));
    } else {
        SetMaintainConnection(true);
        Debug(QStringLiteral("Making connection attempt."));
        BlockingLoop loop(*this);
        // Keeps ResetIfLeftInSession quiet, so that the product gets only the reset given below.
        DepthGuard connecting(connectDepth_);
        bool resetTried = false;
        // A product that was asked to leave still counts as identified until
        // it identifies itself again; it answers nothing before that.
        while (!(connected_ && identified_ && !exitPending_)) {
            DriverExists(); // the library always has its driver; kept as the check point it is
            if (MillisecondsSince(start) > kConnectTimeoutMs) {
                // Without an adapter there is nothing to reset, so the first timeout is final.
                // With one, the reset starts a second period of 5000 ms.
                if (resetTried || !connected_) {
                    Debug(QStringLiteral("Connection to '%1' timed out.").arg(className));
                    SetMaintainConnection(false);
                    return false;
                }
                Debug(QStringLiteral("Trying resetting the device."));
                ResetDevice();
                start = Now();
                resetTried = true;
            }
            loop.Pass();
        }
    }
    if (acceptAnyProduct) {
        return true;
    }
    if (class_ == className) {
        Debug(QStringLiteral("Got '%1', good.").arg(class_));
        return true;
    }
    Debug(QStringLiteral("Wrong product: got '%1', needed '%2'.").arg(class_, className));
    return false;
}

// Only starts the leaving; the handshake runs in later Updates. A second call doesn't refill the
// exit requests, but its resetAfterwards replaces the earlier one.
void KVCommLink::Disconnect(bool resetAfterwards) {
    SetMaintainConnection(false);
    resetAfterExit_ = connected_ && resetAfterwards;
}

void KVCommLink::DisconnectAndBlock(bool resetAfterwards) {
    Disconnect(resetAfterwards);
    // Ends: the handshake completes after at most ten requests, a failed
    // write or a vanished adapter clears identified at once.
    BlockingLoop loop(*this);
    while (identified_) {
        loop.Pass();
    }
}

bool KVCommLink::DriverExists() {
    return api_.CheckForDriver() != 0;
}

void KVCommLink::SetMaintainConnection(bool maintain) {
    if (maintain == maintainConnection_) {
        return;
    }
    maintainConnection_ = maintain;
    // lastExitTick_ starts at the moment of letting go, so the first exit request also waits out
    // the spacing.
    exitTriesLeft_ = maintain ? 0 : kExitRequests;
    lastExitTick_ = Now();
}

// An adapter that takes no hello never becomes identified, because PollLink returns early for it,
// so being connected is enough there.
bool KVCommLink::ready() const {
    return connected_ && (!helloCapable_ || (identified_ && !exitPending_));
}

void KVCommLink::UpdateReadyState() {
    const bool now = ready();
    if (now != lastReady_) {
        // Stored before the signal, so a slot that calls back in here finds nothing new to report.
        lastReady_ = now;
        emit ReadyStateChanged();
    }
}

void KVCommLink::OnTimer() {
    if (loopDepth_ > 0 || updateDepth_ > 0) {
        return;
    }
    Update();
}

// The adapter is looked for even when no connection is wanted. The check for a vanished one comes
// before any polling, and ready() is compared last, after the step has settled the flags.
void KVCommLink::Update() {
    DepthGuard guard(updateDepth_);
    if (!connected_) {
        FindAdapter();
    } else if (api_.GetDeviceState2() == 0) {
        api_.CloseDevice();
        Debug(QStringLiteral("Disconnected."));
        Debug(QString());
        ResetLinkState();
    } else if (maintainConnection_) {
        PollLink();
    } else {
        ExitHandshake();
    }
    UpdateReadyState();
}

void KVCommLink::FindAdapter() {
    api_.EnumerateDevices();
    const int32_t count = api_.GetDeviceCount();
    if (count <= 0) {
        return;
    }
    Debug(QStringLiteral("%1 device(s).").arg(count));
    int32_t candidate = -1;
    bool candidateSaysHello = false;
    for (int32_t i = 0; i < count; ++i) {
        std::u16string description, manufacturer, manufacturerId, serialNumber;
        api_.GetDeviceInfo(i, description, manufacturer, manufacturerId, serialNumber);
        Debug(QStringLiteral("  Candidate device %1:").arg(i));
        Debug(QStringLiteral("    Description: ") + QString::fromStdU16String(description));
        Debug(QStringLiteral("    Manufacturer: ") + QString::fromStdU16String(manufacturer));
        Debug(QStringLiteral("    Manufacturer ID: ") + QString::fromStdU16String(manufacturerId));
        Debug(QStringLiteral("    Serial Number: ") + QString::fromStdU16String(serialNumber));
        const bool bareChip = manufacturer == u"FTDI" && description == u"FT232R USB UART";
        // A KVLink is taken here in any mode but Program2. A bare chip, or whatever is attached in
        // Program2 mode, is taken only in program mode and without hello. With a KVLink at 0 and a
        // bare chip at 1, program mode picks 1 and the other modes keep 0.
        if (!startup_.IsProgram2Mode() && !bareChip) {
            if (manufacturer == u"Corvane Engineering" && description == u"KVLink") {
                candidate = i;
                candidateSaysHello = true;
            }
        } else if (startup_.IsProgramMode()) {
            candidate = i;
            candidateSaysHello = false;
        }
    }
    if (candidate < 0) {
        Debug(QStringLiteral("No viable candidates found."));
    } else {
        // Only the device that won (the last candidate) sets the link up:
        // an earlier bare chip must not leave its programmer class behind.
        helloCapable_ = candidateSaysHello;
        // Without hello no identification will ever name the product, so the class is set here,
        // with default versions.
        if (!candidateSaysHello) {
            SetProductClass(EditorClasses::kProgrammerControl, Version(), Version());
        }
        api_.OpenDevice(candidate); // a failed open shows as a vanished device at the next step
        // Must come before connected_ is set, because it clears that flag too.
        ResetLinkState();
        connected_ = true;
        Debug(QStringLiteral("Connected to device %1.").arg(candidate));
    }
    Debug(QString());
}

// Leaves class_ and the versions alone, so the last product's class stays until another one is
// set.
void KVCommLink::ResetLinkState() {
    connected_ = false;
    identified_ = false;
    echoMisses_ = 0;
    // A new or vanished adapter has no exit pending: keeping the flag would
    // keep the next connection from ever becoming ready.
    exitPending_ = false;
    identificationFaultShown_ = false;
    helloSince_.reset();
    sessionResetTried_ = false;
}

void KVCommLink::SetProductClass(const QString& className, const Version& deviceType,
                                 const Version& firmwareVersion) {
    if (className != class_ || !deviceType.Equals(&deviceType_) ||
        !firmwareVersion.Equals(&firmwareVersion_)) {
        class_ = className;
        deviceType_ = deviceType;
        firmwareVersion_ = firmwareVersion;
        // Raised after all three values are stored, so slots read a matching set; a product that
        // repeats its identification raises nothing.
        emit ClassChanged();
    }
}

void KVCommLink::PollLink() {
    // Holds only when the connection is taken back after an exit request was made. Taken back
    // before the first request, the product stays identified.
    if (identified_ && exitPending_) {
        // A product that was asked to leave must identify itself again; that
        // new identification then makes the connection ready.
        identified_ = false;
        exitPending_ = false;
    }
    if (!helloCapable_) {
        return;
    }

    // Fixed before packets are read, so the echo check below runs only in a step that sent a
    // hello. After a miss at 1000 ms the next hello is due from 1501 ms; after an echo it is due
    // at the next step.
    const bool helloDue =
        !identified_ && (!lastMissTick_ || MillisecondsSince(*lastMissTick_) > kHelloPauseAfterMissMs);
    if (helloDue) {
        if (!helloSince_) {
            helloSince_ = Now();
        }
        if (echoMisses_ >= kEchoMissesBeforeWaiting) {
            Debug(QStringLiteral("False alarm."));
            echoMisses_ = 0;
        }
        if (api_.SendHello(kHelloWriteTimeoutMs) == 0) {
            Debug(QStringLiteral("Hello send failed."));
        }
    }

    int32_t channel = 0;
    int32_t length = 0;
    // The limit is tested before ReceivePacket, so no packet is fetched and then left unhandled;
    // the rest wait for the next step.
    for (int handled = 0; handled < kMaxPacketsPerStep && api_.ReceivePacket(channel, length) != 0;
         ++handled) {
        KVPacket packet;
        packet.SetChannel(channel);
        if (length > 0) {
            std::vector<uint8_t> payload(static_cast<size_t>(length));
            api_.ReceivePacketData(payload.data());
            for (uint8_t byte : payload) {
                packet.buffer().Append(byte);
            }
        }
        Debug(QStringLiteral("Received packet on channel %1 (length %2).").arg(channel).arg(length));
        // Any packet on the remaining channels counts as identification, before Identify has
        // judged its payload. ReadyStateChanged follows only at the end of the Update, so
        // PacketReceived for this step's packets comes first.
        if (channel != kExitChannel && channel != kDroppedChannel && !identified_) {
            identified_ = true;
            helloSince_.reset();
            sessionResetTried_ = false;
            Debug(QStringLiteral("Ready."));
        }
        if (channel == kIdentificationChannel) {
            Identify(packet.buffer());
        } else if (channel != kDroppedChannel && channel != kExitChannel) {
            // The packet lives only for this turn of the loop; a slot that needs it later must
            // copy it.
            emit PacketReceived(packet);
        }
    }

    if (helloDue && !identified_) {
        if (api_.ReceivedHello() != 0) {
            Debug(QStringLiteral("Echo received."));
            echoMisses_ = 0;
            ResetIfLeftInSession();
        } else if (echoMisses_ < kEchoMissesBeforeWaiting) {
            Debug(QStringLiteral("Echo missed."));
            ++echoMisses_;
            lastMissTick_ = Now();
            if (echoMisses_ >= kEchoMissesBeforeWaiting) {
                Debug(QStringLiteral("Waiting for identifier."));
            }
        }
    }
}

void KVCommLink::ResetIfLeftInSession() {
    // Counted from the first hello of this phase: with that at 10000 ms, an echo at 15000 ms is
    // still too early and one at 15001 ms leads to the reset.
    if (connectDepth_ > 0 || sessionResetTried_ || !helloSince_ ||
        MillisecondsSince(*helloSince_) <= kConnectTimeoutMs) {
        return;
    }
    Debug(QStringLiteral("Trying resetting the device."));
    // ResetDevice clears helloSince_ but not this flag, so a product that goes on echoing isn't
    // reset again until it has identified itself or an adapter is opened anew.
    sessionResetTried_ = true;
    ResetDevice();
}

void KVCommLink::Identify(const KVBuffer& payload) {
    std::optional<Version> deviceType;
    std::optional<Version> firmwareVersion;
    const KVProductProfile* product =
        products_.ByIdentificationBuffer(payload, deviceType, firmwareVersion, &identificationFaultShown_);
    if (product == nullptr) {
        Debug(QStringLiteral("Unrecognized product."));
        return;
    }
    // A product that was found comes with both versions set, so they can be dereferenced here.
    SetProductClass(product->Class(), *deviceType, *firmwareVersion);
    Debug(QStringLiteral("Detected product '%1'.").arg(product->Name()));
}

// Each step reads acknowledgements, then flushes the queue, and only with an empty result from
// SendQueue makes a request or finishes. Packets other than the acknowledgement are dropped
// unread.
void KVCommLink::ExitHandshake() {
    // The hello phase starts afresh when the connection is maintained again.
    helloSince_.reset();
    if (!helloCapable_) {
        return;
    }
    int32_t channel = 0;
    int32_t length = 0;
    for (int handled = 0; handled < kMaxPacketsPerStep && api_.ReceivePacket(channel, length) != 0;
         ++handled) {
        if (channel == kExitAcknowledgeChannel) {
            Debug(QStringLiteral("Received packet acknowledging exit request."));
            // Any value not above 0 ends the requests, so an acknowledgement finishes the
            // handshake just as ten unanswered requests do.
            exitTriesLeft_ = -1;
        }
    }
    if (!identified_) {
        return;
    }

    int32_t failed = 0;
    // A nonzero result ends the step. With failed at 0 the next step asks again; otherwise the
    // handshake is given up and the product reset.
    if (api_.SendQueue(failed) != 0) {
        if (failed != 0) {
            Debug(QStringLiteral("Unnegotiation complete, with errors."));
            identified_ = false;
            // The reset starts the product over, so no exit is left pending.
            exitPending_ = false;
            ResetDevice();
        }
        return;
    }

    if (exitTriesLeft_ > 0) {
        if (MillisecondsSince(lastExitTick_) > kExitRequestSpacingMs) {
            KVPacket request;
            request.SetChannel(kExitChannel);
            request.Send(api_);
            --exitTriesLeft_;
            Debug(QStringLiteral("Unnegotiating..."));
            // Makes ready() false at once, while identified_ stays set so that DisconnectAndBlock
            // keeps stepping.
            exitPending_ = true;
            lastExitTick_ = Now();
        }
        return;
    }
    Debug(QStringLiteral("Unnegotiation complete."));
    identified_ = false;
    exitPending_ = false;
    if (resetAfterExit_) {
        ResetDevice();
    }
}

void KVCommLink::Paint() {
    // Calling an empty std::function would throw.
    if (paintHook_) {
        paintHook_();
    }
}

void KVCommLink::BlockingLoop::Pass() {
    // Calls Update directly, because OnTimer does nothing while a loop is alive.
    link_.Update();
    link_.Paint();
    link_.sleeper_.Sleep(1);
}

// No packets are read and no state changes here while waiting. milliseconds must fit in an
// int32_t, and 0 returns without painting.
void KVCommLink::BlockingLoop::Pause(uint32_t milliseconds) {
    const uint32_t start = link_.Now();
    while (link_.MillisecondsSince(start) < static_cast<int32_t>(milliseconds)) {
        link_.Paint();
        link_.sleeper_.Sleep(1);
    }
}

} // namespace app
