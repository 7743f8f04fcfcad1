/*
 * Replaces the report whole, by writing a temporary file beside it and renaming that over the
 * path, so a reader never finds half a report.
 */
#include "testkit/sim/StateReportFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace testkit {

bool StateReportFile::Update(const std::string& text) {
    // any_ lets a first report be written even when its text is empty.
    if (any_ && text == written_)
        return true;
    std::string temp = path_ + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n == 0 || errno != EINTR)
            ok = false;
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path_.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // Remembered only after the rename, so a failed text is tried again.
    written_ = text;
    any_ = true;
    return true;
}

} // namespace testkit
