// The light controller's behaviour model: which track a channel plays for the
// stick, hysteresis and loss of signal, the play time over the playing track
// and the brightness under it, in virtual time.

#include "app/light/simulator/KVLightSimulator.h"
#include "app/light/LightProgram.h"
#include "testkit/clock/ManualClock.h"
#include "testkit/link/FakeLinkApi.h"
#include "testkit/random/ScriptedRandom.h"

#include <gtest/gtest.h>

#include <vector>

using app::KVLightSimulator;
using app::LightProgram;

namespace {

// Moves the stick, the settings and a hand-driven clock of a KVLightSimulator and checks which
// track each channel plays, at what time and how bright. The constructor connects the two
// recorders, fills channel 1's tracks, hands the program to the simulator and then empties the
// recorders, so a test sees just the events it causes itself. No real time passes: play time moves
// when a test sets it, or when it advances the clock and calls Update.
class LightSimulatorTest : public testing::Test {
protected:
    LightSimulatorTest() {
        QObject::connect(&sim, &KVLightSimulator::BrightnessChanged,
                         [this](int32_t c) { brightnessEvents.push_back(c); });
        QObject::connect(&sim, &KVLightSimulator::SelectedTrackChanged,
                         [this](int32_t c) { trackEvents.push_back(c); });
        // Channel 1: a top track of 0.5 s at 20 then 0.5 s at 80, a bottom track at 40.
        program.Track(1).AddTrack(0.5, 20);
        program.Track(1).AddTrack(0.5, 80);
        program.Track(2).AddTrack(1.0, 40);
        // Comes after the tracks are filled, so channel 1 starts with its segments in place.
        sim.Initialize(&program);
        brightnessEvents.clear();
        trackEvents.clear();
    }

