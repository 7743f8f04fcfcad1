#pragma once
// The libKVLib.so exports that the main program calls, one method each, with
// the exports' own results (-1 true, 0 false, or the family's codes). The real
// binding loads the library; tests run logic against a fake.
// String arguments that the export writes are std::u16string& (the units the
// library returned); strings it reads are passed by value.

#include <cstdint>
#include <string>
#include <string_view>

struct KVBitmap;

namespace app {

using TraceProc = void (*)(const uint8_t* data, int32_t length);

class ILinkApi {
public:
    virtual ~ILinkApi() = default;

    // device
    virtual void EnumerateDevices() = 0;
    virtual int32_t GetDeviceCount() = 0;
    virtual void GetDeviceInfo(int32_t index, std::u16string& description, std::u16string& manufacturer,
                               std::u16string& manufacturerId, std::u16string& serialNumber) = 0;
    virtual int32_t OpenDevice(int32_t index) = 0;
    virtual void CloseDevice() = 0;
    virtual int32_t GetDeviceState2() = 0;
    virtual int32_t CheckForDriver() = 0;
    virtual int32_t ProgramDevice(const std::string& description, const std::string& manufacturer,
                                  const std::string& manufacturerId, const std::string& serialNumber) = 0;

    // packet and time
    virtual int32_t SendPacket(int32_t channel, const uint8_t* data, int32_t length) = 0;
    virtual int32_t SendQueue(int32_t& failed) = 0;
    virtual int32_t ReceivePacket(int32_t& channel, int32_t& length) = 0;
    virtual int32_t ReceivePacketData(uint8_t* destination) = 0;
    virtual int32_t SendHello(int32_t writeTimeoutMs) = 0;
    virtual int32_t ReceivedHello() = 0;
    virtual void ResetDevice() = 0;
    virtual int32_t TimeDiff(int32_t a, int32_t b) = 0;

    // trace
    virtual void SetDebugCallbacks(TraceProc onReceived, TraceProc onSent, TraceProc onSending,
                                   TraceProc onLinkError) = 0;

    // record file
    virtual int32_t SerReadLoad(const std::string& path) = 0;
    virtual int32_t SerReadLineCount() = 0;
    virtual void SerReadLineGet(int32_t index) = 0;
    virtual void SerReadClear() = 0;
    virtual int32_t SerLineArgCount() = 0;
    virtual void SerLineArgGet(int32_t index, std::u16string& out) = 0;
    // As SerLineArgGet, but the units where the binding holds them, valid until
    // its next record-file call: a reader making its own strings copies once.
    virtual std::u16string_view SerLineArgView(int32_t index) = 0;
    virtual void SerLineArgSet(int32_t index, const std::u16string& value) = 0;
    virtual void SerLineClear() = 0;
    virtual void SerWriteAddLine() = 0;
    virtual int32_t SerWriteSave(const std::string& path) = 0;
    virtual void SerWriteClear() = 0;

    // image
    virtual void SetImage(KVBitmap* bitmap) = 0;
    virtual void GetImage(KVBitmap* bitmap) = 0;
    virtual void GetImageSizes(int32_t& width, int32_t& height) = 0;
    virtual void ResetImage() = 0;
    virtual void SaveImage(std::u16string& out) = 0;
    virtual void LoadImage(const std::u16string& text) = 0;
    virtual void CacheImage(const std::u16string& name) = 0;
    virtual void UncacheImage(const std::u16string& name) = 0;
    virtual void ColorizeImage(int32_t red, int32_t green, int32_t blue) = 0;
    virtual void MakeTransparentImage(const std::u16string& maskName, const std::u16string& sourceName,
                                      int32_t x, int32_t y, int32_t keyRed, int32_t keyGreen, int32_t keyBlue,
                                      int32_t fillRed, int32_t fillGreen, int32_t fillBlue) = 0;

    // update check
    virtual void UC_Begin() = 0;
    virtual int32_t UC_GetState() = 0;
    virtual void UC_GetChangeLog(std::u16string& out) = 0;
    virtual void UC_DownloadUpdate() = 0;
    virtual void UC_Reset() = 0;
};

} // namespace app
