#pragma once
// Record files kept in memory behind the link API, for the history's
// event-order tests: no disk, and a save or load can be told to fail.
// Round trips through real files use the real library instead.

#include "testkit/link/FakeLinkApi.h"

#include <map>
#include <string>
#include <vector>

namespace testkit {

using Line = std::vector<std::u16string>;

// Everything but the record files answers as the link fake does.
class RecordFileFake final : public FakeLinkApi {
public:
    std::map<std::string, std::vector<Line>> files;
    std::map<std::string, int32_t> loadCodes; // a path's load answers this code instead
    int32_t saveCode = 0;                     // SerWriteSave answers this (0: the file is stored)

    int32_t SerReadLoad(const std::string& path) override;
    int32_t SerReadLineCount() override { return static_cast<int32_t>(read_.size()); }
    void SerReadLineGet(int32_t index) override { line_ = read_.at(index); }
    void SerReadClear() override { read_.clear(); }
    int32_t SerLineArgCount() override { return static_cast<int32_t>(line_.size()); }
    void SerLineArgGet(int32_t index, std::u16string& out) override { out = line_.at(index); }
    std::u16string_view SerLineArgView(int32_t index) override { return line_.at(index); }
    void SerLineArgSet(int32_t index, const std::u16string& value) override;
    void SerLineClear() override { line_.clear(); }
    void SerWriteAddLine() override { write_.push_back(line_); }
    int32_t SerWriteSave(const std::string& path) override;
    void SerWriteClear() override { write_.clear(); }

private:
    std::vector<Line> read_;
    std::vector<Line> write_;
    Line line_;
};

} // namespace testkit
