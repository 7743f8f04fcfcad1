#pragma once
// Whole-file helpers for tests that compare what was written byte by byte.

#include <string>
#include <vector>

namespace testkit {

std::vector<unsigned char> ReadAll(const std::string& path);
// The whole file as text; empty when it cannot be read.
std::string ReadText(const std::string& path);
void WriteAll(const std::string& path, const std::vector<unsigned char>& bytes);
// Runs the bzip2 program with the arguments, reading `in` and writing `out`;
// returns its exit status.
int RunBzip2(const std::string& arguments, const std::string& in, const std::string& out);

} // namespace testkit
