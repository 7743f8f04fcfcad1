#include "app/light/programmer/KVLightProgrammer.h"

#include "app/core/base/IUi.h"
#include "app/core/base/KVBuffer.h"
#include "app/core/base/KVDebug.h"
#include "app/core/base/KVMath.h"
#include "app/core/base/Rounding.h"
#include "app/core/link/GenericEEPROMProgrammer.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVPacket.h"
#include "app/light/LightProgram.h"
#include "app/light/LightTrack.h"
#include "app/light/programmer/LightProgramBytes.h"

#include <cmath>
#include <cstdlib>

namespace kvapp {

using namespace LightProgramBytes;

namespace {

const QString kLightClass = QStringLiteral("KVLink.KVLightControl");
const QString kCrLf = QStringLiteral("\r\n");

// Request kinds of type 1.1, in the order a run sends them.
constexpr uint8_t kKindMarker = 6;
constexpr uint8_t kKindBlocks = 5;
constexpr uint8_t kKindTopStarts = 3;
constexpr uint8_t kKindBottomStarts = 4;
constexpr uint8_t kKindNoSignal = 7;
constexpr uint8_t kKindHysteresis = 2;
constexpr uint8_t kKindTurnOff = 8;
constexpr uint8_t kKindTrip = 1;
constexpr uint8_t kStartMarker = 0xFF;
constexpr uint8_t kEndMarker = 0x40;

constexpr int32_t kBatchBytes = 54; // 18 blocks of 3 bytes
constexpr uint8_t kEmptyTrackTime = 100;
constexpr int32_t kLevelCeiling = 250;
constexpr uint8_t kProportionalMarker = 251;
constexpr uint8_t kProportionalTopMarker = 252;
constexpr int32_t kSegmentAreaLength = 214;
constexpr int32_t kEEPROMRequestSize = 64;

constexpr int32_t kXMitLow = LightProgram::kXMitRange.low;
constexpr int32_t kXMitHigh = LightProgram::kXMitRange.high;
// The range of the older controller, which takes no other.
constexpr int32_t kStandardXMitMin = LightProgram::kDefaultXMitMin;
constexpr int32_t kStandardXMitMax = LightProgram::kDefaultXMitMax;

uint8_t Byte(int32_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}

} // namespace

struct KVLightProgrammer::SettingRows {
    KVBuffer trip;
    KVBuffer hysteresis;
    // The controller's flag is the other way round: 1 plays the top track.
    KVBuffer noSignal;
    KVBuffer turnOff;
};

KVLightProgrammer::SettingRows KVLightProgrammer::RowsOf(const Settings& settings) {
    SettingRows rows;
    for (int32_t i = 0; i < LightProgram::kChannelCount; ++i) {
        rows.trip.Append(PercentageByte(settings.tripPoint[i]));
        rows.hysteresis.Append(HysteresisByte(settings.hysteresis[i], settings.tripPoint[i]));
        rows.noSignal.Append(settings.noSignal[i] == 0 ? 1 : 0);
        rows.turnOff.Append(PercentageByte(settings.turnOffPoint[i]));
    }
    return rows;
}

KVLightProgrammer::KVLightProgrammer(KVCommLink& link, IUi& ui, WindowOpener openWindow)
    : link_(link), ui_(ui), openWindow_(std::move(openWindow)) {}

KVLightProgrammer::~KVLightProgrammer() = default;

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
    if (!ended_) {
        FailProgramming();
    }
}

void KVLightProgrammer::BeginProgramming(QObject* hostForm, const LightProgram& program) {
    Guarded([&] { Begin(hostForm, program); });
}

void KVLightProgrammer::OrderTransmitterRange(int32_t& xmitMin, int32_t& xmitMax) {
    xmitMin = KVMath::Clamp(xmitMin, kXMitLow, kXMitHigh);
    xmitMax = KVMath::Clamp(xmitMax, kXMitLow, kXMitHigh);
    if (xmitMin > xmitMax) {
        KVMath::Swap(xmitMin, xmitMax);
    }
    if (xmitMin == xmitMax) {
        if (xmitMax == kXMitHigh) {
            xmitMin = kXMitHigh - 1;
        } else {
            xmitMax = xmitMin + 1;
        }
    }
}

