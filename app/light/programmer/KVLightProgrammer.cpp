/*
 * Carries one light program to a connected controller and reports its course through signals.
 * Begin connects and picks a path by device version: 1.1 works through queue_ one request at a
 * time, ProcessPacket advancing or repeating it and Update catching silence, while 1.2 hands a
 * whole image to EepWriter and finishes before Begin returns. ended_ is set before a terminal
 * signal goes out, so Abandon can tell whether a run is left to fail.
 */
#include "app/light/programmer/KVLightProgrammer.h"

#include "app/core/base/bytes/KVBuffer.h"
#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/uiseam/IUi.h"
#include "app/core/base/values/KVMath.h"
#include "app/core/base/values/Rounding.h"
#include "app/core/link/EditorClasses.h"
#include "app/core/link/GenericEEPROMProgrammer.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVPacket.h"
#include "app/light/LightProgram.h"

#include <cstdlib>

namespace app {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

constexpr int32_t kEEPROMRequestSize = 64;

} // namespace

KVLightProgrammer::KVLightProgrammer(KVCommLink& link, IUi& ui, WindowOpener openWindow)
    : link_(link), ui_(ui), openWindow_(std::move(openWindow)) {}

KVLightProgrammer::~KVLightProgrammer() = default;

// self must outlive body, because a handler of a terminal signal may drop the last outside
// reference while members are still in use, also by Abandon in the catch. lock() gives null
// instead of throwing when no shared_ptr owns the object.
template <typename F> void KVLightProgrammer::Guarded(F&& body) {
    const std::shared_ptr<KVLightProgrammer> self = weak_from_this().lock();
    try {
        body();
    } catch (...) {
        // An assertion or any other error must not leave the product held.
        Abandon();
        throw;
    }
}

void KVLightProgrammer::Abandon() {
    // Keeps a second terminal signal from going out: when a handler of the first one throws,
    // Guarded comes here with ended_ already set.
    if (!ended_) {
        FailProgramming();
    }
}

void KVLightProgrammer::BeginProgramming(QObject* hostForm, const LightProgram& program) {
    Guarded([&] { Begin(hostForm, program); });
}

void KVLightProgrammer::Begin(QObject* hostForm, const LightProgram& program) {
    const LightProgramEncoder encoder(program);

    EepWriter.reset();
    readDone_ = readTotal_ = writeDone_ = writeTotal_ = 0;
    // The window opens before Connect, so that it can already receive Connected or
    // ConnectionFailed. shared_from_this throws unless a shared_ptr owns this object.
    if (openWindow_) {
        openWindow_(hostForm, shared_from_this());
    }

    if (!link_.Connect(EditorClasses::kKVLightControl, false)) {
        // A product of another kind stays identified after Connect: let it go.
        EndRun(false);
        emit ConnectionFailed();
        return;
    }
    emit Connected();
    const int32_t major = link_.deviceType().Major();
    const int32_t minor = link_.deviceType().Minor();
    if (major == 1 && minor == 1) {
        ProgramType11(encoder);
    } else if (major == 1 && minor == 2) {
        ProgramType12(encoder);
    } else {
        // The product table binds no other light controller.
        KVDebug::Assert(false, QStringLiteral("Unknown KVLight controller %1.%2.").arg(major).arg(minor));
    }
}

bool KVLightProgrammer::Ask(const QString& title, const QString& text) {
    // The busy cursor is lifted only while the question is open. An answer other than Yes counts
    // as a refusal.
    ui_.SetBusyCursor(false);
    const MessageResult answer = ui_.MessageBox(text, title, MessageIcon::Exclamation, MessageButtons::YesNo);
    ui_.SetBusyCursor(true);
    return answer == MessageResult::Yes;
}

// --- type 1.1 ----------------------------------------------------------------

