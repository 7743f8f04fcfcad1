// Reading the number a text begins with, and writing numbers in the
// documents' short form, both without the process locale.

#include "app/core/base/values/NumberReader.h"
#include "app/core/base/values/NumberWriter.h"
#include "app/core/base/values/PercentText.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using namespace app;

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

struct IntCase {
    const char* text;
    int32_t expected;
};

TEST(NumberReader, ReadsTheLeadingNumberAsARoundedInt32) {
    const IntCase cases[] = {
        {"12.5", 12}, // halves go to the even neighbour
        {"13.5", 14},
        {"-2.5", -2},
        {"-3.5", -4},
        {"2.4999", 2},
        {" 7x", 7}, // blanks before, anything after
        {"\t+8", 8},
        {"abc", 0}, // no number
        {"", 0},
        {"-", 0},
        {".", 0},
        {"- 5", 0}, // the sign belongs to the digits
        {".5", 0},
        {"1.5.5", 2}, // a second point ends the number
        {"1e3", 1000},
        {"2.5E+1", 25},
        {"125e-2", 1},
        {"1e", 1}, // an exponent without digits is not read
        {"3e+x", 3},
        {"1,5", 1}, // a comma is no decimal separator
        {"0x1A", 0},
        {"00042", 42},
        {"2147483647", kMax},
        {"2147483646.5", 2147483646},
        {"2147483647.5", kMax}, // rounds to 2^31: held at the top
        {"-2147483648", kMin},
        {"-2147483648.5", kMin},
        {"99999999999", kMax},
        {"1e400", kMax}, // beyond any double
        {"-1e400", kMin},
        {"1e-400", 0},
        {"1e99999999999999999999999", kMax},
    };
    for (const IntCase& c : cases)
        EXPECT_EQ(NumberReader::ReadInt32(QString::fromLatin1(c.text)), c.expected) << c.text;
}

// The light program's texts ignore blanks wherever they stand; the same
// texts read with only leading blanks skipped stop at the first inner blank.
TEST(NumberReader, IgnoresInnerBlanksOnlyWhenAsked) {
    const struct {
        const char* text;
        double ignored, leading;
    } cases[] = {
        {"2 00", 200, 2},    {" 1 2 . 5 x", 12.5, 1}, {"- 5", -5, 0}, {"+\t7\r\n0", 70, 0}, {"1 e 2", 100, 1},
        {"3 .2 .1", 3.2, 3}, {"   ", 0, 0},           {"a 1", 0, 0},  {"1,5 0", 1, 1},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(NumberReader::ReadDouble(text, NumberReader::Blanks::Ignored), c.ignored) << c.text;
        EXPECT_EQ(NumberReader::ReadDouble(text), c.leading) << c.text;
    }
    EXPECT_EQ(NumberReader::ReadInt32(u"2 2.5", NumberReader::Blanks::Ignored), 22); // halves to even
}

// Boxes that take digits and a point end the number before an exponent;
// the documents' texts read it.
TEST(NumberReader, ReadsAnExponentOnlyWhenAsked) {
    using NumberReader::Blanks;
    using NumberReader::Exponent;
    const struct {
        const char* text;
        Blanks blanks;
        double withExponent, without;
    } cases[] = {
        {"1e3x", Blanks::Leading, 1000, 1},
        {"2.5E-1", Blanks::Leading, 0.25, 2.5},
        {"-4e+2", Blanks::Leading, -400, -4},
        {".5e1", Blanks::Leading, 5, 0.5},
        {"1 e 2", Blanks::Ignored, 100, 1},
        {"7", Blanks::Leading, 7, 7},
        {"e5", Blanks::Leading, 0, 0},
        {"1e400", Blanks::Leading, std::numeric_limits<double>::max(), 1},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(NumberReader::ReadDouble(text, c.blanks, Exponent::Read), c.withExponent) << c.text;
        EXPECT_EQ(NumberReader::ReadDouble(text, c.blanks, Exponent::Ignored), c.without) << c.text;
    }
}

TEST(NumberReader, HoldsValuesOutsideTheInt32RangeWithoutUndefinedConversions) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(NumberReader::RoundToInt32(nan), 0);
    EXPECT_EQ(NumberReader::RoundToInt32(inf), kMax);
    EXPECT_EQ(NumberReader::RoundToInt32(-inf), kMin);
    EXPECT_EQ(NumberReader::RoundToInt32(1e300), kMax);
    EXPECT_EQ(NumberReader::RoundToInt32(-2147483649.0), kMin);
}

