// The signing key an update check needs, from the build or, in a keyless
// build, from the environment.

#include "patcher/check/UpdateCheck.h"
#include "patcher/download/LibraryInitialization.h"
#include "patcher/engine/BuildSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

using namespace Mirava::Patcher;

namespace {

template <typename E, typename F> std::string ThrownText(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

TEST(BuildSettingsKey, BlankKeyRefusedAndEnvironmentOnlyForKeylessBuilds) {
    EXPECT_EQ(ThrownText<std::invalid_argument>([] { BuildSettings::RequireSigningKey(""); }),
              "publicKey: No update signing key is configured.");
    EXPECT_EQ(ThrownText<std::invalid_argument>([] { BuildSettings::RequireSigningKey("ab"); }),
              "(nothing thrown)");
    LibraryGuard guard;
    EXPECT_EQ(ThrownText<std::invalid_argument>([] {
                  CreateUpdateCheck("KVLink", "http://127.0.0.1:1/x", "",
                                    std::filesystem::temp_directory_path());
              }),
              "publicKey: No update signing key is configured.");

    ::setenv("KVLINK_UPDATE_PUBLIC_KEY", "0123", 1);
    const std::string effective = BuildSettings::EffectiveUpdatePublicKey();
    ::unsetenv("KVLINK_UPDATE_PUBLIC_KEY");
    if (BuildSettings::UpdatePublicKey().empty())
        EXPECT_EQ(effective, "0123"); // a keyless build may be pointed at a test key
    else
        EXPECT_EQ(effective, BuildSettings::UpdatePublicKey()); // a keyed build never is
}

} // namespace
