// The band in the main window: placed from the bottom edge as it slides, and
// its Restart closing the window, which starts the launcher.

#include "StartPage.h"
#include "testkit/qt/QtTestApp.h"
#include "testkit/updateband/UpdateBandFixture.h"

#include "app/core/base/system/IProcessLauncher.h"
#include "app/core/base/uiseam/Twips.h"
#include "app/core/link/EditorClasses.h"
#include "app/core/link/KVCommLink.h"
#include "app/core/link/KVProductList.h"
#include "app/core/settings/KVOptions.h"
#include "app/core/settings/KVRegistry.h"
#include "app/core/startup/Program.h"
#include "app/ui/ProductEditorFactory.h"
#include "app/ui/main/MainForm.h"
#include "app/ui/main/SoftwareUpdateBand.h"
#include "platform/ProgramFolder.h"
#include "platform/RegistryStore.h"
#include "testkit/clock/ManualClock.h"
#include "testkit/files/TempFolder.h"
#include "testkit/ui/RecordingUi.h"

#include <gmock/gmock.h>

#include <QPushButton>

namespace updateband_test {
namespace {

using testkit::AdvanceBand;
using testkit::ScriptedUpdateCheck;
using testkit::UpdateBandFixture;

using namespace app;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// Runs the real main window over a manual clock and a scripted update check, so the band's slide
// can be measured without waiting. The fixture stores the setting that turns updates on, builds
// the program, link and window in that order and shows the window at 800 by 600. The tests then
// move the time with Advance and press the band's own buttons. A launch is only noted, as a pair
// of path and arguments, and reported as a success, so no process is started.
class RecordingLauncher final : public IProcessLauncher {
public:
    bool Start(const std::string& path, const std::vector<std::string>& arguments) override {
        started.emplace_back(path, arguments);
        return true;
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> started;
};

class MainFormBandTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::EnsureQApplication();
        // The desktop files written at the end live in this test's folder.
        qputenv("XDG_DATA_HOME", home.File("data").c_str());
        // Stored before the window is built, because a window reads this setting when it is
        // constructed.
        KVOptions::SetAutopatchEnabled(registry, true);
        program = std::make_unique<Program>(ui, check, clock, launcher, registry);
        link =
            std::make_unique<KVCommLink>(check, KVProducts::ProductList(), program->startup(), clock, clock);
        editors.Register(EditorClasses::kDefaultControl,
                         [](const EditorServices&, QWidget* parent) { return new StartPage(parent); });
        // The scripted result is set before the window exists, so a check finds it however early
        // it runs.
        check.results = {2};
        form = std::make_unique<MainForm>(*program, *link, editors);
        form->Initialize(QString());
        form->resize(800, 600);
        form->show();
    }

    void Advance(uint32_t ms) { AdvanceBand(clock, form->UpdateBand()->Model(), ms); }

    // Members are destroyed from the last to the first: the window goes before the editors, link
    // and program it refers to, and the folder goes after the registry stored in it.
    testkit::TempFolder home{"mainform-band"};
    platform::RegistryStore registry{home.File("registry")};
    testkit::RecordingUi ui;
    testkit::ManualClock clock{1000};
    ScriptedUpdateCheck check{clock};
    RecordingLauncher launcher;
    std::unique_ptr<Program> program;
    std::unique_ptr<KVCommLink> link;
    ProductEditorFactory editors;
    std::unique_ptr<MainForm> form;
};

TEST_F(MainFormBandTest, BandRisesFromTheBottomEdgeAndTheEditorMakesRoom) {
    SoftwareUpdateBand* band = form->UpdateBand();
    ASSERT_NE(band, nullptr);
    QWidget* client = form->centralWidget();
    EXPECT_FALSE(band->isVisibleTo(form.get()));
    EXPECT_EQ(form->UIWidget()->height(), client->height());

    Advance(2000 + 100); // the offer, then 100 ms of the slide: 10 pixels
    EXPECT_TRUE(band->isVisibleTo(form.get()));
    EXPECT_EQ(band->y(), client->height() - 10);
    EXPECT_EQ(band->width(), client->width());
    EXPECT_EQ(band->height(), 34);
    EXPECT_EQ(form->UIWidget()->height(), client->height() - 10);

    // At 10 pixels per 100 ms a further second would carry the band to 110 pixels, but it stops at
    // its height of 34.
    Advance(1000);
    EXPECT_EQ(band->y(), client->height() - 34);
    EXPECT_EQ(form->UIWidget()->height(), band->y());

    band->findChild<QPushButton*>("NoButton")->click();
    Advance(1000);
    EXPECT_FALSE(band->isVisibleTo(form.get()));
    EXPECT_EQ(form->UIWidget()->height(), client->height());
}

TEST_F(MainFormBandTest, RestartClosesTheWindowAndStartsTheLauncherWithoutArguments) {
    // The offer comes after 2000 ms, and the remaining 1000 ms are more than the 340 ms the band
    // needs to rise fully.
    Advance(3000);
    check.results = {2, 3};
    form->UpdateBand()->findChild<QPushButton*>("YesButton")->click();
    Advance(2000);
    ASSERT_EQ(form->UpdateBand()->Model().State(), SoftwareUpdateBandModel::RestartOffered);
    EXPECT_TRUE(launcher.started.empty());

    // No events are processed before the checks below, so the click itself has to start the
    // launcher before it returns.
    form->UpdateBand()->findChild<QPushButton*>("RestartButton")->click();
    const std::string launcherPath = (platform::ProgramFolder() / "KVLink").string();
    EXPECT_THAT(launcher.started, ElementsAre(Pair(launcherPath, IsEmpty())));
    // The start uses up the request, while the Update value stays in the store for the launcher to
    // find.
    EXPECT_TRUE(program->startup().RestartProgram.isEmpty());
    const std::unique_ptr<RegistryKey> key = KVRegistry::OpenSettingsKey(registry);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->Integers(QStringLiteral("Update")), 1);
}

} // namespace
} // namespace updateband_test
