#pragma once
// A stand-in for the package installer: it writes its process id to a file,
// then waits at a gate until the test lets it end.

#include "testkit/process/ChildGate.h"

#include <filesystem>
#include <fstream>
#include <optional>

namespace portfit_test {

class StandIn {
public:
    // Writes the script to `script`; its record and gate lie in `work`.
    StandIn(const std::filesystem::path& script, const std::filesystem::path& work)
        : record_(work / "ran"), gate_(work / "gate") {
        std::filesystem::create_directories(script.parent_path());
        const std::string partial = (work / "ran.new").string();
        std::ofstream(script) << "#!/bin/sh\necho $$ > '" << partial << "'\nmv '" << partial << "' '"
                              << record_.string() << "'\nread line < '" << gate_.Path().string() << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }

    // The stand-in's process id once it has run (bounded wait); nothing when it never ran.
    std::optional<pid_t> WaitForRun() {
        pid_t pid = 0;
        if (!testkit::WaitUntil([&] { return bool(std::ifstream(record_) >> pid); }))
            return std::nullopt;
        return pid;
    }
    bool Release() { return gate_.Open(); }

private:
    std::filesystem::path record_;
    testkit::ChildGate gate_;
};

} // namespace portfit_test
