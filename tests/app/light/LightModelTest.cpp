// The light program model: segment limits and brightness rules, tracks that
// own their segments, the channel settings by name and the block budget.

#include "testkit/random/ScriptedRandom.h"

#include "app/light/ISimulatorSettings.h"
#include "app/light/LightProgram.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <vector>

using app::LightProgram;
using app::LightSegment;
using app::LightTrack;

// Checks the light program model from the bottom up: the rules for one segment, then tracks that
// hold segments and announce their changes, then the program that joins twelve tracks with
// settings read and written as text. Most rule tests run a table of cases, and the program tables
// build a new program for each row so that no row sees another's writes. A scripted random source
// stands in for chance and records the bound of each draw, while recorders connected to the
// signals show which notices came and in what order.
TEST(LightSegmentRules, ClampBrightness) {
    struct Case {
        int32_t value;
        bool binary;
        int32_t expected;
    };
    // Plain values are limited to 0 to 100. Binary ones go to either end with the split at 50, so
    // 49 gives 0 and 50 gives 100.
    for (const Case& c : std::vector<Case>{{150, false, 100},
                                           {-5, false, 0},
                                           {73, false, 73},
                                           {49, true, 0},
                                           {50, true, 100},
                                           {-5, true, 0}})
        EXPECT_EQ(LightSegment::ClampBrightness(c.value, c.binary), c.expected)
            << c.value << " binary " << c.binary;
}

TEST(LightSegmentRules, QuantizeTimeHoldsTheGridAndRange) {
    struct Case {
        double value;
        double expected;
    };
    // Times are cut down to steps of 0.01, not rounded: 0.999 gives 0.99. A tiny tolerance absorbs
    // floating-point error, so 0.0299999 counts as 0.03 while 0.02999 is still 0.02. The result
    // stays within 0.01 and 2.5, and not-a-number falls to the lower end.
    for (const Case& c : std::vector<Case>{{0.019, 0.01},
                                           {0.02999, 0.02},
                                           {0.0299999, 0.03},
                                           {0.125, 0.12},
                                           {0, 0.01},
                                           {-1, 0.01},
                                           {3, 2.5},
                                           {2.5, 2.5},
                                           {1.234, 1.23},
                                           {0.999, 0.99},
                                           {std::nan(""), 0.01}})
        EXPECT_EQ(LightSegment::QuantizeTime(c.value), c.expected) << c.value;
}

TEST(LightSegmentRules, FormatTimeShowsTwoDecimalsInTheUsersLocale) {
    // A default-constructed QLocale copies the current default. That default is shared by the
    // whole process, so it is put back at the end for the tests that follow.
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    // The time is quantized before it is formatted, so 3 shows the upper limit and 0 the lower
    // one.
    EXPECT_EQ(LightSegment::FormatTime(3), "2.50");
    EXPECT_EQ(LightSegment::FormatTime(0), "0.01");
    EXPECT_EQ(LightSegment::FormatTime(1.234), "1.23");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(LightSegment::FormatTime(1.5), "1,50");
    QLocale::setDefault(saved);
}

TEST(LightSegmentRules, EvaluateBrightnessFollowsTheFunctionCode) {
    struct Case {
        const char* code;
        int32_t brightness;
        int32_t brightness2;
        int32_t tripPoint;
        bool topTrack;
        int32_t position;
        int32_t expected;
    };
    testkit::ScriptedRandom random;
    // With no code the first brightness holds at any position. "P" blends over the whole stick
    // range: 80 and 20 at position 50 give 20 + 60 * 0.5 = 50. "PT" blends over one side of the
    // trip point, above it for a top track and below it for the other: with trip 50, a top track
    // at 75 is halfway and gives 50. On the wrong side the result is 0, not brightness2. A top
    // track with trip 100 has no span left to divide by and gives 0 even at 100.
    for (const Case& c : std::vector<Case>{
             {"", 70, 20, 50, true, 0, 70},
             {"", 70, 20, 50, false, 100, 70},
             {"P", 80, 20, 50, true, 100, 80},
             {"P", 80, 20, 50, true, 0, 20},
             {"P", 80, 20, 50, false, 50, 50},
             {"PT", 100, 0, 50, true, 40, 0},
             {"PT", 100, 0, 50, true, 50, 0},
             {"PT", 100, 0, 50, true, 75, 50},
             {"PT", 100, 0, 50, true, 100, 100},
             {"PT", 100, 0, 50, false, 25, 50},
             {"PT", 100, 0, 50, false, 60, 0},
             {"PT", 100, 20, 50, false, 0, 20},
             {"PT", 100, 20, 100, true, 100, 0},
             {"PT", 100, 20, 100, true, 0, 0},
         }) {
        LightSegment segment;
        segment.SetBrightness(c.brightness);
        segment.SetBrightness2(c.brightness2);
        segment.SetFunctionCode(QString::fromLatin1(c.code));
        EXPECT_EQ(segment.EvaluateBrightness(c.position, c.tripPoint, c.topTrack, random), c.expected)
            << "'" << c.code << "' at " << c.position << " trip " << c.tripPoint << " top " << c.topTrack;
    }
    EXPECT_TRUE(random.bounds.empty()) << "known codes draw nothing";
}

