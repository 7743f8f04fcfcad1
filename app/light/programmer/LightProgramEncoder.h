#pragma once
// Turns a light program into what a KVLight controller stores: the requests
// of a type 1.1 run (blocks, track tables and setting rows between an opening
// and a closing marker) and the 255-byte EEPROM image of type 1.2. It neither
// talks to the link nor asks the user: the one question the older controller
// raises (may a proportional segment play at average brightness?) is put to
// the caller, who owns the dialogue.
//
// Blocks are counted in the controller's memory order, channel by channel,
// top track first. Every track is encoded even past the block limit, so the
// count that a refusal reports is the program's whole need.

#include "app/core/base/bytes/KVBuffer.h"
#include "app/light/LightProgram.h"
#include "app/light/programmer/LightRequest.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>

namespace app {

class LightTrack;

class LightProgramEncoder {
public:
    // Blocks either controller holds.
    static constexpr int32_t kBlockLimit = LightProgram::kBlockLimit;
    static constexpr int32_t kImageLength = 255;

    enum class Outcome {
        Encoded,
        // More than kBlockLimit blocks; nothing to send.
        TooManyBlocks,
        // The caller would not have a proportional segment averaged.
        Declined,
    };

    struct Requests {
        Outcome outcome = Outcome::Encoded;
        int32_t blocksUsed = 0;
        // In sending order; empty unless encoded.
        std::deque<LightRequest> requests;
    };

    struct Image {
        Outcome outcome = Outcome::Encoded;
        int32_t blocksUsed = 0;
        // kImageLength bytes; empty unless encoded.
        KVBuffer bytes;
    };

    // Asked at most once a run, at the first proportional segment the older
    // controller would store: true sends it at average brightness.
    using AverageQuestion = std::function<bool()>;

    // Takes the program's settings now, the transmitter range clamped to
    // 800..2200, swapped when reversed and spread by one when equal; reads the
    // tracks when encoding, so program must outlive the encoder.
    explicit LightProgramEncoder(const LightProgram& program);

    // The ordered transmitter range is the one type 1.1 plays; it takes no other.
    bool StandardRange() const;

    Requests EncodeRequests(const AverageQuestion& mayAverage) const;
    Image EncodeImage() const;

private:
    struct Settings {
        std::array<int32_t, LightProgram::kChannelCount> tripPoint{};
        std::array<int32_t, LightProgram::kChannelCount> hysteresis{};
        std::array<int32_t, LightProgram::kChannelCount> maxCurrent{};
        std::array<int32_t, LightProgram::kChannelCount> noSignal{};
        std::array<int32_t, LightProgram::kChannelCount> turnOffPoint{};
        int32_t xmitMin = 0;
        int32_t xmitMax = 0;
    };
    // The six-byte per-channel setting rows both controller types take.
    struct SettingRows {
        KVBuffer trip;
        KVBuffer hysteresis;
        // The controller's flag is the other way round: 1 plays the top track.
        KVBuffer noSignal;
        KVBuffer turnOff;
    };
    // The state of one type 1.1 encoding.
    struct RequestRun;

    SettingRows Rows() const;
    // Type 1.1: false when the track pushed the counter past the limit or
    // holds a proportional segment the caller would not have averaged.
    static bool AppendTrackRequests(const LightTrack& track, int32_t maxCurrent, RequestRun& run);
    // Type 1.2: the track's blocks appended to the segment area.
    static void AppendTrackBlocks(const LightTrack& track, int32_t maxCurrent, KVBuffer& area,
                                  int32_t& counter);
    static void AppendRequest(std::deque<LightRequest>& requests, uint8_t kind, const KVBuffer& data);

    const LightProgram& program_;
    Settings settings_;
};

} // namespace app
