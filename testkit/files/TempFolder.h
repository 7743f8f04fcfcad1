#pragma once
// A fresh folder under the system's temporary folder, removed with everything
// in it when destroyed. Every test that needs files of its own makes one.

#include <filesystem>
#include <string>
#include <vector>

namespace testkit {

class TempFolder {
public:
    // prefix names the folder ("<prefix>-XXXXXX") so that a leftover shows who made it.
    explicit TempFolder(const std::string& prefix = "kvtest");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::filesystem::path FsPath() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // The names of the entries directly inside, in no particular order.
    std::vector<std::string> Names() const;

private:
    std::string path_;
};

} // namespace testkit