TEST(LightSegmentRules, UnknownCodeDrawsAFreshFactorAtEveryCall) {
    // The draws are the lowest, the middle and the highest value below 2^24.
    testkit::ScriptedRandom random({0, 1u << 23, (1u << 24) - 1});
    LightSegment segment;
    segment.SetBrightness(90);
    segment.SetBrightness2(10);
    segment.SetFunctionCode("X");
    // The draw divided by 2^24 blends from brightness2 to brightness: 10 + 80 * 0 = 10, then 10 +
    // 80 * 0.5 = 50. The last draw falls just short of 90 and has to be rounded, since cutting it
    // off would give 89.
    EXPECT_EQ(segment.EvaluateBrightness(50, 50, true, random), 10);
    EXPECT_EQ(segment.EvaluateBrightness(50, 50, true, random), 50);
    EXPECT_EQ(segment.EvaluateBrightness(50, 50, true, random), 90);
    // One draw per call, each with the same bound; a factor kept between calls would leave fewer
    // entries.
    EXPECT_EQ(random.bounds, std::vector<uint32_t>(3, 1u << 24));
}

namespace {

// Turns a track's signals into short strings in one log, so that a test can compare the order
// across different signals. The handlers hold this object's address, so it must stay in place and
// alive while the track can still signal.
struct TrackEvents {
    explicit TrackEvents(LightTrack& track) {
        QObject::connect(&track, &LightTrack::SegmentInserted,
                         [this](int32_t i) { log.push_back("+" + num(i)); });
        QObject::connect(&track, &LightTrack::SegmentRemoved,
                         [this](int32_t i) { log.push_back("-" + num(i)); });
        QObject::connect(&track, &LightTrack::SegmentChanged, [this](int32_t i, LightTrack::Field f) {
            // Indexed by the value of Field, so the names must follow the enum's order, and a new
            // field needs an entry here.
            const char* names[] = {"brightness", "brightness2", "function", "time"};
            log.push_back(num(i) + " " + names[static_cast<int>(f)]);
        });
        QObject::connect(&track, &LightTrack::BinaryChanged,
                         [this](bool b) { log.push_back(b ? "binary" : "normal"); });
    }
    static std::string num(int32_t i) { return std::to_string(i); }
    std::vector<std::string> log;
};

} // namespace

TEST(LightTrackModel, InsertTakesTheDefaultsAndTheBinaryRule) {
    testkit::ScriptedRandom random;
    LightTrack track(random, true);
    // A negative number asks for the default: one second for the time and 0 for both brightnesses.
    // The return value is the position of the new segment, counted from 1.
    EXPECT_EQ(track.InsertTrack(1, -1, -1, QString(), -1), 1);
    const LightSegment& first = track.GetTrack(1);
    EXPECT_EQ(first.time(), 1.0);
    EXPECT_EQ(first.brightness(), 0);
    EXPECT_EQ(first.brightness2(), 0);
    EXPECT_EQ(first.functionCode(), "");

    LightTrack binary(random, false);
    binary.SetBinary(true);
    // The arguments are position, time, brightness, function code and second brightness. A binary
    // track turns 70 into 100 and drops the code and the second brightness, but keeps the time.
    binary.InsertTrack(1, 0.5, 70, "P", 40);
    const LightSegment& on = binary.GetTrack(1);
    EXPECT_EQ(on.brightness(), 100);
    EXPECT_EQ(on.brightness2(), 0);
    EXPECT_EQ(on.functionCode(), "");
    EXPECT_EQ(on.time(), 0.5);
}

