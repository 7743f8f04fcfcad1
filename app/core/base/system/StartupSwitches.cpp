/*
 * Reads the argument text either as exactly one known switch or as a document path. A recognised
 * switch sets the mode flags that the rest of the program queries, and the path stays empty. Flags
 * are only ever set, so a second parse adds to the first.
 */
#include "app/core/base/system/StartupSwitches.h"
#include "app/core/base/values/KVLib.h"

namespace app {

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

} // namespace

CommandLine StartupSwitches::ParseCommandLine(const QString& argumentText) {
    CommandLine result;
    const QString lower = argumentText.toLower();
    for (const SwitchText& entry : kSwitches) {
        // The whole text must match, so "-debug x" is taken as a path.
        if (lower != QLatin1String(entry.text))
            continue;
        result.startupSwitch = entry.value;
        switch (entry.value) {
        case StartupSwitch::Debug:
        case StartupSwitch::Debug2:
            debug_ = true;
            break;
        case StartupSwitch::Program2:
            program2_ = true;
            // Program2 implies program mode, so code asking only IsProgramMode covers both.
            program_ = true;
            break;
        case StartupSwitch::Program:
            program_ = true;
            break;
        case StartupSwitch::EEPROM:
            eeprom_ = true;
            break;
        // Slow and Register set no flag; callers see them only in result.startupSwitch.
        default:
            break;
        }
        return result;
    }
    // Starts from the original text, not lower, because Linux file names are case-sensitive.
    QString path = argumentText;
    if (path.size() >= 2 && path.front() == QLatin1Char('"') && path.back() == QLatin1Char('"'))
        path = path.mid(1, path.size() - 2);
    result.documentPath = KVLib::TrimBlanks(path);
    return result;
}

QString StartupSwitches::ArgumentText(const QStringList& arguments) {
    return arguments.join(QLatin1Char(' '));
}

} // namespace app