TEST(NumberReader, ReadsDoublesAndHoldsOverflowAtTheLargestFiniteValue) {
    EXPECT_EQ(NumberReader::ReadDouble(u"  -.25kg"), -0.25);
    EXPECT_EQ(NumberReader::ReadDouble(u"1e400"), std::numeric_limits<double>::max());
    EXPECT_EQ(NumberReader::ReadDouble(u"-1e400"), -std::numeric_limits<double>::max());
    EXPECT_EQ(NumberReader::ReadDouble(u"1e-400"), 0.0);
    EXPECT_EQ(NumberReader::ReadDouble(u"4.9406564584124654e-324"),
              std::numeric_limits<double>::denorm_min());
    // A long run of digits is read in full, not cut short.
    EXPECT_EQ(NumberReader::ReadDouble(QString(400, QLatin1Char('0')) + QStringLiteral("1.5")), 1.5);
    EXPECT_EQ(NumberReader::ReadDouble(QStringLiteral("1") + QString(400, QLatin1Char('0'))),
              std::numeric_limits<double>::max());
}

struct WriteCase {
    double value;
    const char* text;
};

TEST(NumberWriter, WritesTheShortFormAndReadsItBack) {
    const WriteCase cases[] = {
        {0.5, ".5"},
        {-0.5, "-.5"},
        {-0.25, "-.25"},
        {1, "1"},
        {1.25, "1.25"},
        {0, "0"},
        {-0.0, "0"},
        {100, "100"},
        {0.1 + 0.2, ".3"}, // 15 significant digits drop the binary noise
        {2.0 / 3.0, ".666666666666667"},
        {123456789012345678.0, "123456789012346000"},
        {1e20, "100000000000000000000"},
        {1e-5, ".00001"},
        {-1234.5678, "-1234.5678"},
        {0.9999999999999999, "1"}, // rounding carries into a new digit
        {999.99999999999994, "1000"},
        {2147483647.0, "2147483647"},
    };
    for (const WriteCase& c : cases) {
        const QString text = NumberWriter::WriteDouble(c.value);
        EXPECT_EQ(text.toStdString(), c.text) << c.value;
        // Read back: the nearest double to the written text.
        EXPECT_EQ(NumberReader::ReadDouble(text), std::stod(c.text)) << c.text;
    }
}

TEST(NumberWriter, WritesExtremeMagnitudesInPlainDigits) {
    // Tiny values keep their leading zeros rather than becoming 0, so they
    // read back to the same double.
    const QString tiny = NumberWriter::WriteDouble(1e-20);
    EXPECT_EQ(tiny, QStringLiteral(".00000000000000000001"));
    for (double value :
         {1e-300, -std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(), 1e300,
          std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()}) {
        const QString text = NumberWriter::WriteDouble(value);
        EXPECT_FALSE(text.contains(QLatin1Char('e'))) << value;
        EXPECT_LE(text.size(), 340) << value;
        const double back = NumberReader::ReadDouble(text);
        EXPECT_NEAR(back / value, 1.0, 1e-14) << text.toStdString();
    }
    // No document holds these; they must still give a readable number.
    EXPECT_EQ(NumberWriter::WriteDouble(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("0"));
    EXPECT_EQ(NumberWriter::WriteDouble(-std::numeric_limits<double>::infinity()), QStringLiteral("0"));
}

TEST(NumberWriter, IgnoresACommaLocale) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine";
    const QString text = NumberWriter::WriteDouble(-1234.5);
    const double back = NumberReader::ReadDouble(u"2.75");
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(text, QStringLiteral("-1234.5"));
    EXPECT_EQ(back, 2.75);
}

// The progress and memory-use labels' percent formats, "##0%" and "##0.0%".
TEST(PercentText, RoundsHalvesAwayFromZeroWithTheLocalesSeparator) {
    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        double share;
        int decimals;
        QLocale locale;
        const char* text;
    } cases[] = {
        {128.0 / 25600.0, 0, c, "1%"}, // 0.5 %: the half goes up
        {0.0, 0, c, "0%"},
        {11.0 / 25600.0, 0, c, "0%"},
        {1.0 / 8.0, 0, c, "13%"},
        {2.0 / 8.0, 0, c, "25%"},
        {1.0, 0, c, "100%"},
        {12.0 / 106.0, 1, c, "11.3%"},
        {53.0 / 106.0, 1, c, "50.0%"},
        {107.0 / 106.0, 1, c, "100.9%"},
        {1.0 / 1000.0, 1, c, "0.1%"},
        {0.0685, 1, c, "6.9%"}, // 68.4999... tenths in binary
        {1.0 / 16.0, 1, c, "6.3%"},
        {12.0, 1, c, "1200.0%"}, // no group separator
        {12.0 / 106.0, 1, german, "11,3%"},
        {12.0, 1, german, "1200,0%"},
        {128.0 / 25600.0, 0, german, "1%"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(PercentText::Format(k.share, k.decimals, k.locale), QString::fromLatin1(k.text))
            << k.text << " " << k.locale.name().toStdString();
}

} // namespace
