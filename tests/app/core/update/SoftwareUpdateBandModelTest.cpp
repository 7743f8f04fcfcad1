// The band's logic against a scripted update check, the real settings store
// and virtual time.

#include "testkit/updateband/UpdateBandFixture.h"

#include <gmock/gmock.h>

#include <memory>

namespace updateband_test {
namespace {

using testkit::UpdateBandFixture;

using app::SoftwareUpdateBandModel;
using Band = SoftwareUpdateBandModel;
using ::testing::ElementsAre;

const QString kOffer = QStringLiteral("A new version of KVLink is available. Would you like to download it?");
const QString kDownloading =
    QStringLiteral("Downloading. Feel free to keep working - it will not affect the download process.");
const QString kRestart =
    QStringLiteral("KVLink must restart to install the update. Click Restart when you are ready.");
const QString kError = QStringLiteral("An error occured while updating.");

const platform::RegistryValue kUpdateMarked{platform::RegDword, {1, 0, 0, 0}};

class BandTest : public UpdateBandFixture {
protected:
    std::unique_ptr<Band> MakeBand() { return std::make_unique<Band>(check, clock, store, startup); }
    // A band with automatic checks on, showing the offer at its full height.
    std::unique_ptr<Band> OfferedBand() {
        SetNoAutopatch(0);
        check.results = {0, 2};
        auto band = MakeBand();
        Advance(*band, 5000); // offered after 4 s, then slid fully up
        EXPECT_EQ(band->State(), Band::Offer);
        return band;
    }
};

struct Shows {
    int32_t state;
    bool shown;
    QString message;
    bool yesNo;
    bool restart;
};

// --- results of the check against what the band shows -------------------

struct SequenceCase {
    const char* name;
    std::vector<int32_t> beforeYes; // results until the user answers (nothing: never offered)
    std::vector<int32_t> afterYes;  // results after Yes; empty: Yes is not clicked
    Shows shows;
    int stateCalls; // UC_GetState calls after a minute
    bool stillPolling;
};

class BandSequences : public BandTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(BandSequences, ShowWhatTheCheckFound) {
    const SequenceCase& c = GetParam();
    SetNoAutopatch(0);
    check.results.assign(c.beforeYes.begin(), c.beforeYes.end());
    auto band = MakeBand();
    Advance(*band, 2000 * static_cast<uint32_t>(c.beforeYes.size()));
    if (!c.afterYes.empty()) {
        ASSERT_EQ(band->State(), Band::Offer);
        check.results.assign(c.afterYes.begin(), c.afterYes.end());
        band->Yes();
    }
    Advance(*band, 60000);

