// The light program's encoding on its own, over generated programs: each is
// encoded for both controller types, stored the way the simulated controller
// stores it, decoded by the test kit and compared with what the program says.

#include "testkit/lightprogram/LightProgramFixture.h"

#include "app/light/programmer/LightProgramEncoder.h"
#include "testkit/random/SeededRandom.h"
#include "testkit/sim/handlers/LightControllerHandler.h"
#include "testkit/sim/handlers/LightMemoryDecoder.h"

#include <gtest/gtest.h>

#include <set>

using namespace app;
using namespace testkit;
using testkit::Expected;
using testkit::ProgramBuilder;
using Outcome = LightProgramEncoder::Outcome;

namespace {

constexpr int kLimit = LightProgramEncoder::kBlockLimit;

std::vector<uint8_t> BytesOf(const KVBuffer& buffer) {
    std::vector<uint8_t> bytes;
    for (int32_t i = 1; i <= buffer.Length(); ++i)
        bytes.push_back(buffer.Data(i));
    return bytes;
}

// A program with random settings, an ordered transmitter range and segments
// added at random places until it needs `target` blocks on type 1.2 (one
// more when the last segment is proportional). Tracks that draw nothing stay
// empty.
void Generate(SeededRandom& random, ProgramBuilder& b, int target, bool proportional) {
    for (int c = 1; c <= 6; ++c) {
        b.Set(c, "Max Current", random.Between(10, 250));
        b.Set(c, "Trip Point", random.Between(0, 100));
        b.Set(c, "Hysteresis", random.Between(0, 100));
        b.Set(c, "Turn Off Point", random.Between(0, 100));
        b.program.SetData(c, QStringLiteral("No Signal"),
                          random.OneIn(2) ? QStringLiteral("Top") : QStringLiteral("Bottom"));
    }
    const int low = random.Between(800, 2199);
    b.SetXMit(low, random.Between(low + 1, 2200));
    // Only a few tracks take segments, so some stay empty.
    std::vector<int> used;
    for (int t = 1; t <= 12; ++t)
        if (!random.OneIn(3))
            used.push_back(t);
    if (used.empty())
        return;
    while (b.program.BlockCount() < target) {
        LightTrack& track = b.Track(used[random.Below(static_cast<uint32_t>(used.size()))]);
        const char* code = proportional && random.OneIn(3) ? (random.OneIn(2) ? "P" : "PT") : "";
        track.InsertTrack(random.Between(1, track.GetTrackCount() + 1), random.Between(1, 250) / 100.0,
                          random.Between(0, 100), QString::fromLatin1(code), random.Between(0, 100));
    }
}

// The type 1.1 block at which the first proportional segment would be sent, or -1.
int FirstProportionalBlock(const LightProgram& p) {
    int block = 0;
    for (int t = 1; t <= 12; ++t) {
        const LightTrack& track = p.Track(t);
        for (int i = 1; i <= track.GetTrackCount(); ++i, ++block)
            if (!track.GetTrack(i).functionCode().isEmpty())
                return block;
        block += track.GetTrackCount() == 0 ? 1 : 0;
    }
    return -1;
}

// What the cases reached, so that the generator cannot drift away from the edges.
struct Coverage {
    std::set<int> blocks11;
    std::set<int> blocks12;
    int proportional = 0;
    int emptyTracks = 0;
    int questions = 0;
};

void CheckRequests(const LightProgramEncoder& encoder, const LightProgram& p, Coverage& seen) {
    const DecodedLightProgram expected = Expected(p, false);
    seen.blocks11.insert(expected.blocks);
    const int first = FirstProportionalBlock(p);
    const bool asks = first >= 0 && first < kLimit;

    int questions = 0;
    const LightProgramEncoder::Requests encoded = encoder.EncodeRequests([&questions] {
        ++questions;
        return true;
    });
    EXPECT_EQ(questions, asks ? 1 : 0) << "one question, and only for a segment that would be sent";
    seen.questions += questions;
    EXPECT_EQ(encoded.blocksUsed, expected.blocks);
    if (expected.blocks > kLimit) {
        EXPECT_EQ(encoded.outcome, Outcome::TooManyBlocks);
        EXPECT_TRUE(encoded.requests.empty());
        return;
    }
    ASSERT_EQ(encoded.outcome, Outcome::Encoded);

    LightControllerHandler controller;
    for (const LightRequest& request : encoded.requests) {
        if (request.Kind == 5) {
            EXPECT_EQ(request.Data.Length() % 3, 0);
            EXPECT_LE(request.Data.Length(), 54) << "at most 18 blocks a request";
        }
        KVBuffer payload;
        payload.Append(request.Kind);
        payload.AppendBuffer(request.Data);
        const SimPacket packet{LightControllerHandler::kRequestChannel, BytesOf(payload)};
        std::vector<SimPacket> replies;
        ASSERT_TRUE(controller.OnPacket(packet, replies));
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].payload, (std::vector<uint8_t>{request.Kind, 1, request.Check}))
            << "the check the controller computes";
    }
    EXPECT_EQ(controller.Memory().markers, (std::vector<uint8_t>{0xFF, 0x40}));
    EXPECT_EQ(encoded.requests.front().Kind, 6);
    EXPECT_EQ(encoded.requests.back().Kind, 6);
    const auto decoded = LightMemoryDecoder::Decode(controller.Memory());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, expected);

    if (asks) {
        const LightProgramEncoder::Requests declined = encoder.EncodeRequests([] { return false; });
        EXPECT_EQ(declined.outcome, Outcome::Declined);
        EXPECT_TRUE(declined.requests.empty());
    }
}

