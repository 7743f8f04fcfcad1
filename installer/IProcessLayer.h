#pragma once
// Starting the package installer and asking whether it has ended, behind a
// seam so that the installer's logic is tested without starting anything.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace installer {

// How a started program ended, with the last line it wrote to standard
// error (empty when it wrote none).
struct ChildEnd {
    int exitCode = 0; // -1 when a signal ended it
    int signal = 0;   // 0 when it exited on its own
    std::string lastErrorLine;
};

// A started program. Destroying it lets go of the program without ending it.
class IChildProcess {
public:
    virtual ~IChildProcess() = default;
    // Empty while the program runs.
    virtual std::optional<ChildEnd> Ended() = 0;
};

// The started program, or the errno of a failed start.
struct StartResult {
    int error = 0;
    std::unique_ptr<IChildProcess> child;
};

class IProcessLayer {
public:
    virtual ~IProcessLayer() = default;
    // Starts the program at an absolute path with the arguments, without
    // waiting, and keeps the last line of its standard error.
    virtual StartResult Start(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

} // namespace installer