void KVLightProgrammer::Begin(QObject* hostForm, const LightProgram& program) {
    Settings settings;
    for (int32_t c = 1; c <= LightProgram::kChannelCount; ++c) {
        settings.tripPoint[c - 1] = program.TripPoint(c);
        settings.hysteresis[c - 1] = program.Hysteresis(c);
        settings.maxCurrent[c - 1] = program.MaxCurrent(c);
        settings.noSignal[c - 1] = program.NoSignal(c);
        settings.turnOffPoint[c - 1] = program.TurnOffPoint(c);
    }
    settings.xmitMin = program.XMitMin();
    settings.xmitMax = program.XMitMax();
    OrderTransmitterRange(settings.xmitMin, settings.xmitMax);

    EepWriter.reset();
    readDone_ = readTotal_ = writeDone_ = writeTotal_ = 0;
    if (openWindow_) {
        openWindow_(hostForm, shared_from_this());
    }

    if (!link_.Connect(kLightClass, false)) {
        // A product of another kind stays identified after Connect: let it go.
        EndRun(false);
        emit ConnectionFailed();
        return;
    }
    emit Connected();
    const int32_t major = link_.deviceType().Major();
    const int32_t minor = link_.deviceType().Minor();
    if (major == 1 && minor == 1) {
        ProgramType11(program, settings);
    } else if (major == 1 && minor == 2) {
        ProgramType12(program, settings);
    } else {
        // The product table binds no other light controller.
        KVDebug::Assert(false, QStringLiteral("Unknown KVLight controller %1.%2.").arg(major).arg(minor));
    }
}

bool KVLightProgrammer::Ask(const QString& title, const QString& text) {
    ui_.SetBusyCursor(false);
    const MessageResult answer = ui_.MessageBox(text, title, MessageIcon::Exclamation, MessageButtons::YesNo);
    ui_.SetBusyCursor(true);
    return answer == MessageResult::Yes;
}

// --- type 1.1 ----------------------------------------------------------------

void KVLightProgrammer::ProgramType11(const LightProgram& program, const Settings& settings) {
    if (settings.xmitMin != kStandardXMitMin || settings.xmitMax != kStandardXMitMax) {
        if (!Ask(QStringLiteral("Unsupported Feature"),
                 QStringLiteral("Only newer KVLight controllers support custom transmitter ranges.\r\n\r\n"
                                "Program anyway? The custom range will not be used."))) {
            CancelProgramming();
            return;
        }
    }
    retryCount_ = 0;
    KVBuffer data;
    data.Append(kStartMarker);
    QueueRequest(kKindMarker, data);

    int32_t blocksUsed = 0;
    if (!QueueSegments(program, settings, blocksUsed)) {
        return;
    }

    const SettingRows rows = RowsOf(settings);
    QueueRequest(kKindNoSignal, rows.noSignal);
    QueueRequest(kKindHysteresis, rows.hysteresis);
    QueueRequest(kKindTurnOff, rows.turnOff);
    QueueRequest(kKindTrip, rows.trip);
    data.Clear();
    data.Append(kEndMarker);
    QueueRequest(kKindMarker, data);

    totalRequests_ = static_cast<int32_t>(queue_.size());
    emit ProgrammingStarted(blocksUsed, kBlockLimit);
    emit DebugPrint(QStringLiteral("Starting...") + kCrLf);
    SendNextRequest();
}

