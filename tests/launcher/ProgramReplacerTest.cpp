// The launcher's way into the main program, where it cannot be run: the
// launcher goes on as it was, to show why.

#include "launcher/ProgramReplacer.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(ProgramReplacer, AProgramThatCannotRunLeavesTheLauncherAsItWas) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &before), 0);

    launcher::ProgramReplacer replacer;
    EXPECT_FALSE(replacer.StartProgram("/nonexistent/KVLink.bin", {"a", "b c"}));
    EXPECT_FALSE(replacer.StartProgram("/dev/null", {})); // there, but not a program

    struct sigaction after {};
    ASSERT_EQ(::sigaction(SIGPIPE, &before, &after), 0);
    EXPECT_EQ(after.sa_handler, SIG_IGN) << "the launcher's own broken-pipe handling is back";
}

} // namespace
