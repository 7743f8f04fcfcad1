#pragma once
// Starting other programs, behind a seam so that logic can be tested without
// starting anything.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

// A started program whose end its starter asks about. Destroying it lets go
// of the program, which goes on and is reaped when it ends.
class IWatchedProgram {
public:
    virtual ~IWatchedProgram() = default;
    // Its exit code once it has ended, -1 when a signal ended it; empty while it runs.
    virtual std::optional<int> ExitCode() = 0;
};

class IProcessLauncher {
public:
    virtual ~IProcessLauncher() = default;
    // Starts the program at an absolute path without waiting; false on failure.
    virtual bool Start(const std::string& path, const std::vector<std::string>& arguments) = 0;
    // The same, keeping hold of the started program; null on failure. A
    // launcher that cannot watch what it starts reports it as ended with 0.
    virtual std::unique_ptr<IWatchedProgram> StartWatched(const std::string& path,
                                                          const std::vector<std::string>& arguments);
};

} // namespace app