bool KVLightProgrammer::QueueSegments(const LightProgram& program, const Settings& settings,
                                      int32_t& blocksUsed) {
    int32_t counter = 0;
    bool failed = false;
    KVBuffer topStarts;
    KVBuffer bottomStarts;
    for (int32_t c = 1; c <= LightProgram::kChannelCount; ++c) {
        for (const bool onState : {false, true}) {
            if (!failed) {
                (onState ? bottomStarts : topStarts).Append(Byte(counter));
            }
            if (!QueueTrack(*program.Channel(c, onState), settings.maxCurrent[c - 1], counter)) {
                failed = true;
            }
        }
    }
    blocksUsed = counter;
    if (failed) {
        if (proportional_ == Answer::No) {
            CancelProgramming();
        } else {
            FailDueToCodeSpace(counter);
        }
        return false;
    }
    topStarts.Append(Byte(counter));
    QueueRequest(kKindTopStarts, topStarts);
    QueueRequest(kKindBottomStarts, bottomStarts);
    return true;
}

bool KVLightProgrammer::QueueTrack(const LightTrack& track, int32_t maxCurrent, int32_t& counter) {
    const int32_t count = track.GetTrackCount();
    if (count == 0) {
        // An empty track still plays: one second dark.
        if (counter < kBlockLimit) {
            KVBuffer block;
            block.Append(Byte(counter));
            block.Append(kEmptyTrackTime);
            block.Append(0);
            QueueRequest(kKindBlocks, block);
        }
        ++counter;
        return counter <= kBlockLimit;
    }
    KVBuffer batch;
    for (int32_t i = 1; i <= count; ++i) {
        const LightSegment& segment = track.GetTrack(i);
        if (counter >= kBlockLimit) {
            ++counter; // only counted: the run fails for lack of code space
            continue;
        }
        float brightness = static_cast<float>(segment.brightness());
        const QString& code = segment.functionCode();
        if (!code.isEmpty()) {
            KVDebug::Assert(code == QLatin1String("P") || code == QLatin1String("PT"),
                            QStringLiteral("Unknown function code \"%1\".").arg(code));
            if (proportional_ == Answer::NotAsked) {
                proportional_ =
                    Ask(QStringLiteral("Unsupported Block"),
                        QStringLiteral(
                            "Only newer KVLight controllers support proportional blocks.\r\n\r\n"
                            "Program anyway? Proportional blocks will be set to average brightness."))
                        ? Answer::Yes
                        : Answer::No;
            }
            if (proportional_ == Answer::No) {
                return false;
            }
            const float sum = brightness + static_cast<float>(segment.brightness2());
            brightness = sum / 2.0f;
        }
        batch.Append(Byte(counter));
        batch.Append(TimeByte(segment.time()));
        batch.Append(SegmentLevel(maxCurrent, brightness));
        ++counter;
        if (batch.Length() >= kBatchBytes || i == count) {
            QueueRequest(kKindBlocks, batch);
            batch.Clear();
        }
    }
    return counter <= kBlockLimit;
}

void KVLightProgrammer::QueueRequest(uint8_t kind, const KVBuffer& data) {
    LightRequest request;
    request.Data = data.Clone();
    request.Kind = kind;
    int32_t check = kind;
    for (int32_t i = 1; i <= data.Length(); ++i) {
        check += data.Data(i);
    }
    request.Check = Byte(check);
    queue_.push_back(std::move(request));
}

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
    sentAt_ = link_.Now();
}

void KVLightProgrammer::Update() {
    Guarded([&] {
        if (queue_.empty() || std::abs(link_.MillisecondsSince(sentAt_)) <= kReplyTimeoutMs) {
            return;
        }
        emit DebugPrint(QStringLiteral("ERROR! No response!") + kCrLf);
        RetryRequest(kSilenceWeight);
    });
}

void KVLightProgrammer::ProcessPacket(const KVPacket& packet) {
    Guarded([&] {
        if (EepWriter) {
            EepWriter->ProcessPacket(packet);
        }
        if (packet.Channel() != kReplyChannel || queue_.empty()) {
            return;
        }
        const KVBuffer& reply = packet.buffer();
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
            queue_.pop_front();
            emit ProgressChanged();
            SendNextRequest();
        }
    });
}