TEST(LightTrackModel, SegmentsKeepPlayingOrderAndAnnounceEveryChange) {
    testkit::ScriptedRandom random;
    LightTrack track(random, true);
    TrackEvents events(track);
    track.AddTrack(1, 10);
    track.AddTrack(1, 30);
    // Inserting at 2 pushes the segment with 30 to place 3, so the log shows "+2" twice.
    track.InsertTrack(2, 0.5, 20, "P", 5);
    track.SetBrightness(2, 20); // unchanged: no notice
    track.SetTime(2, 1.234);
    // Limited to 100 before it is stored.
    track.SetBrightness2(2, 120);
    track.SetFunctionCode(2, "PT");
    // The later segments move down one place, so what was segment 2 is read as segment 1 below.
    track.RemoveTrack(1);
    EXPECT_EQ(events.log,
              (std::vector<std::string>{"+1", "+2", "+2", "2 time", "2 brightness2", "2 function", "-1"}));
    ASSERT_EQ(track.GetTrackCount(), 2);
    EXPECT_EQ(track.GetTrack(1).brightness(), 20);
    EXPECT_EQ(track.GetTrack(1).time(), 1.23);
    EXPECT_EQ(track.GetTrack(1).brightness2(), 100);
    EXPECT_EQ(track.GetTrack(2).brightness(), 30);

    events.log.clear();
    // The segments are converted first, in playing order, and the mode change is announced after
    // them, so a listener to that last notice finds values that already fit the mode.
    track.SetBinary(true);
    EXPECT_EQ(events.log, (std::vector<std::string>{"1 brightness", "2 brightness", "binary"}))
        << "20 becomes 0 and 30 becomes 0; brightness2 100 and 0 stay";
}

TEST(LightTrackModel, BlockCountAndTimeLimit) {
    struct Case {
        std::vector<const char*> codes;
        int32_t blocks;
    };
    testkit::ScriptedRandom random;
    // A plain segment costs one block and one with a code two, so "", "P", "PT" makes 1 + 2 + 2 =
    // 5. An empty track still costs one.
    for (const Case& c : std::vector<Case>{{{}, 1}, {{""}, 1}, {{"", "P", "PT"}, 5}, {{"", "P", ""}, 4}}) {
        LightTrack track(random, true);
        for (const char* code : c.codes)
            track.InsertTrack(track.GetTrackCount() + 1, 0.5, 50, code, 0);
        EXPECT_EQ(track.BlockCount(), c.blocks) << c.codes.size() << " segments";
    }
    LightTrack track(random, true);
    track.AddTrack(1, 50);
    track.AddTrack(0.5, 50);
    // The time limit is the sum of the segment times, 1 + 0.5.
    EXPECT_EQ(track.TimeLimit(), 1.5f);
}

TEST(LightProgramModel, ChannelsAndTracks) {
    testkit::ScriptedRandom random;
    LightProgram program(random);
    EXPECT_EQ(program.ChannelCount(), 6);
    // Addresses are compared, since Channel must give the program's own track and not a copy.
    // Channel c has its on track at 2c and its off track at 2c - 1.
    EXPECT_EQ(program.Channel(6, true), &program.Track(12));
    EXPECT_EQ(program.Channel(6, false), &program.Track(11));
    // Track 7 is odd, so it is the off track of channel (7 + 1) / 2 = 4.
    EXPECT_EQ(LightProgram::ChannelOf(7), 4);
    EXPECT_FALSE(LightProgram::OnStateOf(7));
    // Channels run from 1 to 6; a number outside gives null, so callers have to check.
    EXPECT_EQ(program.Channel(0, false), nullptr);
    EXPECT_EQ(program.Channel(7, true), nullptr);
    for (int32_t t = 1; t <= 12; ++t) {
        // Tracks 9 to 12, the two tracks of channels 5 and 6, are binary. The odd tracks are the
        // top ones.
        EXPECT_EQ(program.Track(t).Binary(), t >= 9) << "track " << t;
        EXPECT_EQ(program.Track(t).TopTrack(), t % 2 == 1) << "track " << t;
    }
    EXPECT_EQ(program.BlockCount(), 12) << "twelve empty tracks";
    program.Track(3).InsertTrack(1, 1, 50, "P", 0);
    program.Track(3).AddTrack(1, 50);
    // Track 3 now costs 2 + 1 blocks in place of the one for an empty track: 11 + 3 = 14.
    EXPECT_EQ(program.BlockCount(), 14);
}

