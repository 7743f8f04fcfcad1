/*
 * Encodes one program in either of two layouts, drawing on settings copied and put in order by the
 * constructor and on tracks read during encoding. Both encoders walk the channels in order, top
 * track before bottom, with a running block counter that also supplies the start tables. Those
 * tables are complete only after the last track, so data leaves an encoder only once the whole
 * program is known to fit. The setting rows come from one shared step, so both layouts carry the
 * same bytes for them.
 */
#include "app/light/programmer/LightProgramEncoder.h"

#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/values/KVMath.h"
#include "app/light/LightTrack.h"
#include "app/light/programmer/LightProgramBytes.h"

namespace app {

using namespace LightProgramBytes;

namespace {

// Request kinds of type 1.1.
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
// Applies to the image only. Requests may carry levels up to 255, because averaging leaves them no
// markers to confuse with a level.
constexpr int32_t kLevelCeiling = 250;
constexpr uint8_t kProportionalMarker = 251;
constexpr uint8_t kProportionalTopMarker = 252;
constexpr int32_t kSegmentAreaLength = 214;

constexpr int32_t kXMitLow = LightProgram::kXMitRange.low;
constexpr int32_t kXMitHigh = LightProgram::kXMitRange.high;
// The range of the older controller, which takes no other.
constexpr int32_t kStandardXMitMin = LightProgram::kDefaultXMitMin;
constexpr int32_t kStandardXMitMax = LightProgram::kDefaultXMitMax;

// Keeps the low eight bits, so larger values wrap instead of saturating: 261 becomes 5. The
// checksum depends on this.
uint8_t Byte(int32_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}

// The image encoder treats a code other than "P" as "PT", so this check must come before that
// choice.
void AssertFunctionCode(const QString& code) {
    KVDebug::Assert(code == QLatin1String("P") || code == QLatin1String("PT"),
                    QStringLiteral("Unknown function code \"%1\".").arg(code));
}

// Works in place and leaves xmitMin strictly below xmitMax, both inside the permitted range.
void OrderTransmitterRange(int32_t& xmitMin, int32_t& xmitMax) {
    xmitMin = KVMath::Clamp(xmitMin, kXMitLow, kXMitHigh);
    xmitMax = KVMath::Clamp(xmitMax, kXMitLow, kXMitHigh);
    if (xmitMin > xmitMax) {
        KVMath::Swap(xmitMin, xmitMax);
    }
    // Clamping can itself make the two equal, so this test has to follow it: 2500 and 2300 both
    // become 2200. There is no room above the top, so the lower end moves down to 2199; 900 and
    // 900 become 900 and 901.
    if (xmitMin == xmitMax) {
        if (xmitMax == kXMitHigh) {
            xmitMin = kXMitHigh - 1;
        } else {
            xmitMax = xmitMin + 1;
        }
    }
}

} // namespace

struct LightProgramEncoder::RequestRun {
    enum class Answer { NotAsked, Yes, No };

    explicit RequestRun(const AverageQuestion& question) : mayAverage(question) {}

