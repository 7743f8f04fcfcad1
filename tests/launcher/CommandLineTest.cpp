/*
 * Pins, as tables, how the launcher appends its own arguments to a command-line text and how it
 * splits such a text by the Windows quoting rules.
 */
#include "launcher/CommandLine.h"

#include <gmock/gmock.h>

namespace {

using launcher::AppendForwardedArguments;
using launcher::SplitCommandLine;
using ::testing::ElementsAreArray;

TEST(CommandLineTest, ForwardedArgumentsFollowTheTextQuotedOnlyForSpaces) {
    struct Row {
        std::string text;
        std::vector<const char*> argv;
        std::string expected;
    };
    // The program name in argv[0] is skipped, and a separating space appears only after existing
    // text. A tab alone brings no quotes.
    const Row rows[] = {
        {"-x", {"KVLink", "a", "b c"}, "-x a \"b c\""},
        {"", {"KVLink"}, ""},
        {"", {"KVLink", "/home/me/my lights.kvlight"}, "\"/home/me/my lights.kvlight\""},
        {"", {"KVLink", "say \"hi\"", "tab\there"}, "\"say \"hi\"\" tab\there"}, // nothing else escaped
        {"-x", {"KVLink"}, "-x"},
    };
    for (const Row& row : rows) {
        std::string text = row.text;
        AppendForwardedArguments(text, static_cast<int>(row.argv.size()), row.argv.data());
        EXPECT_EQ(text, row.expected);
    }
}

TEST(CommandLineTest, StartupArgumentsSplitAsWindowsProgramsDo) {
    struct Row {
        std::string line;
        std::vector<std::string> expected;
    };
    // Quotes group without ending an argument, so a"b c"d stays one, and an empty pair makes an
    // empty argument where blanks make none. In a\\"b c" the two backslashes leave one and the
    // quote groups; in a\"b the single one makes the quote literal.
    const Row rows[] = {
        {"", {}},
        {"   ", {}},
        {"-x", {"-x"}},
        {"  -a   -b\t-c ", {"-a", "-b", "-c"}},
        {"\"two words\" x", {"two words", "x"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {R"(C:\dir\ x)", {R"(C:\dir\)", "x"}}, // backslashes not before a quote are literal
        {R"(a\\"b c")", {R"(a\b c)"}},         // 2n backslashes: n and a grouping quote
        {R"(a\"b)", {R"(a"b)"}},               // 2n + 1: n and a literal quote
        {R"("unterminated arg)", {"unterminated arg"}},
    };
    for (const Row& row : rows)
        EXPECT_THAT(SplitCommandLine(row.line), ElementsAreArray(row.expected)) << row.line;
}

} // namespace
