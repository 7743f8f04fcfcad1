#include "installer/ProcessLayer.h"

#include "installer/LastLine.h"
#include "platform/FileDescriptor.h"
#include "platform/Process.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace installer {

namespace {

class SpawnedChild final : public IChildProcess {
public:
    SpawnedChild(platform::Process process, platform::FileDescriptor errors)
        : process_(std::move(process)), errors_(std::move(errors)) {}

    std::optional<ChildEnd> Ended() override {
        ReadErrors();
        const std::optional<platform::ProcessExit> exit = process_.Poll();
        if (!exit)
            return std::nullopt;
        // What it wrote just before it ended.
        ReadErrors();
        return ChildEnd{exit->exitCode, exit->signal, lastLine_.Get()};
    }

private:
    // Whatever has arrived, without waiting: the pipe's own end never blocks,
    // and something the installer started may keep the other end open.
    void ReadErrors() {
        char buffer[4096];
        while (errors_.Valid()) {
            const ssize_t count = ::read(errors_.Get(), buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0) {
                if (count == 0 || errno != EAGAIN)
                    errors_.Reset();
                return;
            }
            lastLine_.Add(std::string_view(buffer, static_cast<size_t>(count)));
            // Still seen in a terminal or the session's log, as if not caught.
            [[maybe_unused]] const ssize_t passed =
                ::write(STDERR_FILENO, buffer, static_cast<size_t>(count));
        }
    }

    platform::Process process_;
    platform::FileDescriptor errors_;
    LastLine lastLine_;
};

} // namespace

StartResult ProcessLayer::Start(const std::string& program, const std::vector<std::string>& arguments) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return StartResult{errno, nullptr};
    platform::FileDescriptor readEnd(ends[0]);
    platform::FileDescriptor writeEnd(ends[1]);
    // Only this side is non-blocking: the installer writes as it always does.
    ::fcntl(readEnd.Get(), F_SETFL, ::fcntl(readEnd.Get(), F_GETFL) | O_NONBLOCK);
    platform::Process process = platform::Process::Start(program, arguments, writeEnd.Get());
    if (!process.Started())
        return StartResult{process.Error(), nullptr};
    // The child holds its own copy; ours would keep the pipe from ever ending.
    writeEnd.Reset();
    return StartResult{0, std::make_unique<SpawnedChild>(std::move(process), std::move(readEnd))};
}

} // namespace installer