    // Only a reference: the caller's function must live as long as the run, which is local to
    // EncodeRequests.
    const AverageQuestion& mayAverage;
    std::deque<LightRequest> requests;
    // Blocks counted so far, which is also the number of the next block. It keeps rising past the
    // limit.
    int32_t counter = 0;
    // The first answer holds for the rest of the run.
    Answer average = Answer::NotAsked;
};

// Channels are numbered from 1 and the arrays from 0. Later changes to the program's settings do
// not reach this encoder, but later changes to its tracks do.
LightProgramEncoder::LightProgramEncoder(const LightProgram& program) : program_(program) {
    for (int32_t c = 1; c <= LightProgram::kChannelCount; ++c) {
        settings_.tripPoint[c - 1] = program.TripPoint(c);
        settings_.hysteresis[c - 1] = program.Hysteresis(c);
        settings_.maxCurrent[c - 1] = program.MaxCurrent(c);
        settings_.noSignal[c - 1] = program.NoSignal(c);
        settings_.turnOffPoint[c - 1] = program.TurnOffPoint(c);
    }
    settings_.xmitMin = program.XMitMin();
    settings_.xmitMax = program.XMitMax();
    OrderTransmitterRange(settings_.xmitMin, settings_.xmitMax);
}

// Compares the range after ordering, so a program holding the standard limits in reverse also
// passes.
bool LightProgramEncoder::StandardRange() const {
    return settings_.xmitMin == kStandardXMitMin && settings_.xmitMax == kStandardXMitMax;
}

// Hysteresis is limited against the trip point of the same channel. With hysteresis 10 and trip
// point 95 the bytes are 25 and 242; their sum exceeds 255, so the hysteresis byte drops to 13.
LightProgramEncoder::SettingRows LightProgramEncoder::Rows() const {
    SettingRows rows;
    for (int32_t i = 0; i < LightProgram::kChannelCount; ++i) {
        rows.trip.Append(PercentageByte(settings_.tripPoint[i]));
        rows.hysteresis.Append(HysteresisByte(settings_.hysteresis[i], settings_.tripPoint[i]));
        rows.noSignal.Append(settings_.noSignal[i] == 0 ? 1 : 0);
        rows.turnOff.Append(PercentageByte(settings_.turnOffPoint[i]));
    }
    return rows;
}

void LightProgramEncoder::AppendRequest(std::deque<LightRequest>& requests, uint8_t kind,
                                        const KVBuffer& data) {
    LightRequest request;
    request.Data = data.Clone();
    request.Kind = kind;
    // The sum starts from the kind, and KVBuffer positions count from 1. The opening marker gives
    // 6 + 255 = 261, stored as 5; the closing one gives 6 + 64 = 70.
    int32_t check = kind;
    for (int32_t i = 1; i <= data.Length(); ++i) {
        check += data.Data(i);
    }
    request.Check = Byte(check);
    requests.push_back(std::move(request));
}

// --- type 1.1 ----------------------------------------------------------------

LightProgramEncoder::Requests LightProgramEncoder::EncodeRequests(const AverageQuestion& mayAverage) const {
    RequestRun run(mayAverage);
    KVBuffer data;
    data.Append(kStartMarker);
    AppendRequest(run.requests, kKindMarker, data);

    // Stops only the start tables. The tracks are still visited, so that the counter goes on.
    bool failed = false;
    KVBuffer topStarts;
    KVBuffer bottomStarts;
    for (int32_t c = 1; c <= LightProgram::kChannelCount; ++c) {
        for (const bool onState : {false, true}) {
            if (!failed) {
                (onState ? bottomStarts : topStarts).Append(Byte(run.counter));
            }
            if (!AppendTrackRequests(*program_.Channel(c, onState), settings_.maxCurrent[c - 1], run)) {
                failed = true;
            }
        }
    }
    Requests result;
    // When averaging was declined this count may fall short, because each track then stops at its
    // first proportional segment within the limit.
    result.blocksUsed = run.counter;
    if (failed) {
        // A declined average takes precedence, even if the program is also too long.
        result.outcome = run.average == RequestRun::Answer::No ? Outcome::Declined : Outcome::TooManyBlocks;
        return result;
    }
    // The top table gets one entry more than there are channels: the number just past the last
    // block, which marks where the last bottom track ends.
    topStarts.Append(Byte(run.counter));
    AppendRequest(run.requests, kKindTopStarts, topStarts);
    AppendRequest(run.requests, kKindBottomStarts, bottomStarts);

    const SettingRows rows = Rows();
    AppendRequest(run.requests, kKindNoSignal, rows.noSignal);
    AppendRequest(run.requests, kKindHysteresis, rows.hysteresis);
    AppendRequest(run.requests, kKindTurnOff, rows.turnOff);
    AppendRequest(run.requests, kKindTrip, rows.trip);
    data.Clear();
    data.Append(kEndMarker);
    AppendRequest(run.requests, kKindMarker, data);
    result.requests = std::move(run.requests);
    return result;
}

// Sends a track as requests of up to 18 blocks, each block being number, time and level. The
// counter carries over from the previous track, so block numbers run on through the whole program.
bool LightProgramEncoder::AppendTrackRequests(const LightTrack& track, int32_t maxCurrent, RequestRun& run) {
    const int32_t count = track.GetTrackCount();
    if (count == 0) {
        // An empty track still plays: one second dark.
        if (run.counter < kBlockLimit) {
            KVBuffer block;
            block.Append(Byte(run.counter));
            block.Append(kEmptyTrackTime);
            block.Append(0);
            AppendRequest(run.requests, kKindBlocks, block);
        }
        // Counted even when no room was left to store it, which takes the counter past the limit
        // and makes the result false.
        ++run.counter;
        return run.counter <= kBlockLimit;
    }
    // Local to the track, so a request never mixes blocks of two tracks. A track of 20 segments
    // goes out as 54 bytes and then 6.
    KVBuffer batch;
    for (int32_t i = 1; i <= count; ++i) {
        const LightSegment& segment = track.GetTrack(i);
        // Tested before the function code, so a segment beyond the limit never raises the
        // averaging question. Blocks still waiting in the batch are not flushed here, which costs
        // nothing: the run fails and its requests are dropped.
        if (run.counter >= kBlockLimit) {
            ++run.counter; // only counted: the run fails for lack of code space
            continue;
        }
        float brightness = static_cast<float>(segment.brightness());
        const QString& code = segment.functionCode();
        if (!code.isEmpty()) {
            AssertFunctionCode(code);
            if (run.average == RequestRun::Answer::NotAsked) {
                run.average = run.mayAverage() ? RequestRun::Answer::Yes : RequestRun::Answer::No;
            }
            if (run.average == RequestRun::Answer::No) {
                return false;
            }
            // Floating point keeps the half: 50 and 75 average to 62.5, which at a maximum current
            // of 200 gives level 125, where 62 would give 124.
            const float sum = brightness + static_cast<float>(segment.brightness2());
            brightness = sum / 2.0f;
        }
        batch.Append(Byte(run.counter));
        batch.Append(TimeByte(segment.time()));
        batch.Append(SegmentLevel(maxCurrent, brightness));
        ++run.counter;
        // One test covers a full batch and the last segment, so a track of exactly 18 segments
        // produces one request and no empty one after it.
        if (batch.Length() >= kBatchBytes || i == count) {
            AppendRequest(run.requests, kKindBlocks, batch);
            batch.Clear();
        }
    }
    return run.counter <= kBlockLimit;
}

// --- type 1.2 ----------------------------------------------------------------

LightProgramEncoder::Image LightProgramEncoder::EncodeImage() const {
    // Collected separately because the image places the tables before the area, yet their entries
    // are known only as the area grows.
    KVBuffer area;
    KVBuffer topTable;
    KVBuffer bottomTable;
    int32_t counter = 0;
    bool failed = false;
    for (int32_t c = 1; c <= LightProgram::kChannelCount; ++c) {
        for (const bool onState : {false, true}) {
            // Entries are byte offsets into the segment area, at two bytes a block: a track that
            // follows 5 blocks starts at 10.
            if (!failed) {
                (onState ? bottomTable : topTable).Append(Byte(2 * counter));
            }
            AppendTrackBlocks(*program_.Channel(c, onState), settings_.maxCurrent[c - 1], area, counter);
            failed = failed || counter > kBlockLimit;
        }
    }
    Image result;
    result.blocksUsed = counter;
    if (failed) {
        result.outcome = Outcome::TooManyBlocks;
        return result;
    }
    topTable.Append(Byte(2 * counter));
    // Content always comes in pairs of bytes, so the strict comparison leaves at least two bytes
    // of zero padding at the end.
    KVDebug::Assert(area.Length() < kSegmentAreaLength);
    area.SetLength(kSegmentAreaLength, 0x00);

    const SettingRows rows = Rows();
    KVBuffer& image = result.bytes;
    // The second argument is the total length once the piece is in, which ties a piece of the
    // wrong size to its own place. The seven top entries, for example, take the image from 6 to
    // 13.
    const auto append = [&image](const KVBuffer& piece, int32_t lengthAfter) {
        image.AppendBuffer(piece);
        KVDebug::Assert(image.Length() == lengthAfter);
    };
    append(rows.trip, 6);
    append(topTable, 13);
    append(bottomTable, 19);
    append(rows.hysteresis, 25);
    append(area, 239);
    append(rows.noSignal, 245);
    append(rows.turnOff, 251);
    // Low byte first: 2200 is stored as 152, 8 and 800 as 32, 3. These four bytes bring the image
    // from 251 to 255.
    for (const int32_t value : {settings_.xmitMin, settings_.xmitMax}) {
        image.Append(Byte(value % 256));
        image.Append(Byte(value / 256));
    }
    KVDebug::Assert(image.Length() == kImageLength);
    return result;
}

// Keeps the area at exactly two bytes per counted block, which the start offsets rely on. It does
// not check the limit; the caller does so after each track and discards the area on failure.
void LightProgramEncoder::AppendTrackBlocks(const LightTrack& track, int32_t maxCurrent, KVBuffer& area,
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
        // Caps after the conversion to a byte: a maximum current of 255 at 100 percent gives 255
        // and is stored as 250.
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
            AssertFunctionCode(code);
            // Levels stay at or below 250, so the markers cannot be taken for one.
            area.Append(code == QLatin1String("P") ? kProportionalMarker : kProportionalTopMarker);
            area.Append(level(segment.brightness()));
            area.Append(level(segment.brightness2()));
            // Time, marker and two levels make four bytes, hence two blocks.
            counter += 2;
        }
    }
}

} // namespace app
