/*
 * Serves the record-file calls from memory, with one line buffer shared by reading and writing. A
 * writer fills the buffer argument by argument, appends it to the pending lines and then saves
 * those under a path. A reader loads a path, asks for the line count and fetches a line into the
 * same buffer before reading its arguments. Fetching a line thus overwrites one being built. The
 * calls unrelated to records do nothing or answer 0, apart from the time difference.
 */
#pragma once
// Record files kept in memory behind the link API, for the history's
// event-order tests: no disk, and a save or load can be told to fail.
// Round trips through real files use the real library instead.

#include "app/core/ILinkApi.h"

#include <map>
#include <string>
#include <vector>

namespace kvtest {

using Line = std::vector<std::u16string>;

class RecordFileFake final : public kvapp::ILinkApi {
public:
    // Lines by path, open to the tests, which can place a file here before a load or inspect it
    // after a save.
    std::map<std::string, std::vector<Line>> files;
    std::map<std::string, int32_t> loadCodes; // a path's load answers this code instead
    int32_t saveCode = 0;                     // SerWriteSave answers this (0: the file is stored)

    int32_t SerReadLoad(const std::string& path) override;
    int32_t SerReadLineCount() override { return static_cast<int32_t>(read_.size()); }
    // Copies the line, so later changes to the buffer leave the loaded lines alone. An index out
    // of range throws std::out_of_range, and so does a negative one, which converts to a huge
    // size_t.
    void SerReadLineGet(int32_t index) override { line_ = read_.at(index); }
    void SerReadClear() override { read_.clear(); }
    int32_t SerLineArgCount() override { return static_cast<int32_t>(line_.size()); }
    // Reads whatever the buffer holds now, be it a fetched line or one being built.
    void SerLineArgGet(int32_t index, std::u16string& out) override { out = line_.at(index); }
    void SerLineArgSet(int32_t index, const std::u16string& value) override;
    void SerLineClear() override { line_.clear(); }
    // Appends a copy and keeps the buffer, so without SerLineClear the next line starts out with
    // these arguments.
    void SerWriteAddLine() override { write_.push_back(line_); }
    int32_t SerWriteSave(const std::string& path) override;
    // Drops the pending lines only; files already stored stay.
    void SerWriteClear() override { write_.clear(); }

    // Nothing else of the library takes part in documents.
    void EnumerateDevices() override {}
    int32_t GetDeviceCount() override { return 0; }
    // Leaves the caller's strings untouched. With a device count of 0 there is no valid index to
    // ask about.
    void GetDeviceInfo(int32_t, std::u16string&, std::u16string&, std::u16string&, std::u16string&) override {
    }
    int32_t OpenDevice(int32_t) override { return 0; }
    void CloseDevice() override {}
    int32_t GetDeviceState2() override { return 0; }
    int32_t CheckForDriver() override { return 0; }
    int32_t ProgramDevice(const std::string&, const std::string&, const std::string&,
                          const std::string&) override {
        return 0;
    }
    int32_t SendPacket(int32_t, const uint8_t*, int32_t) override { return 0; }
    int32_t SendQueue(int32_t&) override { return 0; }
    int32_t ReceivePacket(int32_t&, int32_t&) override { return 0; }
    int32_t ReceivePacketData(uint8_t*) override { return 0; }
    int32_t SendHello(int32_t) override { return 0; }
    int32_t ReceivedHello() override { return 0; }
    void ResetDevice() override {}
    int32_t TimeDiff(int32_t a, int32_t b) override { return a - b; }
    void SetDebugCallbacks(kvapp::TraceProc, kvapp::TraceProc, kvapp::TraceProc, kvapp::TraceProc) override {}
    void SetImage(KVBitmap*) override {}
    void GetImage(KVBitmap*) override {}
    void GetImageSizes(int32_t&, int32_t&) override {}
    void ResetImage() override {}
    void SaveImage(std::u16string&) override {}
    void LoadImage(const std::u16string&) override {}
    void CacheImage(const std::u16string&) override {}
    void UncacheImage(const std::u16string&) override {}
    void ColorizeImage(int32_t, int32_t, int32_t) override {}
    void MakeTransparentImage(const std::u16string&, const std::u16string&, int32_t, int32_t, int32_t,
                              int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void UC_Begin() override {}
    int32_t UC_GetState() override { return 0; }
    void UC_GetChangeLog(std::u16string&) override {}
    void UC_DownloadUpdate() override {}
    void UC_Reset() override {}

private:
    std::vector<Line> read_;
    std::vector<Line> write_;
    Line line_;
};

} // namespace kvtest
