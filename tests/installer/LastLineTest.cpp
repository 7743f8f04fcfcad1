// The reason a package installer gives: the last line that is not blank of
// what it wrote, however the writes were cut.

#include "installer/LastLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace installer {
namespace {

TEST(LastLine, KeepsTheLastLineThatIsNotBlank) {
    struct Case {
        std::vector<std::string> pieces;
        std::string last;
    } cases[] = {
        {{}, ""},
        {{"one\ntwo\n"}, "two"},
        {{"one\ntw", "o\n"}, "two"},
        {{"one\n", "  \n\n\t\n"}, "one"},
        {{"one\ntwo without a break"}, "two without a break"},
        {{"one\r\n", "two\r\n"}, "two"},
        {{"one\n", "two\n", "  "}, "two"},
    };
    for (const Case& c : cases) {
        LastLine line;
        std::string trace;
        for (const std::string& piece : c.pieces) {
            line.Add(piece);
            trace += piece + "|";
        }
        SCOPED_TRACE(trace);
        EXPECT_EQ(line.Get(), c.last);
    }
}

TEST(LastLine, AnEndlessLineIsCut) {
    LastLine line;
    line.Add(std::string(3 * LastLine::kMaxLength, 'x'));
    EXPECT_EQ(line.Get(), std::string(LastLine::kMaxLength, 'x'));
    line.Add("\nshort\n");
    EXPECT_EQ(line.Get(), "short");
}

} // namespace
} // namespace installer
