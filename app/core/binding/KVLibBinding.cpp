#include "app/core/binding/KVLibBinding.h"

#include "app/core/base/IUi.h"
#include "platform/ProgramFolder.h"

#include <QString>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

struct KVBitmap;

namespace kvapp {

namespace {

using OleStr = char16_t*;
using VoidFn = void (*)();
using IntFn = int32_t (*)();
using StrFn = void (*)(OleStr*);
using ProgramDeviceFn = int32_t (*)(const char*, const char*, const char*, const char*);
using PathFn = int32_t (*)(const char*);
using BitmapFn = void (*)(KVBitmap*);

constexpr const char* kLibraryName = "libKVLib.so";

} // namespace

// An OleStr variable that the library reads: allocated by the library's own
// allocator and freed when the call is over.
class KVLibBinding::InString {
public:
    InString(KVLibBinding& binding, const std::u16string& text) : binding_(binding) {
        using AllocFn = OleStr (*)(const char16_t*, uint32_t);
        value_ = binding.Bind<AllocFn>("OleStrAlloc")(text.data(), static_cast<uint32_t>(text.size()));
    }
    ~InString() { binding_.TakeString(value_); }
    InString(const InString&) = delete;
    InString& operator=(const InString&) = delete;
    OleStr* Address() { return &value_; }

private:
    KVLibBinding& binding_;
    OleStr value_ = nullptr;
};

// An OleStr variable that the library fills; copied into target afterwards.
class KVLibBinding::OutString {
public:
    OutString(KVLibBinding& binding, std::u16string& target) : binding_(binding), target_(target) {}
    ~OutString() { target_ = binding_.TakeString(value_); }
    OutString(const OutString&) = delete;
    OutString& operator=(const OutString&) = delete;
    OleStr* Address() { return &value_; }

private:
    KVLibBinding& binding_;
    std::u16string& target_;
    OleStr value_ = nullptr;
};

KVLibBinding::KVLibBinding(IUi* ui, std::string folder, FatalHandler onFatal)
    : ui_(ui), onFatal_(std::move(onFatal)) {
    if (folder.empty())
        folder = platform::ProgramFolder().string();
    path_ = folder + "/" + kLibraryName;
}

KVLibBinding::~KVLibBinding() {
    // The library stays loaded: trace callbacks and strings may still point
    // into it while the process ends.
}

void KVLibBinding::Fail(const std::string& message) {
    if (onFatal_) {
        onFatal_(message);
    } else {
        std::fprintf(stderr, "KVLink: %s\n", message.c_str());
        if (ui_)
            ui_->MessageBox(QString::fromStdString(message), QString::fromLatin1(kErrorTitle),
                            MessageIcon::Critical, MessageButtons::Ok);
    }
    std::exit(EXIT_FAILURE);
}

void* KVLibBinding::Resolve(const char* name) {
    const auto known = exports_.find(name);
    if (known != exports_.end())
        return known->second;
    if (!handle_) {
        handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            Fail("File not found: " + path_);
    }
    void* address = dlsym(handle_, name);
    if (!address)
        Fail(std::string("Can't find entry point ") + name + " in " + kLibraryName);
    exports_.emplace(name, address);
    return address;
}

std::u16string KVLibBinding::TakeString(char16_t*& variable) {
    if (!variable)
        return std::u16string();
    using LenFn = uint32_t (*)(OleStr);
    using FreeFn = void (*)(OleStr);
    std::u16string text(variable, Bind<LenFn>("OleStrLen")(variable));
    Bind<FreeFn>("OleStrFree")(variable);
    variable = nullptr;
    return text;
}

// device

void KVLibBinding::EnumerateDevices() {
    Bind<VoidFn>("EnumerateDevices")();
}

int32_t KVLibBinding::GetDeviceCount() {
    return Bind<IntFn>("GetDeviceCount")();
}

void KVLibBinding::GetDeviceInfo(int32_t index, std::u16string& description, std::u16string& manufacturer,
                                 std::u16string& manufacturerId, std::u16string& serialNumber) {
    using Fn = void (*)(int32_t, OleStr*, OleStr*, OleStr*, OleStr*);
    auto fn = Bind<Fn>("GetDeviceInfo");
    OutString d(*this, description), m(*this, manufacturer), id(*this, manufacturerId),
        s(*this, serialNumber);
    fn(index, d.Address(), m.Address(), id.Address(), s.Address());
}

int32_t KVLibBinding::OpenDevice(int32_t index) {
    return Bind<int32_t (*)(int32_t)>("OpenDevice")(index);
}

void KVLibBinding::CloseDevice() {
    Bind<VoidFn>("CloseDevice")();
}

int32_t KVLibBinding::GetDeviceState2() {
    return Bind<IntFn>("GetDeviceState2")();
}

int32_t KVLibBinding::CheckForDriver() {
    return Bind<IntFn>("CheckForDriver")();
}

int32_t KVLibBinding::ProgramDevice(const std::string& description, const std::string& manufacturer,
                                    const std::string& manufacturerId, const std::string& serialNumber) {
    return Bind<ProgramDeviceFn>("ProgramDevice")(description.c_str(), manufacturer.c_str(),
                                                  manufacturerId.c_str(), serialNumber.c_str());
}

// packet and time

int32_t KVLibBinding::SendPacket(int32_t channel, const uint8_t* data, int32_t length) {
    return Bind<int32_t (*)(int32_t, const uint8_t*, int32_t)>("SendPacket")(channel, data, length);
}

int32_t KVLibBinding::SendQueue(int32_t& failed) {
    return Bind<int32_t (*)(int32_t*)>("SendQueue")(&failed);
}

int32_t KVLibBinding::ReceivePacket(int32_t& channel, int32_t& length) {
    return Bind<int32_t (*)(int32_t*, int32_t*)>("ReceivePacket")(&channel, &length);
}

int32_t KVLibBinding::ReceivePacketData(uint8_t* destination) {
    return Bind<int32_t (*)(uint8_t*)>("ReceivePacketData")(destination);
}

int32_t KVLibBinding::SendHello(int32_t writeTimeoutMs) {
    return Bind<int32_t (*)(int32_t)>("SendHello")(writeTimeoutMs);
}

int32_t KVLibBinding::ReceivedHello() {
    return Bind<IntFn>("ReceivedHello")();
}

void KVLibBinding::ResetDevice() {
    Bind<VoidFn>("ResetDevice")();
}

int32_t KVLibBinding::TimeDiff(int32_t a, int32_t b) {
    return Bind<int32_t (*)(int32_t, int32_t)>("TimeDiff")(a, b);
}

// trace

void KVLibBinding::SetDebugCallbacks(TraceProc onReceived, TraceProc onSent, TraceProc onSending,
                                     TraceProc onLinkError) {
    Bind<void (*)(TraceProc, TraceProc, TraceProc, TraceProc)>("SetDebugCallbacks")(onReceived, onSent,
                                                                                    onSending, onLinkError);
}

// record file

int32_t KVLibBinding::SerReadLoad(const std::string& path) {
    return Bind<PathFn>("SerReadLoad")(path.c_str());
}

int32_t KVLibBinding::SerReadLineCount() {
    return Bind<IntFn>("SerReadLineCount")();
}

void KVLibBinding::SerReadLineGet(int32_t index) {
    Bind<void (*)(int32_t)>("SerReadLineGet")(index);
}

void KVLibBinding::SerReadClear() {
    Bind<VoidFn>("SerReadClear")();
}

int32_t KVLibBinding::SerLineArgCount() {
    return Bind<IntFn>("SerLineArgCount")();
}

void KVLibBinding::SerLineArgGet(int32_t index, std::u16string& out) {
    auto fn = Bind<void (*)(int32_t, OleStr*)>("SerLineArgGet");
    OutString result(*this, out);
    fn(index, result.Address());
}

void KVLibBinding::SerLineArgSet(int32_t index, const std::u16string& value) {
    auto fn = Bind<void (*)(int32_t, OleStr*)>("SerLineArgSet");
    InString text(*this, value);
    fn(index, text.Address());
}

void KVLibBinding::SerLineClear() {
    Bind<VoidFn>("SerLineClear")();
}

void KVLibBinding::SerWriteAddLine() {
    Bind<VoidFn>("SerWriteAddLine")();
}

int32_t KVLibBinding::SerWriteSave(const std::string& path) {
    return Bind<PathFn>("SerWriteSave")(path.c_str());
}

void KVLibBinding::SerWriteClear() {
    Bind<VoidFn>("SerWriteClear")();
}

// image

void KVLibBinding::SetImage(KVBitmap* bitmap) {
    Bind<BitmapFn>("SetImage")(bitmap);
}

void KVLibBinding::GetImage(KVBitmap* bitmap) {
    Bind<BitmapFn>("GetImage")(bitmap);
}

void KVLibBinding::GetImageSizes(int32_t& width, int32_t& height) {
    Bind<void (*)(int32_t*, int32_t*)>("GetImageSizes")(&width, &height);
}

void KVLibBinding::ResetImage() {
    Bind<VoidFn>("ResetImage")();
}

void KVLibBinding::SaveImage(std::u16string& out) {
    auto fn = Bind<StrFn>("SaveImage");
    OutString result(*this, out);
    fn(result.Address());
}

void KVLibBinding::LoadImage(const std::u16string& text) {
    auto fn = Bind<StrFn>("LoadImage");
    InString value(*this, text);
    fn(value.Address());
}

void KVLibBinding::CacheImage(const std::u16string& name) {
    auto fn = Bind<StrFn>("CacheImage");
    InString value(*this, name);
    fn(value.Address());
}

void KVLibBinding::UncacheImage(const std::u16string& name) {
    auto fn = Bind<StrFn>("UncacheImage");
    InString value(*this, name);
    fn(value.Address());
}

void KVLibBinding::ColorizeImage(int32_t red, int32_t green, int32_t blue) {
    Bind<void (*)(int32_t, int32_t, int32_t)>("ColorizeImage")(red, green, blue);
}

void KVLibBinding::MakeTransparentImage(const std::u16string& maskName, const std::u16string& sourceName,
                                        int32_t x, int32_t y, int32_t keyRed, int32_t keyGreen,
                                        int32_t keyBlue, int32_t fillRed, int32_t fillGreen,
                                        int32_t fillBlue) {
    using Fn =
        void (*)(OleStr*, OleStr*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
    auto fn = Bind<Fn>("MakeTransparentImage");
    InString mask(*this, maskName), source(*this, sourceName);
    fn(mask.Address(), source.Address(), x, y, keyRed, keyGreen, keyBlue, fillRed, fillGreen, fillBlue);
}

// update check

void KVLibBinding::UC_Begin() {
    Bind<VoidFn>("UC_Begin")();
}

int32_t KVLibBinding::UC_GetState() {
    return Bind<IntFn>("UC_GetState")();
}

void KVLibBinding::UC_GetChangeLog(std::u16string& out) {
    auto fn = Bind<StrFn>("UC_GetChangeLog");
    OutString result(*this, out);
    fn(result.Address());
}

void KVLibBinding::UC_DownloadUpdate() {
    Bind<VoidFn>("UC_DownloadUpdate")();
}

void KVLibBinding::UC_Reset() {
    Bind<VoidFn>("UC_Reset")();
}

} // namespace kvapp
