/*
 * Imitates record files with a map: lines gather in write_, a save stores them under a path, and a
 * load copies them to read_.
 */
#include "testkit/documents/RecordFileFake.h"

namespace testkit {

int32_t RecordFileFake::SerReadLoad(const std::string& path) {
    // A scripted code wins even when the file exists.
    if (auto code = loadCodes.find(path); code != loadCodes.end())
        return code->second;
    auto file = files.find(path);
    if (file == files.end())
        return 1;
    read_ = file->second;
    return 0;
}

void RecordFileFake::SerLineArgSet(int32_t index, const std::u16string& value) {
    // Setting index 2 on an empty line gives three arguments, the first two empty.
    if (line_.size() <= static_cast<size_t>(index))
        line_.resize(static_cast<size_t>(index) + 1);
    line_[static_cast<size_t>(index)] = value;
}

int32_t RecordFileFake::SerWriteSave(const std::string& path) {
    if (saveCode == 0)
        files[path] = write_;
    return saveCode;
}

} // namespace testkit
