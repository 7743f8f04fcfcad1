/*
 * Joins forwarded arguments into one text, and splits a start-up line into arguments in a single
 * left-to-right scan. The splitter gathers units in current, and a blank ends an argument only
 * outside quotes.
 */
#include "launcher/CommandLine.h"

namespace launcher {

void AppendForwardedArguments(std::string& text, int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument.find(' ') != std::string::npos)
            argument = "\"" + argument + "\"";
        if (!text.empty())
            text += ' ';
        text += argument;
    }
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> arguments;
    std::string current;
    // Kept apart from current being empty, so that "" yields an empty argument while a run of
    // blanks yields none.
    bool inArgument = false;
    bool quoted = false;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == '\\') {
            size_t count = 0;
            while (i < line.size() && line[i] == '\\') {
                ++count;
                ++i;
            }
            inArgument = true;
            if (i < line.size() && line[i] == '"') {
                // Three backslashes before a quote give one backslash and a literal quote; two
                // give one backslash and leave the quote to toggle grouping next round.
                current.append(count / 2, '\\');
                if (count % 2 == 1) {
                    current += '"';
                    ++i;
                }
            } else {
                current.append(count, '\\');
            }
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument)
                arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
        ++i;
    }
    // The last argument has no blank after it; an unclosed quote ends here too.
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

} // namespace launcher
