/*
 * Scripts the update check, prepares the settings store and moves virtual time for tests of the
 * band. AdvanceBand alternates clock steps with the band's due timers, so a timer sees the clock
 * at its own due time and not at the end of the whole span.
 */
#include "testkit/updateband/UpdateBandFixture.h"

#include "app/core/settings/KVRegistry.h"
#include "testkit/clock/ManualClock.h"

#include <algorithm>
#include <cstdlib>

namespace testkit {

int ScriptedUpdateCheck::StateCalls() const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), "GetState"));
}

int32_t ScriptedUpdateCheck::UC_GetState() {
    calls.push_back("GetState");
    // With 3 and 5 queued, four calls give 3, 5, 5, 5; with nothing ever queued the state is 0.
    if (!results.empty()) {
        last_ = results.front();
        results.pop_front();
    }
    return last_;
}

UpdateBandFixture::UpdateBandFixture()
    : storeFile(folder.FsPath() / "KVLink" / "registry"), store(storeFile) {}

void UpdateBandFixture::SetNoAutopatch(std::optional<int32_t> value) {
    if (!value)
        return;
    bool created = false;
    ASSERT_TRUE(store.CreateKey(app::KVRegistry::kSettingsPath, created));
    // The value is stored as little-endian bytes: 258 becomes 2, 1, 0, 0.
    const uint32_t v = static_cast<uint32_t>(*value);
    ASSERT_TRUE(store.SetValue(
        app::KVRegistry::kSettingsPath, "NoAutopatch",
        {platform::RegDword, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}}));
}

std::optional<platform::RegistryValue> UpdateBandFixture::Value(const char* name) {
    return store.GetValue(app::KVRegistry::kSettingsPath, name);
}

void UpdateBandFixture::BlockWrites(const char* suffix) {
    std::filesystem::path blocker = storeFile;
    blocker += suffix;
    std::filesystem::remove(blocker);
    std::filesystem::create_directories(blocker);
}

void AdvanceBand(testkit::ManualClock& clock, app::SoftwareUpdateBandModel& band, uint32_t ms) {
    const uint32_t end = clock.Milliseconds() + ms;
    for (;;) {
        const std::optional<int32_t> next = band.MillisecondsToNextTimer();
        const uint32_t left = end - clock.Milliseconds();
        // A timer due exactly at the end still runs. With one due every 1000 ms and a span of
        // 2500, it runs at 1000 and 2000, then the clock jumps the last 500.
        if (!next || static_cast<uint32_t>(*next) > left) {
            clock.Set(end);
            return;
        }
        clock.Advance(static_cast<uint32_t>(*next));
        band.RunDueTimers();
    }
}

} // namespace testkit