void KVLightProgrammer::RetryRequest(int32_t weight) {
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

void KVLightProgrammer::ProgramType12(const LightProgram& program, const Settings& settings) {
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

    KVBuffer image;
    int32_t blocksUsed = 0;
    if (!BuildImage(program, settings, image, blocksUsed)) {
        return;
    }
    emit ProgrammingStarted(blocksUsed, kBlockLimit);
    readTotal_ = writeTotal_ = kImageLength;
    const bool written = EepWriter->WriteEEPROM(0, image);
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
        EepWriter->Disconnect(true);
        throw;
    }
    EepWriter->Disconnect(true);
}

bool KVLightProgrammer::BuildImage(const LightProgram& program, const Settings& settings, KVBuffer& image,
                                   int32_t& blocksUsed) {
    const SettingRows rows = RowsOf(settings);

    KVBuffer area;
    KVBuffer topTable;
    KVBuffer bottomTable;
    int32_t counter = 0;
    bool failed = false;
    for (int32_t c = 1; c <= LightProgram::kChannelCount; ++c) {
        for (const bool onState : {false, true}) {
            if (!failed) {
                (onState ? bottomTable : topTable).Append(Byte(2 * counter));
            }
            EncodeTrack(*program.Channel(c, onState), settings.maxCurrent[c - 1], area, counter);
            failed = failed || counter > kBlockLimit;
        }
    }
    blocksUsed = counter;
    if (failed) {
        FailDueToCodeSpace(counter);
        return false;
    }
    topTable.Append(Byte(2 * counter));
    KVDebug::Assert(area.Length() < kSegmentAreaLength);
    area.SetLength(kSegmentAreaLength, 0x00);

    const auto append = [&image](const KVBuffer& piece, int32_t lengthAfter) {
        image.AppendBuffer(piece);
        KVDebug::Assert(image.Length() == lengthAfter);
    };
    image.Clear();
    append(rows.trip, 6);
    append(topTable, 13);
    append(bottomTable, 19);
    append(rows.hysteresis, 25);
    append(area, 239);
    append(rows.noSignal, 245);
    append(rows.turnOff, 251);
    for (const int32_t value : {settings.xmitMin, settings.xmitMax}) {
        image.Append(Byte(value % 256));
        image.Append(Byte(value / 256));
    }
    KVDebug::Assert(image.Length() == kImageLength);
    return true;
}

void KVLightProgrammer::EncodeTrack(const LightTrack& track, int32_t maxCurrent, KVBuffer& area,
                                    int32_t& counter) {
    const int32_t count = track.GetTrackCount();
    if (count == 0) {
        area.Append(kEmptyTrackTime);
        area.Append(0);
        ++counter;
        return;
    }
    for (int32_t i = 1; i <= count; ++i) {
        const LightSegment& segment = track.GetTrack(i);
        const uint8_t time = TimeByte(segment.time());
        const auto level = [maxCurrent](int32_t brightness) {
            return Byte(KVMath::Min(int32_t{SegmentLevel(maxCurrent, static_cast<float>(brightness))},
                                    kLevelCeiling));
        };
        const QString& code = segment.functionCode();
        area.Append(time);
        if (code.isEmpty()) {
            area.Append(level(segment.brightness()));
            counter += 1;
        } else {
            KVDebug::Assert(code == QLatin1String("P") || code == QLatin1String("PT"),
                            QStringLiteral("Unknown function code \"%1\".").arg(code));
            // Levels stay at or below 250, so the markers cannot be taken for one.
            area.Append(code == QLatin1String("P") ? kProportionalMarker : kProportionalTopMarker);
            area.Append(level(segment.brightness()));
            area.Append(level(segment.brightness2()));
            counter += 2;
        }
    }
}

// --- progress and ends ----------------------------------------------------------

int32_t KVLightProgrammer::RequestProgress(int32_t remaining, int32_t total) {
    if (total < 1) {
        return 100;
    }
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

} // namespace kvapp