void KVLightProgrammer::ProgramType11(const LightProgramEncoder& encoder) {
    if (!encoder.StandardRange()) {
        if (!Ask(QStringLiteral("Unsupported Feature"),
                 QStringLiteral("Only newer KVLight controllers support custom transmitter ranges.\r\n\r\n"
                                "Program anyway? The custom range will not be used."))) {
            CancelProgramming();
            return;
        }
    }
    retryCount_ = 0;
    LightProgramEncoder::Requests encoded = encoder.EncodeRequests([this] {
        return Ask(QStringLiteral("Unsupported Block"),
                   QStringLiteral("Only newer KVLight controllers support proportional blocks.\r\n\r\n"
                                  "Program anyway? Proportional blocks will be set to average brightness."));
    });
    if (encoded.outcome == LightProgramEncoder::Outcome::Declined) {
        CancelProgramming();
        return;
    }
    if (encoded.outcome == LightProgramEncoder::Outcome::TooManyBlocks) {
        FailDueToCodeSpace(encoded.blocksUsed);
        return;
    }
    queue_ = std::move(encoded.requests);
    // Fixed before the queue starts to shrink, as Progress measures what remains against it.
    totalRequests_ = static_cast<int32_t>(queue_.size());
    emit ProgrammingStarted(encoded.blocksUsed, kBlockLimit);
    emit DebugPrint(QStringLiteral("Starting...") + kCrLf);
    SendNextRequest();
}

// The front request stays queued until its reply is accepted, so calling this again repeats the
// same request. An empty queue means that all were accepted. A failed Send ends the run at once,
// without a retry.
void KVLightProgrammer::SendNextRequest() {
    if (queue_.empty()) {
        CompleteProgramming();
        return;
    }
    const LightRequest& request = queue_.front();
    KVPacket packet;
    packet.SetChannel(kRequestChannel);
    packet.buffer().Append(request.Kind);
    packet.buffer().AppendBuffer(request.Data);
    if (!packet.Send(link_.Api())) {
        FailProgramming();
        return;
    }
    // Taken anew for each attempt, so a repeated request gets the full time-out again.
    sentAt_ = link_.Now();
}

void KVLightProgrammer::Update() {
    Guarded([&] {
        // An empty queue means no request is in flight, which also keeps this idle in a type 1.2
        // run and after the end. The limit itself still waits: 750 ms does nothing, 751 ms
        // retries.
        if (queue_.empty() || std::abs(link_.MillisecondsSince(sentAt_)) <= kReplyTimeoutMs) {
            return;
        }
        emit DebugPrint(QStringLiteral("ERROR! No response!") + kCrLf);
        RetryRequest(kSilenceWeight);
    });
}

void KVLightProgrammer::ProcessPacket(const KVPacket& packet) {
    Guarded([&] {
        // The EEPROM engine gets the packet whatever its channel. In a type 1.2 run queue_ stays
        // empty, so the rest is skipped.
        if (EepWriter) {
            EepWriter->ProcessPacket(packet);
        }
        if (packet.Channel() != kReplyChannel || queue_.empty()) {
            return;
        }
        const KVBuffer& reply = packet.buffer();
        // Refers to the queue's front, so it must not be read after pop_front or FailProgramming,
        // which remove that entry. Reply bytes are counted from 1. A short reply or a wrong kind
        // ends the run, while a wrong check or a zero success byte is retried.
        const LightRequest& request = queue_.front();
        // The length first: a short reply has no kind or check to read.
        if (reply.Length() < 3) {
            FailProgramming();
        } else if (reply.Data(1) != request.Kind) {
            emit DebugPrint(QStringLiteral("FAILURE! Wrong kind.") + kCrLf);
            FailProgramming();
        } else if (reply.Data(3) != request.Check) {
            emit DebugPrint(QStringLiteral("FAILURE! Invalid data: expected %1, not %2.")
                                .arg(request.Check)
                                .arg(reply.Data(3)) +
                            kCrLf);
            RetryRequest(kBadReplyWeight);
        } else if (reply.Data(2) == 0) {
            emit DebugPrint(QStringLiteral("ERROR! Explicit failure to set.") + kCrLf);
            RetryRequest(kBadReplyWeight);
        } else {
            retryCount_ = 0;
            // Removed before ProgressChanged, so that a handler reading Progress sees this request
            // as done.
            queue_.pop_front();
            emit ProgressChanged();
            SendNextRequest();
        }
    });
}

void KVLightProgrammer::RetryRequest(int32_t weight) {
    // The count covers one request, as an accepted reply clears it. With the limit at 200, the
    // fourth silence (4 x 50) gives up, and so does the 200th bad reply; after three silences, 50
    // bad replies are enough.
    retryCount_ += weight;
    if (retryCount_ >= kRetryLimit) {
        emit DebugPrint(QStringLiteral("FAILURE! Too many retries. Giving up.") + kCrLf);
        FailProgramming();
        return;
    }
    const LightRequest& request = queue_.front();
    emit DebugPrint(QStringLiteral("FAILURE! Retrying..."));
    emit DebugPrint(QStringLiteral("Kind %1 (").arg(request.Kind));
    for (int32_t i = 1; i <= request.Data.Length(); ++i) {
        if (i > 1) {
            emit DebugPrint(QStringLiteral(" "));
        }
        emit DebugPrint(QString::number(request.Data.Data(i)));
    }
    emit DebugPrint(QStringLiteral(").") + kCrLf);
    SendNextRequest();
}

