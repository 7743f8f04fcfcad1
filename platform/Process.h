#pragma once
// Starting another program: an absolute path and an argument vector, never a
// shell, so no text can change what runs. A Process owns its child until the
// child is waited for; one it lets go of is reaped in the background, so no
// program started without waiting stays a zombie while its starter runs.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {

// How a child ended: its exit code, or the signal that ended it.
struct ProcessExit {
    int exitCode = -1; // -1 when a signal ended it
    int signal = 0;    // 0 when it exited on its own
    bool operator==(const ProcessExit&) const = default;
};

class Process {
public:
    // Starts path with the arguments (argv[0] is path) in the current folder
    // and environment, and does not wait. A path that is not absolute is
    // refused with EINVAL; otherwise Error() is what the start failed with
    // (ENOENT, EACCES, ...). The child's signals start at their defaults.
    static Process Start(const std::string& path, const std::vector<std::string>& arguments);
    // The same, with the child's standard error going to errorOutput (a
    // descriptor of the caller's, e.g. a pipe's write end, which the caller
    // keeps and closes); -1 leaves it as the caller's own.
    static Process Start(const std::string& path, const std::vector<std::string>& arguments, int errorOutput);
    // Runs path with the arguments in place of the calling process (exec),
    // under the same rules as Start: an absolute path, signals at their
    // defaults. Returns only when that failed, with the errno Start would
    // report; the caller then goes on with its signal handling as it was.
    [[nodiscard]] static int Replace(const std::string& path, const std::vector<std::string>& arguments);
    // Starts and waits; the errno when it could not be started.
    struct RunResult {
        int error = 0;
        ProcessExit exit;
    };
    static RunResult Run(const std::string& path, const std::vector<std::string>& arguments);

    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    // A child not yet waited for is handed to ReapInBackground.
    ~Process();

    bool Started() const { return error_ == 0; }
    int Error() const { return error_; }
    // The child's id; -1 when not started.
    pid_t Pid() const { return pid_; }

    // How the child ended, without waiting: empty while it runs. Once it has
    // ended (here or in Wait) the answer stays the same.
    std::optional<ProcessExit> Poll();
    // Waits for the child to end.
    ProcessExit Wait();

    // Reaps pid when it ends without the caller waiting: one thread per child
    // blocks in waitpid(pid). It touches nothing but the id, so nothing can be
    // destroyed under it, it reaps the moment the child ends (no polling, no
    // event loop needed, also while a program shuts down), and it never holds
    // up the end of the program, which simply ends it. A SIGCHLD handler would
    // be process-wide state that other code (Qt's own process start) also
    // claims; a timer would depend on an event loop and poll.
    static void ReapInBackground(pid_t pid);

private:
    Process(pid_t pid, int error) : pid_(pid), error_(error) {}
    std::optional<ProcessExit> Collect(int options);

    pid_t pid_ = -1;
    int error_ = 0;
    std::optional<ProcessExit> exit_;
};

} // namespace platform
