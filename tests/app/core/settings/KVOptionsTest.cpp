// The automatic update option reads the same whether or not something else
// created the settings key: only a stored 0 turns checks on.

#include "app/core/settings/KVOptions.h"
#include "app/core/settings/KVRegistry.h"
#include "platform/RegistryStore.h"
#include "testkit/files/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

struct StoredCase {
    const char* name;
    bool key;                                  // the settings key exists
    std::optional<std::vector<uint8_t>> value; // "NoAutopatch"'s bytes, when stored
    bool enabled;
};

class KVOptionsAutopatch : public ::testing::TestWithParam<StoredCase> {
protected:
    testkit::TempFolder temp{"kvoptions"};
    platform::RegistryStore store{temp.FsPath() / "KVLink" / "registry"};
};

TEST_P(KVOptionsAutopatch, OnlyAStoredZeroTurnsChecksOn) {
    const StoredCase& c = GetParam();
    if (c.key) {
        // As another part of the program leaves it (the recent files).
        const std::unique_ptr<app::RegistryKey> key = app::KVRegistry::CreateSettingsKey(store);
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->SetStringArrays("MRUList", {"/home/user/a.kvlight"}));
    }
    if (c.value) {
        ASSERT_TRUE(store.SetValue(app::KVRegistry::kSettingsPath, "NoAutopatch",
                                   platform::RegistryValue{platform::RegDword, *c.value}));
    }
    EXPECT_EQ(app::KVOptions::AutopatchEnabled(store), c.enabled);

    // Toggling from what the user saw gives the other state, and back.
    app::KVOptions::SetAutopatchEnabled(store, !c.enabled);
    EXPECT_EQ(app::KVOptions::AutopatchEnabled(store), !c.enabled);
    app::KVOptions::SetAutopatchEnabled(store, c.enabled);
    EXPECT_EQ(app::KVOptions::AutopatchEnabled(store), c.enabled);
}

INSTANTIATE_TEST_SUITE_P(Table, KVOptionsAutopatch,
                         ::testing::Values(StoredCase{"NoKey", false, std::nullopt, false},
                                           StoredCase{"KeyWithoutValue", true, std::nullopt, false},
                                           StoredCase{"Zero", true, std::vector<uint8_t>{0, 0, 0, 0}, true},
                                           StoredCase{"One", true, std::vector<uint8_t>{1, 0, 0, 0}, false},
                                           StoredCase{"Other", true, std::vector<uint8_t>{2, 0, 0, 0}, false},
                                           StoredCase{"ShortValue", true, std::vector<uint8_t>{}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
