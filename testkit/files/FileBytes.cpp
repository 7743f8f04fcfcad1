/*
 * Reads and writes whole files in binary mode, so no byte is translated, and runs bzip2 through
 * the shell with its input and output redirected to files.
 */
#include "testkit/files/FileBytes.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

namespace testkit {

std::vector<unsigned char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int RunBzip2(const std::string& arguments, const std::string& in, const std::string& out) {
    // The paths come from a TempFolder and hold no shell characters.
    std::string command = "bzip2 " + arguments + " <'" + in + "' >'" + out + "'";
    int status = std::system(command.c_str());
    // The status is the shell's: 127 when it finds no bzip2 program, -1 when the command did not
    // exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace testkit
