#include "platform/Process.h"

#include <cerrno>
#include <csignal>
#include <iostream>
#include <iterator>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace platform {

namespace {

// waitpid, again when a signal interrupts it.
pid_t WaitFor(pid_t pid, int& status, int options) {
    pid_t result;
    do
        result = waitpid(pid, &status, options);
    while (result < 0 && errno == EINTR);
    return result;
}

// Only an absolute path: a bare name would be searched for, a relative one
// taken from whatever the current folder happens to be.
bool IsAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

// argv for path and its arguments; it points into both, which must outlive it.
std::vector<char*> ArgumentVector(const std::string& path, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// A caller may ignore broken pipes for itself, or start from a thread that
// blocks signals; the program it starts gets the defaults, as when it is
// started on its own. These are the dispositions put back; the mask is emptied.
constexpr int kDefaultSignals[] = {SIGPIPE};

// The attributes every child starts with, released with the object.
class SpawnAttributes {
public:
    SpawnAttributes() { error_ = posix_spawnattr_init(&attributes_); }
    ~SpawnAttributes() {
        if (error_ == 0)
            posix_spawnattr_destroy(&attributes_);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    int SetDefaultSignals() {
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int signal : kDefaultSignals)
            sigaddset(&defaults, signal);
        sigset_t none;
        sigemptyset(&none);
        if (int error = posix_spawnattr_setsigdefault(&attributes_, &defaults))
            return error;
        if (int error = posix_spawnattr_setsigmask(&attributes_, &none))
            return error;
        return posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    int Error() const { return error_; }
    const posix_spawnattr_t* Get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
    int error_ = 0;
};

// The same defaults for a program that replaces the caller. exec keeps an
// ignored signal ignored and the mask as it is, so they are set here, and put
// back when the exec fails and the caller goes on.
class DefaultSignalsForExec {
public:
    DefaultSignalsForExec() {
        struct sigaction usual {};
        usual.sa_handler = SIG_DFL;
        sigemptyset(&usual.sa_mask);
        for (std::size_t i = 0; i < std::size(kDefaultSignals); ++i)
            ::sigaction(kDefaultSignals[i], &usual, &previous_[i]);
        sigset_t none;
        sigemptyset(&none);
        pthread_sigmask(SIG_SETMASK, &none, &previousMask_);
    }
    ~DefaultSignalsForExec() {
        pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        for (std::size_t i = 0; i < std::size(kDefaultSignals); ++i)
            ::sigaction(kDefaultSignals[i], &previous_[i], nullptr);
    }
    DefaultSignalsForExec(const DefaultSignalsForExec&) = delete;
    DefaultSignalsForExec& operator=(const DefaultSignalsForExec&) = delete;

private:
    struct sigaction previous_[std::size(kDefaultSignals)]{};
    sigset_t previousMask_;
};

// Where the child's standard error goes, released with the object.
class SpawnFileActions {
public:
    SpawnFileActions() { error_ = posix_spawn_file_actions_init(&actions_); }
    ~SpawnFileActions() {
        if (error_ == 0)
            posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;

    int ErrorOutputTo(int fd) { return posix_spawn_file_actions_adddup2(&actions_, fd, STDERR_FILENO); }
    int Error() const { return error_; }
    const posix_spawn_file_actions_t* Get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
    int error_ = 0;
};

} // namespace

Process Process::Start(const std::string& path, const std::vector<std::string>& arguments) {
    return Start(path, arguments, -1);
}

Process Process::Start(const std::string& path, const std::vector<std::string>& arguments, int errorOutput) {
    if (!IsAbsolute(path))
        return Process(-1, EINVAL);
    std::vector<char*> argv = ArgumentVector(path, arguments);
    SpawnAttributes attributes;
    int error = attributes.Error();
    if (error == 0)
        error = attributes.SetDefaultSignals();
    SpawnFileActions actions;
    if (error == 0 && errorOutput >= 0) {
        error = actions.Error();
        if (error == 0)
            error = actions.ErrorOutputTo(errorOutput);
    }
    pid_t pid = -1;
    // The one place that starts a program. glibc reports a failed exec here,
    // not as a child that exits with 127.
    if (error == 0)
        error = posix_spawn(&pid, path.c_str(), errorOutput >= 0 ? actions.Get() : nullptr, attributes.Get(),
                            argv.data(), environ);
    return error == 0 ? Process(pid, 0) : Process(-1, error);
}

int Process::Replace(const std::string& path, const std::vector<std::string>& arguments) {
    if (!IsAbsolute(path))
        return EINVAL;
    std::vector<char*> argv = ArgumentVector(path, arguments);
    // What the caller wrote but did not flush yet would be lost with its
    // process; flushed while its own broken-pipe handling still holds.
    std::cout.flush();
    std::cerr.flush();
    DefaultSignalsForExec defaults;
    ::execv(path.c_str(), argv.data());
    const int error = errno;
    return error;
}

Process::RunResult Process::Run(const std::string& path, const std::vector<std::string>& arguments) {
    Process child = Start(path, arguments);
    if (!child.Started())
        return RunResult{child.Error(), ProcessExit{}};
    return RunResult{0, child.Wait()};
}

Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), error_(other.error_), exit_(std::move(other.exit_)) {}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        Process old(std::move(*this));
        pid_ = std::exchange(other.pid_, -1);
        error_ = other.error_;
        exit_ = std::move(other.exit_);
    }
    return *this;
}

Process::~Process() {
    if (pid_ > 0 && !exit_)
        ReapInBackground(pid_);
}

std::optional<ProcessExit> Process::Poll() {
    return Collect(WNOHANG);
}

ProcessExit Process::Wait() {
    return *Collect(0);
}

std::optional<ProcessExit> Process::Collect(int options) {
    if (exit_)
        return exit_;
    int status = 0;
    const pid_t result = pid_ > 0 ? WaitFor(pid_, status, options) : -1;
    if (result == 0)
        return std::nullopt;
    if (result < 0) // never started, or reaped by someone else: how it ended is unknown
        exit_ = ProcessExit{};
    else if (WIFSIGNALED(status))
        exit_ = ProcessExit{-1, WTERMSIG(status)};
    else
        exit_ = ProcessExit{WEXITSTATUS(status), 0};
    return exit_;
}

void Process::ReapInBackground(pid_t pid) {
    if (pid <= 0)
        return;
    try {
        std::thread([pid] {
            int status = 0;
            WaitFor(pid, status, 0);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child stays a zombie until this program ends.
    }
}

} // namespace platform
