#pragma once
// Writes a light program into an attached KVLight controller. Type 1.1 takes
// a request/reply protocol of its own: requests on channel 0x94, each
// acknowledged on channel 20 with [kind, success, check] before the next one
// goes; type 1.2 takes one 255-byte EEPROM image through the EEPROM engine.
// The bytes come from LightProgramEncoder; this class runs the transfer and
// asks the user the questions the older controller raises.
//
// One programmer serves one run. The host calls BeginProgramming, then steps
// the link and Update in a loop and forwards every received packet to
// ProcessPacket, until one of the terminal events (ConnectionFailed,
// ProgrammingComplete, ProgrammingCanceled, ProgrammingFailed,
// ProgrammingFailedDueToCodeSpace) has been raised; type 1.2 runs to its end
// inside BeginProgramming. Every end releases the link.
//
// Owned through shared_ptr: each public call holds a reference of its own, so
// a host that drops the programmer from a terminal event's handler does not
// destroy it under its own feet; the progress window keeps one for Progress.

#include "app/light/LightProgram.h"
#include "app/light/programmer/LightProgramEncoder.h"
#include "app/light/programmer/LightRequest.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

namespace app {

class GenericEEPROMProgrammer;
class IUi;
class KVCommLink;
class KVPacket;

class KVLightProgrammer : public QObject, public std::enable_shared_from_this<KVLightProgrammer> {
    Q_OBJECT
public:
    // Blocks either controller holds.
    static constexpr int32_t kBlockLimit = LightProgramEncoder::kBlockLimit;
    static constexpr int32_t kImageLength = LightProgramEncoder::kImageLength;
    static constexpr int32_t kRequestChannel = 0x94;
    static constexpr int32_t kReplyChannel = 20;
    static constexpr int32_t kReplyTimeoutMs = 750;
    static constexpr int32_t kRetryLimit = 200;
    static constexpr int32_t kSilenceWeight = 50;
    static constexpr int32_t kBadReplyWeight = 1;

    // Opens the run's progress window, owned by hostForm, and hands it the
    // programmer; the widget layer supplies it (empty: no window).
    using WindowOpener = std::function<void(QObject* hostForm, const std::shared_ptr<KVLightProgrammer>&)>;

    KVLightProgrammer(KVCommLink& link, IUi& ui, WindowOpener openWindow = {});
    ~KVLightProgrammer() override;

    // Starts a run of program: its tracks, channel settings and transmitter range.
    void BeginProgramming(QObject* hostForm, const LightProgram& program);
    // Watches the reply time-out of the request in flight.
    void Update();
    void ProcessPacket(const KVPacket& packet);
    // 0..100.
    int32_t Progress() const;
    // The figure of a type 1.1 run with `remaining` of `total` requests still
    // queued, and of a type 1.2 run with `done` of `total` bytes exchanged.
    static int32_t RequestProgress(int32_t remaining, int32_t total);
    static int32_t TransferProgress(int32_t done, int32_t total);
    // A terminal event has been raised.
    bool Ended() const { return ended_; }
    // Ends an unfinished run as failed, for a host that leaves its loop on an
    // error of its own; nothing when the run has ended.
    void Abandon();

signals:
    void Connected();
    void ConnectionFailed();
    void DebugPrint(const QString& text);
    void ProgrammingComplete();
    void ProgrammingCanceled();
    void ProgrammingFailed();
    void ProgrammingFailedDueToCodeSpace(int32_t used, int32_t limit);
    void ProgrammingStarted(int32_t used, int32_t limit);
    void ProgressChanged();

private:
    // Runs body with a reference held; an error fails the run, then goes on up.
    template <typename F> void Guarded(F&& body);
    void Begin(QObject* hostForm, const LightProgram& program);
    bool Ask(const QString& title, const QString& text);

    // Type 1.1.
    void ProgramType11(const LightProgramEncoder& encoder);
    void SendNextRequest();
    void RetryRequest(int32_t weight);

    // Type 1.2.
    void ProgramType12(const LightProgramEncoder& encoder);

    // Ends of a run.
    void FailProgramming();
    void CancelProgramming();
    void FailDueToCodeSpace(int32_t used);
    void CompleteProgramming();
    // Empties the queue, marks the run ended and lets the link go.
    void EndRun(bool resetDevice);

    KVCommLink& link_;
    IUi& ui_;
    WindowOpener openWindow_;
    std::deque<LightRequest> queue_;
    int32_t retryCount_ = 0;
    uint32_t sentAt_ = 0;
    int32_t totalRequests_ = 0;
    int32_t readDone_ = 0;
    int32_t readTotal_ = 0;
    int32_t writeDone_ = 0;
    int32_t writeTotal_ = 0;
    std::unique_ptr<GenericEEPROMProgrammer> EepWriter;
    bool ended_ = false;
};

} // namespace app
