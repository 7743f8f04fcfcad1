#include "platform/Process.h"
#include "testkit/files/TempFolder.h"
#include "testkit/process/ChildGate.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using platform::Process;
using platform::ProcessExit;

namespace platform {
void PrintTo(const ProcessExit& exit, std::ostream* out) {
    *out << "{exit code " << exit.exitCode << ", signal " << exit.signal << "}";
}
} // namespace platform

namespace {

// The starting thread ignores broken pipes and blocks SIGTERM, as a program
// may; what it starts must not inherit either.
class HostileSignalState {
public:
    HostileSignalState() {
        previousPipe_ = std::signal(SIGPIPE, SIG_IGN);
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &term, &previousMask_);
    }
    ~HostileSignalState() {
        pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        std::signal(SIGPIPE, previousPipe_);
    }

private:
    void (*previousPipe_)(int);
    sigset_t previousMask_;
};

// The signal handling a failed Replace must leave as it found it.
bool PipeIgnoredAndTermBlocked() {
    struct sigaction pipe {};
    sigaction(SIGPIPE, nullptr, &pipe);
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return pipe.sa_handler == SIG_IGN && sigismember(&mask, SIGTERM) == 1;
}

// Replaces a child of this test with the program; how it ended. 127 when
// Replace returned.
ProcessExit ReplaceInChild(const std::string& path, const std::vector<std::string>& arguments) {
    const pid_t pid = fork();
    if (pid == 0) {
        [[maybe_unused]] const int error = Process::Replace(path, arguments);
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return ProcessExit{};
    return WIFSIGNALED(status) ? ProcessExit{-1, WTERMSIG(status)} : ProcessExit{WEXITSTATUS(status), 0};
}

TEST(Process, AStartThatCannotHappenSaysWhy) {
    HostileSignalState hostile;
    testkit::TempFolder folder{"kvproc"};
    const std::filesystem::path plain = folder.FsPath() / "not executable";
    std::ofstream(plain) << "#!/bin/sh\n";
    struct Case {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {(folder.FsPath() / "missing").string(), ENOENT},
        {"sh", EINVAL},     // a bare name is never searched for
        {"bin/sh", EINVAL}, // nor a relative path taken from the current folder
        {"", EINVAL},
        {plain.string(), EACCES},
        {folder.FsPath().string(), EACCES}, // a folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Process child = Process::Start(c.path, {});
        EXPECT_FALSE(child.Started());
        EXPECT_EQ(child.Error(), c.error);
        EXPECT_EQ(child.Pid(), -1);
        EXPECT_EQ(Process::Run(c.path, {"x"}).error, c.error);
        EXPECT_EQ(Process::Replace(c.path, {"x"}), c.error);
        EXPECT_TRUE(PipeIgnoredAndTermBlocked()) << "the caller goes on as it was";
    }
}

TEST(Process, RunReturnsHowTheProgramEnded) {
    HostileSignalState hostile;
    struct Case {
        const char* script;
        ProcessExit exit;
    };
    const Case cases[] = {
        {"exit 0", {0, 0}},
        {"exit 3", {3, 0}},
        {"exit 255", {255, 0}},
        {"kill -TERM $$", {-1, SIGTERM}},
        // A shell that starts with SIGPIPE ignored can never take it back.
        {"kill -PIPE $$", {-1, SIGPIPE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Process::RunResult result = Process::Run("/bin/sh", {"-c", c.script});
        EXPECT_EQ(result.error, 0);
        EXPECT_EQ(result.exit, c.exit);
        EXPECT_EQ(ReplaceInChild("/bin/sh", {"-c", c.script}), c.exit) << "in place of its caller";
    }
}

TEST(Process, ArgumentsReachTheProgramUnchanged) {
    testkit::TempFolder folder{"kvproc"};
    const std::filesystem::path out = folder.FsPath() / "arguments";
    const std::vector<std::string> arguments = {
        "two words",
        "\"double quoted\"",
        "'single quoted'",
        "$HOME",
        "`id`",
        "*",
        "back\\slash",
        "",
        "tab\tand\nnewline",
        "-c",
    };
    std::vector<std::string> argv = {"-c", "printf '%s\\0' \"$@\" > \"$0\"", out.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ASSERT_EQ(Process::Run("/bin/sh", argv).exit, (ProcessExit{0, 0}));

    std::string expected;
    for (const std::string& argument : arguments)
        expected += argument + '\0';
    std::ostringstream written;
    written << std::ifstream(out, std::ios::binary).rdbuf();
    EXPECT_EQ(written.str(), expected);
}

// Standard error can be handed to a descriptor of the caller; standard
// output stays the caller's.
TEST(Process, StandardErrorGoesWhereTheCallerSays) {
    testkit::TempFolder folder{"kvproc"};
    const std::filesystem::path errors = folder.FsPath() / "errors";
    const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    Process child = Process::Start("/bin/sh", {"-c", "echo kept; echo first >&2; echo last >&2; exit 4"}, fd);
    ::close(fd);
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.Wait(), (ProcessExit{4, 0}));
    std::ostringstream written;
    written << std::ifstream(errors).rdbuf();
    EXPECT_EQ(written.str(), "first\nlast\n");
}

TEST(Process, PollAnswersWithoutWaiting) {
    testkit::TempFolder folder{"kvproc"};
    testkit::ChildGate gate(folder.FsPath() / "gate");
    Process child = Process::Start("/bin/sh", {"-c", "read line < \"$0\"; exit 7", gate.Path().string()});
    ASSERT_TRUE(child.Started());
    EXPECT_GT(child.Pid(), 0);
    EXPECT_EQ(child.Poll(), std::nullopt); // held at the gate

    ASSERT_TRUE(gate.Open());
    EXPECT_EQ(child.Wait(), (ProcessExit{7, 0}));
    EXPECT_EQ(child.Poll(), (ProcessExit{7, 0}));
    EXPECT_EQ(child.Wait(), (ProcessExit{7, 0}));
    int status = 0;
    EXPECT_EQ(waitpid(child.Pid(), &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// A child let go of while it runs, by the end of its object or by assigning
// another over it, is reaped when it ends: no zombie stays behind.
TEST(Process, AChildLetGoOfIsReapedWhenItEnds) {
    testkit::TempFolder folder{"kvproc"};
    testkit::ChildGate first(folder.FsPath() / "first"), second(folder.FsPath() / "second");
    pid_t pids[2] = {};
    {
        Process child = Process::Start("/bin/sh", {"-c", "read line < \"$0\"", first.Path().string()});
        pids[0] = child.Pid();
        child = Process::Start("/bin/sh", {"-c", "read line < \"$0\"", second.Path().string()});
        pids[1] = child.Pid();
        ASSERT_GT(pids[0], 0);
        ASSERT_GT(pids[1], 0);
    }
    ASSERT_TRUE(first.Open());
    ASSERT_TRUE(second.Open());
    for (pid_t pid : pids) {
        EXPECT_TRUE(testkit::WaitUntil([pid] { return testkit::IsGone(pid); })) << "zombie " << pid;
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
}

} // namespace
