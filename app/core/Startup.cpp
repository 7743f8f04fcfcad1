/*
 * Turns the argument text into mode flags or a document path, and later writes the file
 * associations and starts a requested restart program. ParseCommandLine sets the flags that the
 * mode getters read, and nothing here clears them again. Separately, the static trace callbacks
 * take raw bytes from the link library, copy them into a ByteArray and print them as decimal text
 * through KVDebug.
 */
#include "app/core/Startup.h"

#include "app/core/ILinkApi.h"
#include "app/core/KVDebug.h"
#include "app/core/KVOS.h"
#include "app/core/KVProductList.h"

namespace kvapp {

namespace {

struct SwitchText {
    const char* text;
    StartupSwitch value;
};

// Compared in this order, against the whole lower-cased argument text.
constexpr SwitchText kSwitches[] = {
    {"-debug", StartupSwitch::Debug},       {"-debug2", StartupSwitch::Debug2},
    {"-slow", StartupSwitch::Slow},         {"-program", StartupSwitch::Program},
    {"-program2", StartupSwitch::Program2}, {"-eeprom", StartupSwitch::EEPROM},
    {"-register", StartupSwitch::Register},
};

QString TrimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == QLatin1Char(' '))
        ++first;
    while (last > first && text[last - 1] == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

// Null or empty data prints nothing. The bytes 1, 16 and 255 come out as the prefix followed by "1
// 16 255".
void Trace(const char* prefix, const uint8_t* data, int32_t length) {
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

// The whole text is either one switch or one path: "-DEBUG" matches after lower-casing, while
// "-debug a" matches no entry and becomes the document path. A recognised switch returns with
// documentPath empty.
CommandLine Startup::ParseCommandLine(const QString& argumentText) {
    CommandLine result;
    const QString lower = argumentText.toLower();
    for (const SwitchText& entry : kSwitches) {
        if (lower != QLatin1String(entry.text))
            continue;
        result.startupSwitch = entry.value;
        switch (entry.value) {
        case StartupSwitch::Debug:
        case StartupSwitch::Debug2:
            debug_ = true;
            break;
        // Program2 implies Program, so a caller that asks only IsProgramMode sees both modes.
        case StartupSwitch::Program2:
            program2_ = true;
            program_ = true;
            break;
        case StartupSwitch::Program:
            program_ = true;
            break;
        case StartupSwitch::EEPROM:
            eeprom_ = true;
            break;
        // Slow and Register set no flag; the caller learns of them through startupSwitch alone.
        default:
            break;
        }
        return result;
    }
    // The path is taken from the argument text in its own case, not from the lower-cased copy.
    // Enclosing quotes go first and blanks second, so blanks just inside the quotes are trimmed
    // too. The size test keeps a lone quote from counting as both ends.
    QString path = argumentText;
    if (path.size() >= 2 && path.front() == QLatin1Char('"') && path.back() == QLatin1Char('"'))
        path = path.mid(1, path.size() - 2);
    result.documentPath = TrimBlanks(path);
    return result;
}

QString Startup::ArgumentText(const QStringList& arguments) {
    return arguments.join(QLatin1Char(' '));
}

void Startup::RegisterAllFileAssociations() const {
    if (IsInIDE())
        return;
    const KVProductList& products = KVProducts::ProductList();
    // ByIndex counts from 1, hence the inclusive upper bound.
    for (int32_t i = 1; i <= products.Size(); ++i)
        products.ByIndex(i).RegisterFileAssociations();
}

void Startup::ShutDown(IProcessLauncher& launcher, IUi& ui, const QString& programFolder) const {
    RegisterAllFileAssociations();
    if (!RestartProgram.isEmpty())
        KVOS::ShellProgram(launcher, ui, programFolder, RestartProgram, RestartArguments);
}

void Startup::RegisterTraceCallbacks(ILinkApi& link) {
    // All four callbacks share one signature, so swapped arguments would still compile and merely
    // mislabel the trace.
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
    // The vector is built from the range by copying, so the result does not depend on the
    // library's buffer after the callback returns.
    return ByteArray(1, std::vector<uint8_t>(data, data + length));
}

QString Startup::BytesToDecimalText(const ByteArray& bytes) {
    return DecimalText(bytes.Content());
}

} // namespace kvapp
