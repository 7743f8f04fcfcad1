// The package installer that Portfit starts on Linux. It changes the system as
// root, so it is never run here; what is checked is that the shell reads it and
// that the rule it writes is the project's rule, unchanged by the build.

#include "testkit/files/FileBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(PackageInstaller, CarriesTheProjectsUdevRuleAndParses) {
    const fs::path script = fs::path(std::getenv("KVLINK_OUT_DIR")) / "Drivers/install-adapter-access";
    ASSERT_TRUE(fs::exists(script));
    EXPECT_NE(fs::status(script).permissions() & fs::perms::others_exec, fs::perms::none);

    const std::string text = testkit::ReadText(script);
    const std::string begin = "<<'RULE'\n";
    const std::string end = "\nRULE\n";
    const size_t from = text.find(begin);
    ASSERT_NE(from, std::string::npos);
    const size_t to = text.find(end, from);
    ASSERT_NE(to, std::string::npos);
    std::string rule = testkit::ReadText(fs::path(KVLINK_SOURCE_DIR) / "packaging/udev/70-kvlink.rules");
    while (!rule.empty() && rule.back() == '\n')
        rule.pop_back();
    EXPECT_EQ(text.substr(from + begin.size(), to - from - begin.size()), rule);

    EXPECT_EQ(std::system(("sh -n '" + script.string() + "'").c_str()), 0);
}

} // namespace