TEST(LightProgramModel, DataWritesAreLimitedRoundedAndReadBack) {
    struct Case {
        int32_t channel;
        const char* name;
        const char* value;
        int32_t readChannel;
        const char* expected;
    };
    testkit::ScriptedRandom random;
    // Numbers are read from the start of the text, past leading blanks and up to the first
    // character that does not fit; text without a number counts as 0 and is then limited like any
    // other value. Halves round to the even neighbour: 12.5 gives 12 and 13.5 gives 14. The XMit
    // values belong to the whole program, so a write on channel 0 is read back on channel 4.
    // Anything but an exact "Top" means "Bottom". Colours are hexadecimal and come back in
    // capitals without leading zeros.
    for (const Case& c : std::vector<Case>{
             {3, "Max Current", "5", 3, "10"},
             {3, "Max Current", "300", 3, "250"},
             {3, "Max Current", "text", 3, "10"},
             {3, "Max Current", "99.5", 3, "100"},
             {1, "Hysteresis", "12.5", 1, "12"},
             {1, "Hysteresis", "13.5", 1, "14"},
             {1, "Trip Point", "-3", 1, "0"},
             {1, "Turn Off Point", " 42abc", 1, "42"},
             {0, "XMit Max", "2500", 4, "2200"},
             {4, "XMit Min", "text", 0, "800"},
             {2, "No Signal", "top", 2, "Bottom"},
             {2, "No Signal", "Top", 2, "Top"},
             {2, "Light Color", "FF", 2, "FF"},
             {2, "Light Color", "00ff00", 2, "FF00"},
             {2, "Light Color", "FFFFFFFF", 2, "FFFFFFFF"},
         }) {
        LightProgram program(random);
        // A value that had to be limited still counts as a successful write.
        ASSERT_TRUE(program.SetData(c.channel, c.name, c.value)) << c.name << " " << c.value;
        EXPECT_EQ(program.Data(c.readChannel, c.name), c.expected) << c.name << " := " << c.value;
    }
}

TEST(LightProgramModel, DataWriteStoresTheValuesAndColoursBothTracks) {
    testkit::ScriptedRandom random;
    LightProgram program(random);
    std::vector<std::pair<int32_t, QString>> changes;
    QObject::connect(&program, &LightProgram::SettingChanged,
                     [&](int32_t channel, const QString& name) { changes.emplace_back(channel, name); });
    ASSERT_TRUE(program.SetData(2, "Light Color", "FF"));
    EXPECT_EQ(program.LightColor(2), 0xFFu) << "red";
    EXPECT_EQ(program.Track(3).LightColor(), 0xFFu);
    EXPECT_EQ(program.Track(4).LightColor(), 0xFFu);
    // Channel 2 owns tracks 3 and 4, so track 5, of channel 3, keeps the default white.
    EXPECT_EQ(program.Track(5).LightColor(), 0xFFFFFFu);
    ASSERT_TRUE(program.SetData(5, "No Signal", "Bottom"));
    EXPECT_EQ(program.NoSignal(5), 1);
    ASSERT_TRUE(program.SetData(0, "XMit Min", "2000"));
    EXPECT_EQ(program.XMitMin(), 2000);
    EXPECT_EQ(program.XMitMax(), 1800) << "kept unordered";
    // One notice per write, with the channel number as the caller gave it, 0 included.
    EXPECT_EQ(changes, (std::vector<std::pair<int32_t, QString>>{
                           {2, "Light Color"}, {5, "No Signal"}, {0, "XMit Min"}}));
}

TEST(LightProgramModel, UnusableDataWritesChangeNothing) {
    struct Case {
        int32_t channel;
        const char* name;
        const char* value;
        // What SetData is expected to return. An unknown name returns true although nothing is
        // kept, even on a channel that does not exist.
        bool stored;
    };
    testkit::ScriptedRandom random;
    // A colour is refused when it is empty, has a character that is not a hexadecimal digit or
    // exceeds 32 bits. The value decides, not the length: ten digits pass when the leading ones
    // are zeros.
    for (const Case& c : std::vector<Case>{{7, "Max Current", "100", false},
                                           {0, "Trip Point", "60", false},
                                           {1, "Light Color", "GG", false},
                                           {1, "Light Color", "", false},
                                           {1, "Light Color", "#FF", false},
                                           {1, "Light Color", "1FFFFFFFF", false},
                                           {1, "Light Color", "00000000FF", true},
                                           {1, "max current", "20", true},
                                           {9, "Something Else", "20", true}}) {
        LightProgram program(random);
        const std::string before = program.Data(1, "Light Color").toStdString() +
                                   program.Data(1, "Max Current").toStdString() +
                                   program.Data(1, "Trip Point").toStdString();
        int notices = 0;
        QObject::connect(&program, &LightProgram::SettingChanged, [&] { ++notices; });
        EXPECT_EQ(program.SetData(c.channel, c.name, c.value), c.stored) << c.name << " := " << c.value;
        // This row really changes the colour, so the checks for no change do not apply to it.
        if (std::string(c.value) == "00000000FF")
            continue;
        EXPECT_EQ(program.Data(1, "Light Color").toStdString() +
                      program.Data(1, "Max Current").toStdString() +
                      program.Data(1, "Trip Point").toStdString(),
                  before);
        EXPECT_EQ(notices, 0) << c.name << " := " << c.value;
    }
    LightProgram program(random);
    EXPECT_EQ(program.Data(7, "Max Current"), "");
    EXPECT_EQ(program.Data(1, "max current"), "") << "names are case-sensitive";
}

