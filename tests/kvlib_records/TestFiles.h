#pragma once
// Temporary folders and whole-file helpers for the record and image tests.

#include <string>
#include <vector>

namespace testfiles {

// A fresh folder under /tmp, removed with everything in it when destroyed.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    std::vector<std::string> Names() const;

private:
    std::string path_;
};

std::vector<unsigned char> ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::vector<unsigned char>& bytes);
// Runs the bzip2 program with the arguments, reading `in` and writing `out`;
// returns its exit status.
int RunBzip2(const std::string& arguments, const std::string& in, const std::string& out);

} // namespace testfiles
