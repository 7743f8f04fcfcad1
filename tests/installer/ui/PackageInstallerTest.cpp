// The package installer that Portfit starts on Linux. It changes the system as
// root, so it is never run here; what is checked is that the shell reads it and
// that the rule it writes is the project's rule, unchanged by the build.

#include "testkit/files/FileBytes.h"
#include "testkit/files/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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

// Without pkexec a user cannot gain the right to install the rule; Portfit
// shows the script's last line, so that line says which package brings it.
// Run as an unprivileged user only, and only where pkexec is missing.
TEST(PackageInstaller, WithoutPkexecSaysWhichPackageProvidesIt) {
    for (const char* folder : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"})
        if (fs::exists(fs::path(folder) / "pkexec"))
            GTEST_SKIP() << "pkexec is installed here";
    std::string asUser;
    if (::geteuid() == 0) {
        if (!fs::exists("/usr/bin/setpriv"))
            GTEST_SKIP() << "no way to run the script as another user";
        asUser = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    testkit::TempFolder folder("kvpkexec");
    fs::permissions(folder.FsPath(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
    const fs::path script = folder.FsPath() / "install-adapter-access";
    fs::copy_file(fs::path(std::getenv("KVLINK_OUT_DIR")) / "Drivers/install-adapter-access", script);
    const fs::path errors = folder.FsPath() / "errors";
    const std::string command =
        asUser + "/bin/sh '" + script.string() + "' </dev/null >/dev/null 2>'" + errors.string() + "'";
    // The redirections are made by our own shell, before the user changes.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    const std::string text = testkit::ReadText(errors);
    EXPECT_NE(text.find("pkexec is not installed"), std::string::npos) << text;
    EXPECT_NE(text.find("\"pkexec\""), std::string::npos) << text;
    EXPECT_NE(text.find("policykit-1"), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
}

} // namespace
