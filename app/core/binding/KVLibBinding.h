#pragma once
// The binding of libKVLib.so: the library is loaded by absolute path from the
// program's own folder at the first call of any export, and each export is
// bound by name at its own first call. A missing library or export ends the
// program with a message naming it (through the fatal handler).
//
// Strings cross as OleStr variables allocated and freed by the library's own
// OleStr* exports; the methods take and give std::u16string.

#include "app/core/binding/ILinkApi.h"
#include "platform/SharedLibrary.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace app {

class IUi;

class KVLibBinding final : public ILinkApi {
public:
    // Called with the message when the library or an export is missing; it
    // must not return (the default shows the message and exits).
    using FatalHandler = std::function<void(const std::string& message)>;

    // folder: where libKVLib.so lies (default: the program's own folder).
    // ui: shows the fatal message; may be null (standard error only).
    explicit KVLibBinding(IUi* ui = nullptr, std::string folder = std::string(), FatalHandler onFatal = {});
    ~KVLibBinding() override;
    KVLibBinding(const KVLibBinding&) = delete;
    KVLibBinding& operator=(const KVLibBinding&) = delete;

    const std::string& LibraryPath() const { return path_; }
    // The address of an export, bound on first use; never null (a missing
    // one goes to the fatal handler).
    void* Resolve(const char* name);

    // Reads and frees a string variable that the library filled.
    std::u16string TakeString(char16_t*& variable);
    // The same into target, reusing its storage.
    void TakeStringInto(char16_t*& variable, std::u16string& target);

    void EnumerateDevices() override;
    int32_t GetDeviceCount() override;
    void GetDeviceInfo(int32_t index, std::u16string& description, std::u16string& manufacturer,
                       std::u16string& manufacturerId, std::u16string& serialNumber) override;
    int32_t OpenDevice(int32_t index) override;
    void CloseDevice() override;
    int32_t GetDeviceState2() override;
    int32_t CheckForDriver() override;
    int32_t ProgramDevice(const std::string& description, const std::string& manufacturer,
                          const std::string& manufacturerId, const std::string& serialNumber) override;

    int32_t SendPacket(int32_t channel, const uint8_t* data, int32_t length) override;
    int32_t SendQueue(int32_t& failed) override;
    int32_t ReceivePacket(int32_t& channel, int32_t& length) override;
    int32_t ReceivePacketData(uint8_t* destination) override;
    int32_t SendHello(int32_t writeTimeoutMs) override;
    int32_t ReceivedHello() override;
    void ResetDevice() override;
    int32_t TimeDiff(int32_t a, int32_t b) override;

    void SetDebugCallbacks(TraceProc onReceived, TraceProc onSent, TraceProc onSending,
                           TraceProc onLinkError) override;

    int32_t SerReadLoad(const std::string& path) override;
    int32_t SerReadLineCount() override;
    void SerReadLineGet(int32_t index) override;
    void SerReadClear() override;
    int32_t SerLineArgCount() override;
    void SerLineArgGet(int32_t index, std::u16string& out) override;
    std::u16string_view SerLineArgView(int32_t index) override;
    void SerLineArgSet(int32_t index, const std::u16string& value) override;
    void SerLineClear() override;
    void SerWriteAddLine() override;
    int32_t SerWriteSave(const std::string& path) override;
    void SerWriteClear() override;

    void SetImage(KVBitmap* bitmap) override;
    void GetImage(KVBitmap* bitmap) override;
    void GetImageSizes(int32_t& width, int32_t& height) override;
    void ResetImage() override;
    void SaveImage(std::u16string& out) override;
    void LoadImage(const std::u16string& text) override;
    void CacheImage(const std::u16string& name) override;
    void UncacheImage(const std::u16string& name) override;
    void ColorizeImage(int32_t red, int32_t green, int32_t blue) override;
    void MakeTransparentImage(const std::u16string& maskName, const std::u16string& sourceName, int32_t x,
                              int32_t y, int32_t keyRed, int32_t keyGreen, int32_t keyBlue, int32_t fillRed,
                              int32_t fillGreen, int32_t fillBlue) override;

    void UC_Begin() override;
    int32_t UC_GetState() override;
    void UC_GetChangeLog(std::u16string& out) override;
    void UC_DownloadUpdate() override;
    void UC_Reset() override;

private:
    class InString;
    class OutString;

    // For names that are string literals (KVLIB_FUNCTION's): the binding is kept by the literal's
    // address, which stays put, in a small open-addressed table, so that the calls on a busy path
    // (a document's every line and argument) build and hash no string.
    template <typename F> F Bind(const char* literalName) {
        size_t slot = (reinterpret_cast<uintptr_t>(literalName) >> 3) % kLiteralSlots;
        for (size_t probes = 0; probes < kLiteralSlots; ++probes, slot = (slot + 1) % kLiteralSlots) {
            LiteralSlot& entry = byLiteral_[slot];
            if (entry.name == nullptr)
                entry = {literalName, Resolve(literalName)};
            if (entry.name == literalName)
                return reinterpret_cast<F>(entry.address);
        }
        return reinterpret_cast<F>(Resolve(literalName)); // the table is full
    }
    void Fail(const std::string& message);

    IUi* ui_;
    std::string path_;
    FatalHandler onFatal_;
    platform::SharedLibrary library_;
    std::unordered_map<std::string, void*> exports_;
    struct LiteralSlot {
        const char* name = nullptr;
        void* address = nullptr;
    };
    static constexpr size_t kLiteralSlots = 128; // a power of two, above the number of exports
    std::array<LiteralSlot, kLiteralSlots> byLiteral_{};
    // SerLineArgGet's variable, kept between calls; the library's block.
    char16_t* argument_ = nullptr;
};

} // namespace app
