/*
 * Forwards each call to the library export of the same name, which is looked up by that name.
 * Resolve loads the library at the first lookup and remembers every address it finds; a missing
 * library or export ends the process through Fail. Numbers and pointers pass straight through and
 * results come back unconverted. Strings cross as OleStr variables: InString and OutString own one
 * for the length of a call, and TakeStringInto copies and frees it. Arguments read from a record
 * file are the exception, sharing the one variable argument_ that lives as long as the binding.
 */
#include "app/core/binding/KVLibBinding.h"

#include "app/core/base/uiseam/IUi.h"
#include "kvlib/include/KVLib.h"
#include "platform/OleString.h"
#include "platform/ProgramFolder.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <memory>

// The export `name`, typed by its declaration in KVLib.h: a signature changed
// there no longer compiles here, and the name bound is the name declared.
#define KVLIB_FUNCTION(name) Bind<decltype(&::name)>(#name)

namespace app {

namespace {

constexpr const char* kLibraryName = "libKVLib.so";

} // namespace

// An OleStr variable that the library reads: allocated by the library's own
// allocator and freed when the call is over.
class KVLibBinding::InString {
public:
    InString(KVLibBinding& binding, const std::u16string& text) : binding_(binding) {
        // The length is passed along, so the text needs no terminator and may contain zero units.
        value_ = binding.KVLIB_FUNCTION(OleStrAlloc)(text.data(), static_cast<uint32_t>(text.size()));
    }
    // The copy TakeString returns is dropped; it is called to free the string. It frees whatever
    // value_ holds by then, since the library was given the variable's address and not just the
    // string.
    ~InString() { binding_.TakeString(value_); }
    // A copy would hold the same pointer and free the string a second time.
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
    // The target is written here, not when the export returns. A method must therefore let the
    // OutString go out of scope before it reads the target.
    ~OutString() { binding_.TakeStringInto(value_, target_); }
    OutString(const OutString&) = delete;
    OutString& operator=(const OutString&) = delete;
    OleStr* Address() { return &value_; }

private:
    KVLibBinding& binding_;
    // Held by reference until the destructor writes to it, so the target must outlive this object.
    std::u16string& target_;
    // Starts as null: if the export leaves it so, the target ends up empty.
    OleStr value_ = nullptr;
};

// Only works out the path. The library is loaded by the first export that is looked up, so a
// missing file shows up then and not here.
KVLibBinding::KVLibBinding(IUi* ui, std::string folder, FatalHandler onFatal)
    : ui_(ui), onFatal_(std::move(onFatal)) {
    if (folder.empty())
        folder = platform::ProgramFolder().string();
    // A full path, so the loader doesn't go through its search directories for the library.
    path_ = folder + "/" + kLibraryName;
}

KVLibBinding::~KVLibBinding() {
    // The check also keeps a binding that never read an argument from looking up OleStrFree, which
    // could load the library just to destroy the binding.
    if (argument_)
        KVLIB_FUNCTION(OleStrFree)(argument_);
}

// Does not return. Resolve relies on this: it goes on after each call to Fail as if the library or
// the address were there.
void KVLibBinding::Fail(const std::string& message) {
    // A handler replaces both the standard error line and the message box. If it returns, the
    // process still exits; only by throwing can it prevent that.
    if (onFatal_) {
        onFatal_(message);
    } else {
        // The loader's own reason (a missing dependency, a wrong architecture)
        // goes to standard error; the user sees the message.
        std::fprintf(stderr, "KVLink: %s (%s)\n", message.c_str(), library_.Error().c_str());
        if (ui_)
            ui_->MessageBox(QString::fromStdString(message), QString::fromLatin1(kErrorTitle),
                            MessageIcon::Critical, MessageButtons::Ok);
    }
    std::exit(EXIT_FAILURE);
}

// Gives the address of an export, from exports_ when it was asked for before. Otherwise it loads
// the library if needed and looks the symbol up.
void* KVLibBinding::Resolve(const char* name) {
    const auto known = exports_.find(name);
    if (known != exports_.end())
        return known->second;
    if (!library_.Loaded()) {
        // Reached once: either the load succeeds and later calls skip this block, or Fail ends the
        // process.
        library_ = platform::SharedLibrary(path_);
        if (!library_.Loaded())
            Fail("File not found: " + path_);
        // Trace callbacks and strings may still point into it while the process ends.
        library_.KeepLoaded();
    }
    void* address = library_.Symbol(name);
    if (!address)
        Fail(std::string("Can't find entry point ") + name + " in " + kLibraryName);
    // Stored only after the null check, so every remembered address is usable.
    exports_.emplace(name, address);
    return address;
}

// For callers that want a new string. Like TakeStringInto it frees the library's string and leaves
// variable null.
std::u16string KVLibBinding::TakeString(char16_t*& variable) {
    std::u16string text;
    TakeStringInto(variable, text);
    return text;
}

// Moves a library string into target: takes over the pointer, copies the units and frees the
// original with the library's own OleStrFree, as it came from the library's allocator.
void KVLibBinding::TakeStringInto(char16_t*& variable, std::u16string& target) {
    // A null OleStr stands for the empty string. The target is cleared so that it doesn't keep an
    // earlier value.
    if (!variable) {
        target.clear();
        return;
    }
    // Freed even when the copy fails.
    std::unique_ptr<char16_t, void (*)(char16_t*)> owned(variable, KVLIB_FUNCTION(OleStrFree));
    // Set to null as soon as owned has the pointer, so taking the same variable again gives an
    // empty text instead of a second free.
    variable = nullptr;
    // The length prefix is part of the string's layout: read here, it costs no call per string.
    // Assigned into the target's own storage, which a caller reading many strings keeps.
    target.assign(owned.get(), platform::OleStringLength(owned.get()));
}

// device

void KVLibBinding::EnumerateDevices() {
    KVLIB_FUNCTION(EnumerateDevices)();
}

int32_t KVLibBinding::GetDeviceCount() {
    return KVLIB_FUNCTION(GetDeviceCount)();
}

void KVLibBinding::GetDeviceInfo(int32_t index, std::u16string& description, std::u16string& manufacturer,
                                 std::u16string& manufacturerId, std::u16string& serialNumber) {
    // Looked up before the strings are set up, so a missing export ends in Fail before the call
    // has anything to clean up.
    auto fn = KVLIB_FUNCTION(GetDeviceInfo);
    OutString d(*this, description), m(*this, manufacturer), id(*this, manufacturerId),
        s(*this, serialNumber);
    // The caller's four strings are still unchanged when fn returns; they are filled as s, id, m
    // and d are destroyed at the closing brace.
    fn(index, d.Address(), m.Address(), id.Address(), s.Address());
}

int32_t KVLibBinding::OpenDevice(int32_t index) {
    return KVLIB_FUNCTION(OpenDevice)(index);
}

void KVLibBinding::CloseDevice() {
    KVLIB_FUNCTION(CloseDevice)();
}

int32_t KVLibBinding::GetDeviceState2() {
    return KVLIB_FUNCTION(GetDeviceState2)();
}

int32_t KVLibBinding::CheckForDriver() {
    return KVLIB_FUNCTION(CheckForDriver)();
}

int32_t KVLibBinding::ProgramDevice(const std::string& description, const std::string& manufacturer,
                                    const std::string& manufacturerId, const std::string& serialNumber) {
    // The export gets pointers into the caller's strings without lengths, so each text ends at its
    // first zero byte.
    return KVLIB_FUNCTION(ProgramDevice)(description.c_str(), manufacturer.c_str(), manufacturerId.c_str(),
                                         serialNumber.c_str());
}

// packet and time

int32_t KVLibBinding::SendPacket(int32_t channel, const uint8_t* data, int32_t length) {
    return KVLIB_FUNCTION(SendPacket)(channel, data, length);
}

int32_t KVLibBinding::SendQueue(int32_t& failed) {
    // The reference is passed on as a pointer, so the export gets a valid address and writes
    // straight into the caller's variable.
    return KVLIB_FUNCTION(SendQueue)(&failed);
}

int32_t KVLibBinding::ReceivePacket(int32_t& channel, int32_t& length) {
    return KVLIB_FUNCTION(ReceivePacket)(&channel, &length);
}

int32_t KVLibBinding::ReceivePacketData(uint8_t* destination) {
    // No buffer size is passed, so destination must already have room for the whole packet.
    return KVLIB_FUNCTION(ReceivePacketData)(destination);
}

int32_t KVLibBinding::SendHello(int32_t writeTimeoutMs) {
    return KVLIB_FUNCTION(SendHello)(writeTimeoutMs);
}

int32_t KVLibBinding::ReceivedHello() {
    return KVLIB_FUNCTION(ReceivedHello)();
}

void KVLibBinding::ResetDevice() {
    KVLIB_FUNCTION(ResetDevice)();
}

int32_t KVLibBinding::TimeDiff(int32_t a, int32_t b) {
    return KVLIB_FUNCTION(TimeDiff)(a, b);
}

// trace

void KVLibBinding::SetDebugCallbacks(TraceProc onReceived, TraceProc onSent, TraceProc onSending,
                                     TraceProc onLinkError) {
    // Plain function pointers with no context argument: a callback that needs an object has to
    // find it by itself.
    KVLIB_FUNCTION(SetDebugCallbacks)(onReceived, onSent, onSending, onLinkError);
}

// record file

int32_t KVLibBinding::SerReadLoad(const std::string& path) {
    return KVLIB_FUNCTION(SerReadLoad)(path.c_str());
}

int32_t KVLibBinding::SerReadLineCount() {
    return KVLIB_FUNCTION(SerReadLineCount)();
}

void KVLibBinding::SerReadLineGet(int32_t index) {
    KVLIB_FUNCTION(SerReadLineGet)(index);
}

void KVLibBinding::SerReadClear() {
    KVLIB_FUNCTION(SerReadClear)();
}

int32_t KVLibBinding::SerLineArgCount() {
    return KVLIB_FUNCTION(SerLineArgCount)();
}

void KVLibBinding::SerLineArgGet(int32_t index, std::u16string& out) {
    // Copies the units, so out stays valid when the next argument is read, unlike the view.
    out.assign(SerLineArgView(index));
}

std::u16string_view KVLibBinding::SerLineArgView(int32_t index) {
    // One variable for every argument read: the library refills its block
    // instead of allocating a string per argument of a document.
    KVLIB_FUNCTION(SerLineArgGet)(index, &argument_);
    // Points into argument_ and copies nothing. The next argument read reuses that variable and
    // the destructor frees it, so a caller that needs the text longer must copy it.
    return {argument_, platform::OleStringLength(argument_)};
}

void KVLibBinding::SerLineArgSet(int32_t index, const std::u16string& value) {
    auto fn = KVLIB_FUNCTION(SerLineArgSet);
    // A copy of value made by the library's allocator; it lives until the closing brace, after fn
    // has returned.
    InString text(*this, value);
    fn(index, text.Address());
}

void KVLibBinding::SerLineClear() {
    KVLIB_FUNCTION(SerLineClear)();
}

void KVLibBinding::SerWriteAddLine() {
    KVLIB_FUNCTION(SerWriteAddLine)();
}

int32_t KVLibBinding::SerWriteSave(const std::string& path) {
    return KVLIB_FUNCTION(SerWriteSave)(path.c_str());
}

void KVLibBinding::SerWriteClear() {
    KVLIB_FUNCTION(SerWriteClear)();
}

// image

void KVLibBinding::SetImage(KVBitmap* bitmap) {
    // The pointer goes through as it is: the binding neither copies the bitmap nor takes ownership
    // of it.
    KVLIB_FUNCTION(SetImage)(bitmap);
}

void KVLibBinding::GetImage(KVBitmap* bitmap) {
    KVLIB_FUNCTION(GetImage)(bitmap);
}

void KVLibBinding::GetImageSizes(int32_t& width, int32_t& height) {
    KVLIB_FUNCTION(GetImageSizes)(&width, &height);
}

void KVLibBinding::ResetImage() {
    KVLIB_FUNCTION(ResetImage)();
}

void KVLibBinding::SaveImage(std::u16string& out) {
    auto fn = KVLIB_FUNCTION(SaveImage);
    OutString result(*this, out);
    // Fills result; out itself is assigned when result is destroyed at the end of the method.
    fn(result.Address());
}

void KVLibBinding::LoadImage(const std::u16string& text) {
    auto fn = KVLIB_FUNCTION(LoadImage);
    InString value(*this, text);
    // The export takes the address of the string variable, not the string, hence Address().
    fn(value.Address());
}

void KVLibBinding::CacheImage(const std::u16string& name) {
    auto fn = KVLIB_FUNCTION(CacheImage);
    InString value(*this, name);
    fn(value.Address());
}

void KVLibBinding::UncacheImage(const std::u16string& name) {
    auto fn = KVLIB_FUNCTION(UncacheImage);
    InString value(*this, name);
    fn(value.Address());
}

void KVLibBinding::ColorizeImage(int32_t red, int32_t green, int32_t blue) {
    KVLIB_FUNCTION(ColorizeImage)(red, green, blue);
}

void KVLibBinding::MakeTransparentImage(const std::u16string& maskName, const std::u16string& sourceName,
                                        int32_t x, int32_t y, int32_t keyRed, int32_t keyGreen,
                                        int32_t keyBlue, int32_t fillRed, int32_t fillGreen,
                                        int32_t fillBlue) {
    auto fn = KVLIB_FUNCTION(MakeTransparentImage);
    // Each name gets its own library string, and both are freed when the method ends, even if it
    // is left by an exception.
    InString mask(*this, maskName), source(*this, sourceName);
    fn(mask.Address(), source.Address(), x, y, keyRed, keyGreen, keyBlue, fillRed, fillGreen, fillBlue);
}

// update check

void KVLibBinding::UC_Begin() {
    KVLIB_FUNCTION(UC_Begin)();
}

int32_t KVLibBinding::UC_GetState() {
    return KVLIB_FUNCTION(UC_GetState)();
}

void KVLibBinding::UC_GetChangeLog(std::u16string& out) {
    auto fn = KVLIB_FUNCTION(UC_GetChangeLog);
    // Replaces whatever out held; it becomes empty when the export supplies no string.
    OutString result(*this, out);
    fn(result.Address());
}

void KVLibBinding::UC_DownloadUpdate() {
    KVLIB_FUNCTION(UC_DownloadUpdate)();
}

void KVLibBinding::UC_Reset() {
    KVLIB_FUNCTION(UC_Reset)();
}

} // namespace app
