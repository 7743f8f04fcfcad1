#pragma once
// Starting the package installer and asking whether it has ended, behind a
// seam so that the installer's logic is tested without starting anything.

#include <memory>
#include <string>
#include <vector>

namespace portfit {

// A started program. Destroying it lets go of the program without ending it.
class IChildProcess {
public:
    virtual ~IChildProcess() = default;
    // False while the program runs.
    virtual bool HasEnded() = 0;
};

// The started program, or the errno of a failed start.
struct StartResult {
    int error = 0;
    std::unique_ptr<IChildProcess> child;
};

class IProcessLayer {
public:
    virtual ~IProcessLayer() = default;
    // Starts the program at an absolute path with the arguments, without waiting.
    virtual StartResult Start(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

} // namespace portfit
