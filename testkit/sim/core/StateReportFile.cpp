#include "testkit/sim/core/StateReportFile.h"

#include "platform/SafeFileWriter.h"

namespace testkit {

bool StateReportFile::Update(const std::string& text) {
    if (any_ && text == written_)
        return true;
    // Replaced whole, so a reader never sees half a report.
    if (platform::SafeFileWriter::Replace(path_, text))
        return false;
    written_ = text;
    any_ = true;
    return true;
}

} // namespace testkit