namespace {

// Answers reads with the name and channel it was asked for, which shows that both arrive
// unchanged. Writes are logged before the answer is given, so a refused one appears in the log
// too.
struct FakeSimulatorSettings final : app::ISimulatorSettings {
    QString Changes(int32_t channel, const QString& name) override {
        return QStringLiteral("%1 of %2").arg(name).arg(channel);
    }
    bool SetChanges(int32_t channel, const QString& name, const QString& value) override {
        writes.push_back(QStringLiteral("%1 %2 %3").arg(channel).arg(name, value));
        return value != "refused";
    }
    std::vector<QString> writes;
};

} // namespace

TEST(LightProgramModel, SimNamesGoToTheSimulatorSettings) {
    testkit::ScriptedRandom random;
    LightProgram program(random);
    EXPECT_EQ(program.Data(0, "Sim Background Color"), "") << "no view attached";
    // Without a view the write is reported as done but not kept for later: the log below has no
    // trace of it.
    EXPECT_TRUE(program.SetData(0, "Sim Background Color", "1,2,3"));

    FakeSimulatorSettings simulator;
    program.SetSimulatorSettings(&simulator);
    EXPECT_EQ(program.Data(3, "Sim Light Position"), "Sim Light Position of 3");
    EXPECT_TRUE(program.SetData(0, "Sim Background Color", "255,0,0"));
    // The simulator's refusal is passed on to the caller.
    EXPECT_FALSE(program.SetData(2, "Sim Light Image", "refused"));
    EXPECT_EQ(simulator.writes,
              (std::vector<QString>{"0 Sim Background Color 255,0,0", "2 Sim Light Image refused"}));
    // Had this name been passed on, the fake would have answered "Simulator of 0".
    EXPECT_EQ(program.Data(0, "Simulator"), "") << "the prefix is four characters, blank included";
}

TEST(LightProgramModel, ResetGivesEveryDefaultOfANewProgram) {
    testkit::ScriptedRandom random;
    LightProgram program(random);
    // Starts at 0 to include the program-wide channel, where a write may be refused, so the
    // results are not checked. 77 differs from the defaults of all four settings.
    for (int32_t c = 0; c <= program.ChannelCount(); ++c)
        for (const char* name : {"Max Current", "Turn Off Point", "Trip Point", "Hysteresis"})
            program.SetData(c, name, "77");
    program.SetData(4, "Light Color", "123");
    program.SetData(4, "No Signal", "Bottom");
    program.SetData(0, "XMit Min", "900");
    program.SetData(0, "XMit Max", "2000");
    program.SetStickPosition(10);
    program.Track(3).AddTrack(0.5, 40);
    program.Track(12).AddTrack(0.5, 100);
    program.ResetToDefaults();
    EXPECT_EQ(program.Data(4, "Light Color"), "FFFFFF");
    // Track 8 is the on track of channel 4, so the reset must reach the tracks' colours as well as
    // the channel's setting.
    EXPECT_EQ(program.Track(8).LightColor(), 0xFFFFFFu);
    EXPECT_EQ(program.MaxCurrent(4), 100);
    EXPECT_EQ(program.TurnOffPoint(4), 0);
    EXPECT_EQ(program.TripPoint(4), 50);
    EXPECT_EQ(program.Hysteresis(4), 2);
    EXPECT_EQ(program.Data(4, "No Signal"), "Top");
    EXPECT_EQ(program.StickPosition(), 50);
    EXPECT_EQ(program.XMitMin(), 1200) << "New gives the transmitter range's defaults too";
    EXPECT_EQ(program.XMitMax(), 1800);
    // Counts the segments of the whole program; two were added above, on different tracks.
    EXPECT_EQ(program.SegmentCount(), 0);
}
