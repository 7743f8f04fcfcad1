#pragma once
// Command-line texts of the launcher. The main program receives an argument
// vector; the one-line form exists only to tell the user what could not run.

#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// Appends argv[1] .. argv[argc - 1] to text, each after a single space when the
// text is not empty; an argument holding a space is wrapped in double quotes
// (nothing else is escaped).
void AppendForwardedArguments(std::string& text, int argc, const char* const* argv);

// Splits a command line as Windows programs do: blanks separate arguments,
// double quotes group, 2n backslashes before a quote give n backslashes and a
// grouping quote, 2n + 1 give n backslashes and a literal quote; other
// backslashes are literal. The update server writes the installation's
// start-up arguments in this form.
std::vector<std::string> SplitCommandLine(std::string_view line);

} // namespace launcher
