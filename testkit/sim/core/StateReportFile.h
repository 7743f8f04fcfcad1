#pragma once
// The file that holds the simulated product's latest state report, for tests
// that drive the real programs from outside and read what the product holds.
// Each report goes to a temporary file beside it that is then renamed over
// it, so a reader sees the previous report or the new one, never a part.
// No fsync: the readers are running processes, not survivors of a crash.

#include <string>

namespace testkit {

class StateReportFile {
public:
    explicit StateReportFile(std::string path) : path_(std::move(path)) {}

    // Writes `text` unless it is what the file already holds from this
    // object; false when it cannot be written (the old report stays).
    bool Update(const std::string& text);
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::string written_;
    bool any_ = false;
};

} // namespace testkit
