#pragma once
// What the band tests share: a scripted update check behind the library
// seam, the real settings store in a temporary folder, virtual time.

#include "app/core/startup/Startup.h"
#include "app/core/update/SoftwareUpdateBandModel.h"
#include "platform/Clock.h"
#include "platform/RegistryStore.h"
#include "testkit/clock/ManualClock.h"
#include "testkit/files/TempFolder.h"
#include "testkit/link/FakeLinkApi.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testkit {

// The library's update check as the band sees it: UC_GetState hands out the
// scripted results in order and then repeats the last one.
class ScriptedUpdateCheck final : public testkit::FakeLinkApi {
public:
    explicit ScriptedUpdateCheck(platform::IClock& clock) : FakeLinkApi(&clock) {}

    std::deque<int32_t> results;
    std::u16string changeLog;
    std::vector<std::string> calls;

    int StateCalls() const;

    void UC_Begin() override { calls.push_back("Begin"); }
    int32_t UC_GetState() override;
    void UC_GetChangeLog(std::u16string& out) override {
        calls.push_back("GetChangeLog");
        out = changeLog;
    }
    void UC_DownloadUpdate() override { calls.push_back("DownloadUpdate"); }
    void UC_Reset() override { calls.push_back("Reset"); }

private:
    int32_t last_ = 0;
};

// Moves virtual time forward by ms, running the band's timers as they fall due.
void AdvanceBand(testkit::ManualClock& clock, app::SoftwareUpdateBandModel& band, uint32_t ms);

class UpdateBandFixture : public ::testing::Test {
protected:
    UpdateBandFixture();

    // "NoAutopatch" in the settings key (the key is created); nothing: no key.
    void SetNoAutopatch(std::optional<int32_t> value);
    std::optional<platform::RegistryValue> Value(const char* name);
    // Blocks every write of the store while reads go on (lock or temporary
    // file name taken by a folder).
    void BlockWrites(const char* suffix);

    void Advance(app::SoftwareUpdateBandModel& band, uint32_t ms) { AdvanceBand(clock, band, ms); }

    testkit::TempFolder folder{"kvband"};
    std::filesystem::path storeFile;
    platform::RegistryStore store;
    testkit::ManualClock clock{1000};
    ScriptedUpdateCheck check{clock};
    app::Startup startup;
};

} // namespace testkit
