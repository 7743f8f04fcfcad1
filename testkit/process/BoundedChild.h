#pragma once
// Runs work in a child process that the kernel stops after cpuSeconds of
// processor time, or after waitSeconds in all (a read or open that blocks),
// so quadratic work or a blocking open fails the test instead of hanging it.
// Callers pick limits far above what the work needs on any machine; the bound
// is a safety net, not a measurement.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace testkit {

// True when work returned true in the child within the limits.
inline bool FinishesInChild(int cpuSeconds, int waitSeconds, const std::function<bool()>& work) {
    pid_t pid = ::fork();
    if (pid == 0) {
        rlimit cpu{static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds + 1)};
        ::setrlimit(RLIMIT_CPU, &cpu);
        ::alarm(static_cast<unsigned>(waitSeconds));
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace testkit