    testkit::ScriptedRandom random;
    // In milliseconds: advancing by 600 plays 0.6 s. As it does not start at 0, a play time taken
    // from the clock's reading instead of its advance would show.
    testkit::ManualClock clock{5000};
    testkit::FakeLinkApi api{&clock};
    LightProgram program{random};
    KVLightSimulator sim{clock, api};
    // Holds the numbers of the channels that changed, in order, not the brightness values.
    std::vector<int32_t> brightnessEvents;
    std::vector<int32_t> trackEvents;
};

TEST_F(LightSimulatorTest, InitializeStartsEveryChannelOnItsTopTrackAtTimeZero) {
    EXPECT_EQ(sim.ChannelCount(), 6);
    EXPECT_EQ(sim.TrackCollection(), &program);
    for (int32_t c = 1; c <= 6; ++c)
        EXPECT_EQ(sim.State(c), KVLightSimulator::TopTrack) << c;
    // The simulator points into the program it was given and plays no copy.
    EXPECT_EQ(sim.SelectedTrack(1), &program.Track(1));
    EXPECT_EQ(sim.brightness(1), 20);
    // The sum of the track's segments, 0.5 + 0.5.
    EXPECT_DOUBLE_EQ(sim.TimeLimit(1), 1.0);
    // A track without segments gives brightness 0.
    EXPECT_EQ(sim.brightness(2), 0);
}

TEST_F(LightSimulatorTest, StickDecidesTheTrackAtTheTripAndTurnOffPoints) {
    // With these two points the stick range splits in three: 50 and up plays the top track, 10 to
    // 49 the bottom track, and below 10 the channel is off. Each point belongs to the range above
    // it.
    sim.SetTripPoint(1, 50);
    sim.SetTurnOffPoint(1, 10);
    struct Case {
        int32_t slider;
        KVLightSimulator::TrackState state;
        int32_t brightness;
    };
    // Hysteresis not simulated: every move re-decides at once.
    for (const Case& c : std::vector<Case>{{50, KVLightSimulator::TopTrack, 20},
                                           {49, KVLightSimulator::BottomTrack, 40},
                                           {10, KVLightSimulator::BottomTrack, 40},
                                           {9, KVLightSimulator::Off, 0},
                                           {0, KVLightSimulator::Off, 0},
                                           {100, KVLightSimulator::TopTrack, 20}}) {
        sim.SetSlider(c.slider);
        EXPECT_EQ(sim.State(1), c.state) << "stick " << c.slider;
        EXPECT_EQ(sim.brightness(1), c.brightness) << "stick " << c.slider;
    }
    sim.SetSlider(5);
    // A channel that is off has no track, so callers must be ready for null.
    EXPECT_EQ(sim.SelectedTrack(1), nullptr);
    EXPECT_EQ(sim.TimeLimit(1), 0.0);
}

TEST_F(LightSimulatorTest, HysteresisHoldsThePlayingTrackUntilTheStickPassesTheBand) {
    sim.SetTripPoint(1, 50);
    sim.SetHysteresis(1, 5);
    sim.SetSimulateHysteresis(true);
    // Puts the channel on its top track first, since under hysteresis the outcome depends on what
    // is playing. The band is 50 - 5 to 50 + 5: the top track holds down to 45 and gives way at
    // 44, the bottom track holds up to 54 and gives way at 55. That is why 50 appears twice below
    // with different results, and why the rows must keep their order.
    sim.SetSlider(60);
    struct Case {
        int32_t slider;
        KVLightSimulator::TrackState state;
    };
    // Down from the top track, then up again from the bottom track.
    for (const Case& c : std::vector<Case>{{50, KVLightSimulator::TopTrack},
                                           {45, KVLightSimulator::TopTrack},
                                           {44, KVLightSimulator::BottomTrack},
                                           {50, KVLightSimulator::BottomTrack},
                                           {54, KVLightSimulator::BottomTrack},
                                           {55, KVLightSimulator::TopTrack}}) {
        sim.SetSlider(c.slider);
        EXPECT_EQ(sim.State(1), c.state) << "stick " << c.slider;
    }
    // Without the hysteresis rule the stick decides at once.
    sim.SetSlider(52);
    // 49 is under the trip point but inside the band, so the top track plays on.
    sim.SetSlider(49);
    EXPECT_EQ(sim.State(1), KVLightSimulator::TopTrack);
    // Switching the rule off decides again without a stick move: 49 < 50 gives the bottom track.
    sim.SetSimulateHysteresis(false);
    EXPECT_EQ(sim.State(1), KVLightSimulator::BottomTrack);
}

TEST_F(LightSimulatorTest, LossOfSignalPlaysTheNoSignalTrackWhateverTheStick) {
    sim.SetTripPoint(1, 50);
    sim.SetTurnOffPoint(1, 20);
    // 1 picks the bottom track and 0 the top one. At stick 90 the channel would otherwise play its
    // top track, so the bottom track can come only from the lost signal.
    sim.SetNoSignalTrack(1, 1);
    sim.SetSlider(90);
    sim.SetSimulateLossOfSignal(true);
    EXPECT_EQ(sim.State(1), KVLightSimulator::BottomTrack);
    EXPECT_EQ(sim.State(2), KVLightSimulator::TopTrack); // no-signal setting 0
    sim.SetSlider(0);                                    // below the turn-off point: still playing
    EXPECT_EQ(sim.State(1), KVLightSimulator::BottomTrack);
    EXPECT_EQ(sim.brightness(1), 40);

    // Off again: the stick decides, with the hysteresis rule of the track playing.
    sim.SetHysteresis(1, 5);
    sim.SetSimulateHysteresis(true);
    // The stick moves while the signal is lost, so the bottom track is still the one playing when
    // the signal returns. Without hysteresis 52 would give the top track.
    sim.SetSlider(52);
    sim.SetSimulateLossOfSignal(false);
    EXPECT_EQ(sim.State(1), KVLightSimulator::BottomTrack); // 52 < 50 + 5
    sim.SetSimulateLossOfSignal(true);
    // Past 50 + 5, so this time the returning signal switches tracks.
    sim.SetSlider(60);
    sim.SetSimulateLossOfSignal(false);
    EXPECT_EQ(sim.State(1), KVLightSimulator::TopTrack);
}

TEST_F(LightSimulatorTest, PlayTimeWalksTheSegmentsAndLoopsOverTheTrack) {
    struct Case {
        double time;
        double stored;
        int32_t brightness;
    };
    for (const Case& c : std::vector<Case>{{0.0, 0.0, 20},
                                           {0.49, 0.49, 20},
                                           {0.5, 0.5, 80}, // a segment's end belongs to the next one
                                           {0.99, 0.99, 80},
                                           {1.0, 0.0, 20}, // wraps
                                           {1.75, 0.75, 80},
                                           {-1.0, 0.0, 20}}) {
        // The time is reduced by the track's length, here 1.0 s: 1.75 is stored as 0.75, and
        // exactly 1.0 as 0. The row with -1.0 ends at 0 too.
        sim.SetTime(1, c.time);
        EXPECT_NEAR(sim.time(1), c.stored, 1e-9) << c.time;
        EXPECT_EQ(sim.brightness(1), c.brightness) << c.time;
    }
}

TEST_F(LightSimulatorTest, UpdateAdvancesByTheClockTimesTheMotionMultiplier) {
    clock.Advance(600);
    sim.Update();
    EXPECT_NEAR(sim.time(1), 0.6, 1e-6);
    EXPECT_EQ(sim.brightness(1), 80);

    // The factor applies to the time since the last Update and leaves the 0.6 s already played
    // alone: 0.6 + 0.4 * 0.25 = 0.7.
    sim.SetMotionMultiplier(0.25);
    clock.Advance(400);
    sim.Update();
    EXPECT_NEAR(sim.time(1), 0.7, 1e-6);

    // Reset measures from now and restarts every channel.
    clock.Advance(10000);
    sim.Reset();
    EXPECT_EQ(sim.time(1), 0.0);
    EXPECT_EQ(sim.brightness(1), 20);
    // The clock has not moved since Reset, so nothing is added. Had Reset kept the old starting
    // point, the 10 s before it would count here as 2.5 s and leave the time at 0.5.
    sim.Update();
    EXPECT_EQ(sim.time(1), 0.0);

    // A state change restarts the play time.
    sim.SetTime(1, 0.7);
    // The stick is still at 0, so this call already moves the channel to the bottom track and
    // restarts it; stick 10 then stays on that track.
    sim.SetTripPoint(1, 50);
    sim.SetSlider(10);
    EXPECT_EQ(sim.time(1), 0.0);
}

TEST_F(LightSimulatorTest, EventsOnlyOnChange) {
    sim.SetTime(1, 0.1); // still 20
    // The same brightness again, and below it settings that already hold these values: an event
    // needs a changed result, not just a call.
    sim.SetBrightness(1, 20);
    sim.SetTripPoint(1, 0); // unchanged value
    sim.SetSlider(0);
    sim.SetSimulateHysteresis(false);
    sim.SetLightColor(1, 0);
    EXPECT_TRUE(brightnessEvents.empty());
    EXPECT_TRUE(trackEvents.empty());

    // Moves into the second segment, 20 to 80, on the same track, so no track event comes with it.
    sim.SetTime(1, 0.6);
    EXPECT_EQ(brightnessEvents, std::vector<int32_t>{1});
    sim.SetTripPoint(1, 50); // stick 0: the bottom track
    EXPECT_EQ(trackEvents, std::vector<int32_t>{1});
    // The new track starts at 40 where 80 was showing, so one setting raised both kinds of event.
    EXPECT_EQ(brightnessEvents, (std::vector<int32_t>{1, 1}));
}

TEST_F(LightSimulatorTest, ColorizationScalesTheLightColourByTheBrightness) {
    sim.SetLightColor(3, 0x0080FF); // red 255, green 128, blue 0
    // Brightness is a percentage: 100 leaves the colour as it is and 0 turns it black.
    sim.SetBrightness(3, 100);
    EXPECT_EQ(sim.Colorization(3).Value(), 0x0080FFu);
    sim.SetBrightness(3, 0);
    EXPECT_EQ(sim.Colorization(3).Value(), 0u);
}

TEST_F(LightSimulatorTest, ChannelsOutsideTheRangeAreIgnored) {
    // Channels run from 1 to 6; 0 and 7 are the nearest numbers outside. Setters do nothing for
    // them and getters answer 0 or null.
    for (int32_t c : {0, 7, -1}) {
        sim.SetTripPoint(c, 40);
        sim.SetTime(c, 1.0);
        sim.SetBrightness(c, 5);
        EXPECT_EQ(sim.TripPoint(c), 0);
        EXPECT_EQ(sim.brightness(c), 0);
        EXPECT_EQ(sim.SelectedTrack(c), nullptr);
    }
    EXPECT_TRUE(brightnessEvents.empty());
}

} // namespace