void CheckImage(const LightProgramEncoder& encoder, const LightProgram& p, Coverage& seen) {
    const DecodedLightProgram expected = Expected(p, true);
    seen.blocks12.insert(expected.blocks);
    const LightProgramEncoder::Image image = encoder.EncodeImage();
    EXPECT_EQ(image.blocksUsed, expected.blocks);
    if (expected.blocks > kLimit) {
        EXPECT_EQ(image.outcome, Outcome::TooManyBlocks);
        EXPECT_EQ(image.bytes.Length(), 0);
        return;
    }
    ASSERT_EQ(image.outcome, Outcome::Encoded);
    const std::vector<uint8_t> bytes = BytesOf(image.bytes);
    ASSERT_EQ(bytes.size(), 255u);
    const auto decoded = LightMemoryDecoder::DecodeImage(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, expected);
    // Every block takes two bytes of the segment area; the rest is zeros.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 25 + 2 * expected.blocks, bytes.begin() + 239),
              std::vector<uint8_t>(214 - 2 * expected.blocks, 0));
}

TEST(LightProgramEncoder, GeneratedProgramsDecodeToWhatTheySay) {
    Coverage seen;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        SeededRandom random(seed);
        // A quarter crowd the block limit; a third have no proportional
        // segment, so that both types meet the limit alike.
        const int target =
            random.OneIn(4) ? random.Between(kLimit - 2, kLimit + 2) : random.Between(12, kLimit);
        const bool proportional = !random.OneIn(3);
        ProgramBuilder b;
        Generate(random, b, target, proportional);
        for (int t = 1; t <= 12; ++t) {
            seen.emptyTracks += b.Track(t).GetTrackCount() == 0 ? 1 : 0;
            for (int i = 1; i <= b.Track(t).GetTrackCount(); ++i)
                seen.proportional += b.Track(t).GetTrack(i).functionCode().isEmpty() ? 0 : 1;
        }

        const LightProgramEncoder encoder(b.program);
        CheckRequests(encoder, b.program, seen);
        CheckImage(encoder, b.program, seen);
        if (HasFailure())
            break; // one seed's report is enough to go on
    }
    for (const int edge : {kLimit, kLimit + 1}) {
        EXPECT_TRUE(seen.blocks11.contains(edge)) << edge;
        EXPECT_TRUE(seen.blocks12.contains(edge)) << edge;
    }
    EXPECT_GT(seen.proportional, 0);
    EXPECT_GT(seen.emptyTracks, 0);
    EXPECT_GT(seen.questions, 0);
}

// Type 1.1 plays only the standard range; it is judged after ordering, so a
// reversed standard range asks nothing.
TEST(LightProgramEncoder, StandardRangeIsJudgedOrdered) {
    const struct {
        int low, high;
        bool standard;
    } cases[] = {{1200, 1800, true}, {1800, 1200, true}, {1200, 1801, false}, {2200, 2200, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << "/" << c.high);
        ProgramBuilder b;
        b.SetXMit(c.low, c.high);
        EXPECT_EQ(LightProgramEncoder(b.program).StandardRange(), c.standard);
    }
}

} // namespace
