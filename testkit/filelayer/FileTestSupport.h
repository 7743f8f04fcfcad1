#pragma once
// Written files, listings and forked children for the file-layer tests
// (whole files are read with FileBytes.h's ReadText).

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testkit {

void WriteFile(const std::filesystem::path& path, const std::string& content);
// Every name below folder, relative to it, sorted.
std::vector<std::string> Listing(const std::filesystem::path& folder);
// Runs body in a forked child; its return value is the exit status, -1 when
// the child did not exit normally (a signal, say SIGXFSZ).
int RunInChild(const std::function<int()>& body);

} // namespace testkit