// --- type 1.2 ----------------------------------------------------------------

void KVLightProgrammer::ProgramType12(const LightProgramEncoder& encoder) {
    // Once this exists, Progress reports bytes instead of requests.
    EepWriter = std::make_unique<GenericEEPROMProgrammer>(link_, ui_);
    EepWriter->SetUCBufferSize(kEEPROMRequestSize);
    connect(EepWriter.get(), &GenericEEPROMProgrammer::Reading, this, [this](int32_t done, int32_t total) {
        readDone_ = done;
        readTotal_ = total;
        emit ProgressChanged();
    });
    connect(EepWriter.get(), &GenericEEPROMProgrammer::Writing, this, [this](int32_t done, int32_t total) {
        writeDone_ = done;
        writeTotal_ = total;
        emit ProgressChanged();
    });

    const LightProgramEncoder::Image image = encoder.EncodeImage();
    if (image.outcome != LightProgramEncoder::Outcome::Encoded) {
        FailDueToCodeSpace(image.blocksUsed);
        return;
    }
    emit ProgrammingStarted(image.blocksUsed, kBlockLimit);
    // Both totals are set up front so that reading alone can't show 100: with 255 bytes read and
    // none written, 255 of 510 gives 50.
    readTotal_ = writeTotal_ = kImageLength;
    const bool written = EepWriter->WriteEEPROM(0, image.bytes);
    // Set here because this path doesn't go through EndRun. If WriteEEPROM throws, it is still
    // false, and Guarded fails the run and releases the link.
    ended_ = true;
    // Reset either way, after the event: the controller starts over with
    // whatever it now holds.
    try {
        if (written) {
            emit ProgrammingComplete();
        } else {
            emit ProgrammingFailed();
        }
    } catch (...) {
        // A throwing handler must not skip the release: ended_ is already true, so Abandon would
        // do nothing.
        EepWriter->Disconnect(true);
        throw;
    }
    EepWriter->Disconnect(true);
}

// --- progress and ends ----------------------------------------------------------

int32_t KVLightProgrammer::RequestProgress(int32_t remaining, int32_t total) {
    // No requests counts as finished, whereas TransferProgress takes a total of 0 as not begun.
    if (total < 1) {
        return 100;
    }
    // With 3 of 4 requests left, the share is 0.75 and the result 100 - 75 = 25.
    const float share = static_cast<float>(remaining) / static_cast<float>(total);
    const float percent = share * 100.0f;
    return KVMath::Clamp(100 - static_cast<int32_t>(Rounding::Round(percent)), 0, 100);
}

int32_t KVLightProgrammer::TransferProgress(int32_t done, int32_t total) {
    if (total < 1) {
        return 0;
    }
    const float scaled = static_cast<float>(done) * 100.0f;
    const float percent = scaled / static_cast<float>(total);
    return KVMath::Clamp(static_cast<int32_t>(Rounding::Round(percent)), 0, 100);
}

int32_t KVLightProgrammer::Progress() const {
    if (!EepWriter) {
        return RequestProgress(static_cast<int32_t>(queue_.size()), totalRequests_);
    }
    return TransferProgress(readDone_ + writeDone_, readTotal_ + writeTotal_);
}

// Callers emit their terminal signal after this, so handlers find Ended() true and the link
// released.
void KVLightProgrammer::EndRun(bool resetDevice) {
    queue_.clear();
    ended_ = true;
    // Returns once the product has been let go; replies that arrive meanwhile
    // find the queue empty.
    link_.DisconnectAndBlock(resetDevice);
}

void KVLightProgrammer::FailProgramming() {
    EndRun(false);
    emit ProgrammingFailed();
}

void KVLightProgrammer::CancelProgramming() {
    EndRun(false);
    emit ProgrammingCanceled();
}

void KVLightProgrammer::FailDueToCodeSpace(int32_t used) {
    EndRun(false);
    emit ProgrammingFailedDueToCodeSpace(used, kBlockLimit);
}

void KVLightProgrammer::CompleteProgramming() {
    // The reset makes the controller start the new program.
    EndRun(true);
    emit ProgrammingComplete();
}

} // namespace app
