/*
 * Rebuilds a light program, track by track, from what a controller holds: either the handler's
 * memory or a raw EEPROM image. Both ways copy the per-channel settings, have TrackBounds check
 * and order the track starts, and then cut the block area at those bounds. Data that does not fit
 * together gives nullopt, never a partial program.
 */
#include "testkit/sim/handlers/LightMemoryDecoder.h"

#include <algorithm>

namespace testkit {
namespace {

constexpr size_t kChannels = 6;
constexpr uint8_t kProportional = 251;
constexpr uint8_t kProportionalTop = 252;

// The size must match exactly, since the copy writes into a fixed array of 6. A list the
// controller never received is empty and fails here.
bool CopySettings(const std::vector<uint8_t>& from, std::array<uint8_t, 6>& to) {
    if (from.size() != kChannels)
        return false;
    std::copy(from.begin(), from.end(), to.begin());
    return true;
}

// Starts of tracks 1..12 in memory order, then the end of the last one.
std::optional<std::vector<size_t>>
TrackBounds(const std::vector<uint8_t>& top, const std::vector<uint8_t>& bottom, size_t scale, size_t limit) {
    if (top.size() != kChannels + 1 || bottom.size() != kChannels)
        return std::nullopt;
    std::vector<size_t> bounds;
    // Each channel's top track is followed by its bottom track, so track t runs from bounds[t] to
    // bounds[t + 1]; the seventh top value closes the last one.
    for (size_t c = 0; c < kChannels; ++c) {
        bounds.push_back(top[c] / scale);
        bounds.push_back(bottom[c] / scale);
    }
    bounds.push_back(top[kChannels] / scale);
    // Equal neighbours pass and mean an empty track. As the list is sorted, checking the last
    // bound against the limit covers them all.
    if (!std::is_sorted(bounds.begin(), bounds.end()) || bounds.back() > limit)
        return std::nullopt;
    return bounds;
}

} // namespace

std::optional<DecodedLightProgram> LightMemoryDecoder::Decode(const LightControllerMemory& memory) {
    DecodedLightProgram program;
    if (!CopySettings(memory.trip, program.trip) || !CopySettings(memory.hysteresis, program.hysteresis) ||
        !CopySettings(memory.noSignal, program.noSignal) || !CopySettings(memory.turnOff, program.turnOff))
        return std::nullopt;
    // Bounds are block numbers here, but byte offsets into the area in DecodeImage.
    const auto bounds = TrackBounds(memory.topStarts, memory.bottomStarts, 1, LightControllerMemory::kBlocks);
    if (!bounds)
        return std::nullopt;
    for (size_t t = 0; t < program.tracks.size(); ++t)
        for (size_t b = (*bounds)[t]; b < (*bounds)[t + 1]; ++b)
            program.tracks[t].push_back({memory.blocks[b].time, memory.blocks[b].level, 0, ""});
    program.blocks = static_cast<int>(bounds->back());
    return program;
}

std::optional<DecodedLightProgram> LightMemoryDecoder::DecodeImage(const std::vector<uint8_t>& eeprom) {
    // The highest byte read below is 254, so this one check covers every fixed offset.
    if (eeprom.size() < 255)
        return std::nullopt;
    const auto piece = [&eeprom](size_t at, size_t length) {
        return std::vector<uint8_t>(eeprom.begin() + at, eeprom.begin() + at + length);
    };
    DecodedLightProgram program;
    // The results can be ignored, as each piece is cut to exactly 6 bytes.
    CopySettings(piece(0, 6), program.trip);
    CopySettings(piece(19, 6), program.hysteresis);
    CopySettings(piece(239, 6), program.noSignal);
    CopySettings(piece(245, 6), program.turnOff);
    // Low byte first: 16 and 2 give 16 + 512 = 528.
    program.xmitMin = eeprom[251] + 256 * eeprom[252];
    program.xmitMax = eeprom[253] + 256 * eeprom[254];
    const std::vector<uint8_t> area = piece(25, 214);
    const auto bounds = TrackBounds(piece(6, 7), piece(13, 6), 1, area.size());
    if (!bounds)
        return std::nullopt;
    for (size_t t = 0; t < program.tracks.size(); ++t) {
        size_t at = (*bounds)[t];
        while (at < (*bounds)[t + 1]) {
            if (at + 1 >= area.size())
                return std::nullopt;
            DecodedSegment segment{area[at], area[at + 1], 0, ""};
            // These two values in the level place mark a longer segment whose two levels follow:
            // 10, 251, 20, 80 is time 10, function "P", levels 20 and 80. It takes 4 bytes and
            // counts as 2 blocks.
            if (segment.level == kProportional || segment.level == kProportionalTop) {
                if (at + 3 >= area.size())
                    return std::nullopt;
                segment.function = segment.level == kProportional ? "P" : "PT";
                segment.level = area[at + 2];
                segment.level2 = area[at + 3];
                at += 4;
                program.blocks += 2;
            } else {
                at += 2;
                program.blocks += 1;
            }
            program.tracks[t].push_back(segment);
        }
        // Segments must end exactly on the bound: a track from 0 to 5 read in pairs stops at 6,
        // having taken a byte of the next track, and is rejected.
        if (at != (*bounds)[t + 1])
            return std::nullopt;
    }
    return program;
}

} // namespace testkit