    EXPECT_EQ(band->State(), c.shows.state);
    EXPECT_EQ(band->Shown(), c.shows.shown);
    EXPECT_EQ(band->Message(), c.shows.message);
    EXPECT_EQ(band->YesNoVisible(), c.shows.yesNo);
    EXPECT_EQ(band->RestartVisible(), c.shows.restart);
    EXPECT_EQ(check.StateCalls(), c.stateCalls);
    EXPECT_EQ(band->SoftwareUpdateTimer().Enabled(), c.stillPolling);
    EXPECT_EQ(Value("Update") == kUpdateMarked, c.shows.state == Band::RestartOffered);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BandSequences,
    ::testing::Values(
        SequenceCase{
            "UpToDateShowsNothing", {0, 0, 1}, {}, {Band::Nothing, false, {}, false, false}, 3, false},
        SequenceCase{"FailureBeforeAnythingShownIsSilent",
                     {0, -1},
                     {},
                     {Band::Nothing, false, {}, false, false},
                     2,
                     false},
        SequenceCase{
            "UnknownResultShowsNothing", {0, 7}, {}, {Band::Nothing, false, {}, false, false}, 2, false},
        SequenceCase{
            "StillCheckingKeepsPolling", {0}, {}, {Band::Nothing, false, {}, false, false}, 31, true},
        // The offer waits for an answer: no polling meanwhile.
        SequenceCase{"NewerReleaseIsOffered", {0, 2}, {}, {Band::Offer, true, kOffer, true, false}, 2, false},
        // Yes polls at once (still 2), then every 2 s.
        SequenceCase{"DownloadedOffersRestart",
                     {2},
                     {2, 2, 3},
                     {Band::RestartOffered, true, kRestart, false, true},
                     4,
                     false},
        SequenceCase{
            "FailedDownloadShowsError", {2}, {2, 0, -1}, {Band::Error, true, kError, false, false}, 4, false},
        // Longer than the 15 s after which the downloading message hides.
        SequenceCase{"LongDownloadComesBackWithRestart",
                     {2},
                     {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3},
                     {Band::RestartOffered, true, kRestart, false, true},
                     12,
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BandTest, DownloadingMessageHidesAfterFifteenSecondsWhileTheDownloadGoesOn) {
    auto band = OfferedBand();
    check.results = {2, 0};
    band->Yes();
    EXPECT_EQ(band->State(), Band::Downloading);
    EXPECT_EQ(band->Message(), kDownloading);
    EXPECT_TRUE(band->Shown());
    Advance(*band, 14999);
    EXPECT_EQ(band->State(), Band::Downloading);
    Advance(*band, 1);
    EXPECT_EQ(band->State(), Band::HiddenWhileDownloading);
    EXPECT_FALSE(band->Shown());
    EXPECT_FALSE(band->DownloadHideTimer().Enabled());
    EXPECT_TRUE(band->SoftwareUpdateTimer().Enabled());
}

TEST_F(BandTest, NoStopsTheCheckForTheRestOfTheRunAndHidesTheWholeBand) {
    auto band = OfferedBand();
    band->Details(); // the change log, too, goes out of view
    Advance(*band, 2000);
    const auto callsBefore = check.calls;
    check.results = {3};
    band->No();
    Advance(*band, 120000);
    EXPECT_EQ(band->State(), Band::Nothing);
    EXPECT_FALSE(band->Shown());
    EXPECT_EQ(check.calls, callsBefore);
    EXPECT_EQ(band->DesiredHeight(), 0);
    EXPECT_EQ(band->DesiredTop(), 0);
    EXPECT_FALSE(Value("Update"));
}

TEST_F(BandTest, ChangeLogIsCutTo32000Characters) {
    for (const size_t length : {size_t(0), size_t(32000), size_t(32001), size_t(100000)}) {
        std::u16string log;
        for (size_t i = 0; i < length; ++i)
            log.push_back(static_cast<char16_t>(u'a' + i % 26));
        check.changeLog = log;
        auto band = OfferedBand();
        const QString expected = QString::fromStdU16String(log.substr(0, 32000));
        EXPECT_EQ(band->ChangeLog(), expected) << length;
    }
}

// The library is not touched at all unless automatic checks are on.
struct AutopatchCase {
    const char* name;
    std::optional<int32_t> noAutopatch;
    bool checks;
};

class BandAutopatch : public BandTest, public ::testing::WithParamInterface<AutopatchCase> {};

TEST_P(BandAutopatch, ChecksOnlyWhenSwitchedOn) {
    SetNoAutopatch(GetParam().noAutopatch);
    check.results = {2};
    {
        auto band = MakeBand();
        Advance(*band, 10000);
        EXPECT_EQ(band->Shown(), GetParam().checks);
    }
    if (GetParam().checks)
        EXPECT_THAT(check.calls, ElementsAre("Begin", "GetState", "GetChangeLog", "Reset"));
    else
        EXPECT_THAT(check.calls, ElementsAre());
}

INSTANTIATE_TEST_SUITE_P(Cases, BandAutopatch,
                         ::testing::Values(AutopatchCase{"NoSettingsKey", std::nullopt, false},
                                           AutopatchCase{"SwitchedOff", 1, false},
                                           AutopatchCase{"OddValue", 2, false},
                                           AutopatchCase{"SwitchedOn", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// When "Update" cannot be written a restart would install nothing.
class BandUnwritableSettings : public BandTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BandUnwritableSettings, ShowsTheErrorInsteadOfTheRestart) {
    auto band = OfferedBand();
    BlockWrites(GetParam());
    check.results = {2, 3};
    band->Yes();
    Advance(*band, 4000);
    EXPECT_EQ(band->State(), Band::Error);
    EXPECT_EQ(band->Message(), kError);
    EXPECT_FALSE(band->RestartVisible());
    EXPECT_FALSE(Value("Update"));
}

// ".lock": the key cannot even be opened for writing; ".tmp": it opens, the value write fails.
INSTANTIATE_TEST_SUITE_P(Cases, BandUnwritableSettings, ::testing::Values(".lock", ".tmp"),
                         [](const auto& info) { return std::string(info.param + 1); });

TEST_F(BandTest, RestartAsksTheWindowToCloseWithTheLauncherAsRestartProgram) {
    auto band = OfferedBand();
    check.results = {3};
    band->Yes();
    ASSERT_EQ(band->State(), Band::RestartOffered);
    startup.RestartArguments = QStringLiteral("-debug2");
    std::vector<std::pair<QString, QString>> seen;
    QObject::connect(band.get(), &Band::UnloadRequested,
                     [&] { seen.emplace_back(startup.RestartProgram, startup.RestartArguments); });
    band->Restart();
    EXPECT_THAT(seen, ElementsAre(std::pair(QStringLiteral("KVLink"), QString())));
    EXPECT_TRUE(startup.RestartProgram.isEmpty());
    EXPECT_TRUE(startup.RestartArguments.isEmpty());
}

// --- height and the slide --------------------------------------------------

struct HeightAt {
    uint32_t ms; // since the band was asked to move
    int32_t desiredTop;
    int32_t desiredHeight;
};

class BandSlide : public BandTest {
protected:
    void Heights(Band& band, const std::vector<HeightAt>& table) {
        uint32_t at = 0;
        for (const HeightAt& h : table) {
            Advance(band, h.ms - at);
            at = h.ms;
            EXPECT_EQ(band.DesiredTop(), h.desiredTop) << "at " << h.ms << " ms";
            EXPECT_EQ(band.DesiredHeight(), h.desiredHeight) << "at " << h.ms << " ms";
        }
    }
};

TEST_F(BandSlide, GrowsAt100PixelsASecondReportingItsFullHeightAtOnce) {
    SetNoAutopatch(0);
    check.results = {2};
    auto band = MakeBand();
    int moves = 0;
    QObject::connect(band.get(), &Band::MoveRequested, [&] { ++moves; });
    Advance(*band, 2000); // the offer arrives now
    // 510 twips (34 pixels) take 340 ms; 1.5 pixels in 15 ms.
    Heights(
        *band,
        {{0, 0, 510}, {5, -7, 510}, {15, -22, 510}, {100, -150, 510}, {335, -502, 510}, {340, -510, 510}});
    EXPECT_EQ(moves, 68);
    EXPECT_TRUE(band->AnimationTimer().Enabled());
    Advance(*band, 5);
    EXPECT_FALSE(band->AnimationTimer().Enabled()); // arrived: no more ticks
    EXPECT_EQ(band->MillisecondsToNextTimer(), std::nullopt);
    EXPECT_EQ(moves, 68);
}

TEST_F(BandSlide, ShrinksReportingItsHeightOnlyAtTheEnd) {
    auto band = OfferedBand();
    band->No();
    Heights(*band, {{0, -510, 510}, {100, -360, 510}, {340, 0, 510}, {345, 0, 0}});
}

TEST_F(BandSlide, DetailsAddTheChangeLogRegionBelow) {
    auto band = OfferedBand();
    EXPECT_EQ(band->DetailsCaption(), QStringLiteral("Details >>"));
    EXPECT_FALSE(band->DetailsRegionVisible());
    band->Details();
    EXPECT_EQ(band->DetailsCaption(), QStringLiteral("<< Details"));
    EXPECT_TRUE(band->DetailsShown());
    // 510 + 2400 twips; the change log appears once the band is above its main region.
    Heights(*band, {{0, -510, 2910}, {5, -517, 2910}, {1600, -2910, 2910}});
    EXPECT_TRUE(band->DetailsRegionVisible());
    band->Details();
    EXPECT_EQ(band->DetailsCaption(), QStringLiteral("Details >>"));
    Heights(*band, {{0, -2910, 2910}, {1600, -510, 2910}, {1605, -510, 510}});
    EXPECT_FALSE(band->DetailsRegionVisible());
}

// The downloading message hides while the change log is open; the download
// ends while the band is still sliding down: it must come back up.
TEST_F(BandSlide, RestartOfferArrivingWhileTheBandSlidesAwayBringsItBack) {
    auto band = OfferedBand();
    band->Details();
    Advance(*band, 2000);
    check.results = {2, 0, 0, 0, 0, 0, 0, 0, 3}; // 3 at the poll 1 s after the hide
    band->Yes();
    Advance(*band, 15000);
    ASSERT_EQ(band->State(), Band::HiddenWhileDownloading);
    Advance(*band, 1000);
    ASSERT_EQ(band->State(), Band::RestartOffered);
    EXPECT_LT(band->CurrentHeight(), 2910);
    Advance(*band, 3000);
    EXPECT_EQ(band->DesiredTop(), -2910);
    EXPECT_EQ(band->DesiredHeight(), 2910);
}

} // namespace
} // namespace updateband_test
