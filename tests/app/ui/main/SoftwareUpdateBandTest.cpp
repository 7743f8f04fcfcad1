// The band's widget on the offscreen platform, in virtual time.

#include "testkit/qt/QtTestApp.h"
#include "testkit/updateband/UpdateBandFixture.h"

#include "app/ui/main/SoftwareUpdateBand.h"

#include <gmock/gmock.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace updateband_test {
namespace {

using testkit::UpdateBandFixture;

using app::SoftwareUpdateBand;
using ::testing::Contains;

// Everything the band depends on (check, clock, store, startup) comes from the base fixture. A
// test scripts those first and then builds its band, so the band meets them already set.
class BandWidgetTest : public UpdateBandFixture {
protected:
    static void SetUpTestSuite() { testkit::EnsureQApplication(); }

    // The fixed 600 by 200 size gives the layout assertions a known width to work from.
    std::unique_ptr<SoftwareUpdateBand> MakeBand() {
        auto band = std::make_unique<SoftwareUpdateBand>(check, clock, store, startup);
        band->resize(600, 200);
        return band;
    }
    // Children are found by Qt object name, so renaming one inside the band breaks these tests
    // even when the band looks the same.
    template <typename T> static T* Child(QWidget& band, const char* name) {
        T* child = band.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // The band itself is not shown in these tests, so isVisible() would be false for its children.
    // isVisibleTo() asks instead whether the child would appear if the band did.
    static bool Showing(QWidget& band, const char* name) {
        return Child<QWidget>(band, name)->isVisibleTo(&band);
    }
};

TEST_F(BandWidgetTest, OfferShowsTheMessageTheButtonsAndTheChangeLogAsPlainText) {
    SetNoAutopatch(0);
    check.results = {2};
    // Tags and an ampersand make the difference visible: rich text would swallow the tags, plain
    // text keeps each character.
    check.changeLog = u"<b>Fixes</b>\n& more";
    auto band = MakeBand();
    // The first poll comes at 2000, so 3000 covers it and leaves 1000 for the band to slide open.
    Advance(band->Model(), 3000);

    auto* label = Child<QLabel>(*band, "NotifyLabel");
    EXPECT_EQ(label->text(),
              QStringLiteral("A new version of KVLink is available. Would you like to download it?"));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(Showing(*band, "YesButton"));
    EXPECT_TRUE(Showing(*band, "NoButton"));
    EXPECT_FALSE(Showing(*band, "RestartButton"));
    EXPECT_FALSE(Showing(*band, "DetailsRegion"));

    auto* details = Child<QPushButton>(*band, "DetailsButton");
    details->click();
    EXPECT_EQ(details->text(), QStringLiteral("<< Details"));
    // The caption changes with the click itself, but the region is examined after more virtual
    // time has let it open.
    Advance(band->Model(), 2000);
    auto* region = Child<QWidget>(*band, "DetailsRegion");
    EXPECT_TRUE(region->isVisibleTo(band.get()));
    EXPECT_TRUE(region->isEnabled());
    EXPECT_EQ(region->y(), Child<QWidget>(*band, "MainRegion")->height());
    auto* log = Child<QPlainTextEdit>(*band, "ChangeLogText");
    EXPECT_EQ(log->toPlainText(), QStringLiteral("<b>Fixes</b>\n& more"));
    EXPECT_TRUE(log->isReadOnly());
    EXPECT_EQ(log->x(), 8);
    // A margin of 8 on each side makes 16, so a band 600 wide leaves 584 for the log.
    EXPECT_EQ(log->width(), band->width() - 16);
}

TEST_F(BandWidgetTest, ButtonsDownloadAndRestart) {
    SetNoAutopatch(0);
    check.results = {2};
    auto band = MakeBand();
    Advance(band->Model(), 3000);

    // The new results go in before the click, because the click starts the download whose progress
    // they describe.
    check.results = {2, 3};
    Child<QPushButton>(*band, "YesButton")->click();
    EXPECT_THAT(check.calls, Contains("DownloadUpdate"));
    EXPECT_FALSE(Showing(*band, "YesButton"));
    EXPECT_EQ(
        Child<QLabel>(*band, "NotifyLabel")->text(),
        QStringLiteral("Downloading. Feel free to keep working - it will not affect the download process."));
    Advance(band->Model(), 2000);
    ASSERT_TRUE(Showing(*band, "RestartButton"));

    QString restartProgram;
    int unloads = 0;
    // The program name is copied while the signal is being delivered, which proves it was set
    // before the unload request and not after it.
    QObject::connect(band.get(), &SoftwareUpdateBand::UnloadRequested, [&] {
        ++unloads;
        restartProgram = startup.RestartProgram;
    });
    Child<QPushButton>(*band, "RestartButton")->click();
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(restartProgram, QStringLiteral("KVLink"));
}

// An idle band must not wake the program: its timer runs only while one of
// the model's timers does, and waits exactly until that one is due.
TEST_F(BandWidgetTest, TimerWaitsForTheNextDueTickAndStopsWhenIdle) {
    SetNoAutopatch(0);
    // The poll at 2000 reads 0 and keeps waiting; the one at 4000 reads 2 and brings the offer.
    check.results = {0, 2};
    auto band = MakeBand();
    auto* timer = Child<QTimer>(*band, "BandTimer");
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 2000);
    Advance(band->Model(), 4000); // the offer arrives; the slide starts
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 5);
    Advance(band->Model(), 1000);
    // Once the slide has finished no model timer is left, so the Qt timer must be off as well.
    EXPECT_FALSE(timer->isActive());
}

TEST_F(BandWidgetTest, WithoutAutomaticChecksNothingRuns) {
    // SetNoAutopatch(0) is left out here, so automatic checks stay off and the band takes no
    // height.
    auto band = MakeBand();
    EXPECT_FALSE(Child<QTimer>(*band, "BandTimer")->isActive());
    EXPECT_EQ(band->DesiredHeight(), 0);
    EXPECT_TRUE(check.calls.empty());
}

} // namespace
} // namespace updateband_test
