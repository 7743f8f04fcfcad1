/*
 * Registers the products' file associations, performs the shutdown steps and turns the library's
 * trace bytes into debug output. The four callbacks differ only in their prefix: each passes its
 * bytes to Trace, which copies them and prints them as decimal numbers, so 0A FF received gives
 * "DBG: RECV: 10 255".
 */
#include "app/core/startup/Startup.h"

#include "app/core/base/debug/KVDebug.h"
#include "app/core/base/system/KVOS.h"
#include "app/core/binding/ILinkApi.h"
#include "app/core/link/KVProductList.h"

namespace app {

namespace {

void Trace(const char* prefix, const uint8_t* data, int32_t length) {
    // An empty or null buffer prints nothing, not even the prefix.
    if (length <= 0 || !data)
        return;
    // Called from inside the library's C code: nothing may unwind through it.
    try {
        KVDebug::DebugPrint(QString::fromLatin1(prefix) +
                            Startup::BytesToDecimalText(Startup::CopyBytes(data, length)));
    } catch (...) {
    }
}

} // namespace

void Startup::RegisterAllFileAssociations(platform::IRegistry& registry) const {
    if (IsInIDE())
        return;
    const KVProductList& products = KVProducts::ProductList();
    // Positions count from 1, so Size() itself is the last one. A product whose
    // registerAssociations() is false returns without writing.
    for (int32_t i = 1; i <= products.Size(); ++i)
        products.ByIndex(i).RegisterFileAssociations(registry);
}

void Startup::ShutDown(IProcessLauncher& launcher, IUi& ui, platform::IRegistry& registry,
                       const QString& programFolder) const {
    // Comes before the restart, so the associations are written by the time the next program
    // starts.
    RegisterAllFileAssociations(registry);
    if (!RestartProgram.isEmpty())
        KVOS::ShellProgram(launcher, ui, programFolder, RestartProgram, RestartArguments);
}

void Startup::RegisterTraceCallbacks(ILinkApi& link) {
    link.SetDebugCallbacks(&OnDebugReceived, &OnDebugSent, &OnDebugSending, &OnDebugLinkError);
}

void Startup::OnDebugReceived(const uint8_t* data, int32_t length) {
    Trace("DBG: RECV: ", data, length);
}
void Startup::OnDebugSent(const uint8_t* data, int32_t length) {
    Trace("DBG: SEND: ", data, length);
}
void Startup::OnDebugSending(const uint8_t* data, int32_t length) {
    Trace("DBG: SNDT: ", data, length);
}
void Startup::OnDebugLinkError(const uint8_t* data, int32_t length) {
    Trace("DBG: OOB: ", data, length);
}

ByteArray Startup::CopyBytes(const uint8_t* data, int32_t length) {
    if (length <= 0)
        return ByteArray();
    // The first argument is the lower bound: three bytes get the indexes 1 to 3.
    return ByteArray(1, std::vector<uint8_t>(data, data + length));
}

QString Startup::BytesToDecimalText(const ByteArray& bytes) {
    return DecimalText(bytes.Content());
}

} // namespace app
