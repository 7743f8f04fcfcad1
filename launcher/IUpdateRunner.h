#pragma once

#include <filesystem>
#include <string>

namespace launcher {

enum class UpdateOutcome {
    Installed, // the installation is up to date: the main program may start
    Failed,    // failed or abandoned after files were replaced: the request stays, the program does not start
    FailedUntouched, // failed before any installed file was replaced: the request stays, the program starts
                     // as it is
    Skipped,         // nothing may be installed by this build: the request stays, the program starts as it is
};

// Brings the installation in a folder up to date with the update server.
class IUpdateRunner {
public:
    virtual ~IUpdateRunner() = default;
    // On success, startupArguments receives the release's start-up arguments.
    virtual UpdateOutcome RunUpdate(const std::filesystem::path& folder, std::string& startupArguments) = 0;
};

} // namespace launcher
