// Any bytes, as a version record, parse or fail without reading past the input; a parsed record
// reads the same when arbitrary bytes (a signature) follow its root element.
#include "patcher/install/InstallationRecord.h"

#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Mirava::Patcher;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream stream(text);
    InstallationRecord record;
    bool parsed = ReadInstallationRecord(stream, record);
    if (!parsed && (!record.hash.empty() || !record.url.empty() || !record.startupArguments.empty()))
        std::abort();
    if (parsed) {
        std::istringstream signed_(text + std::string("\0<x>\xff</Installation>", 20));
        InstallationRecord again;
        if (!ReadInstallationRecord(signed_, again) || again.hash != record.hash || again.url != record.url ||
            again.startupArguments != record.startupArguments)
            std::abort();
    }
    return 0;
}
