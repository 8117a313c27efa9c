// The scanner: integers at the edges of the 64-bit range (saturation, the smallest value, which
// has no positive counterpart), signs without digits, digits of other scripts (not accepted),
// skipping of Unicode whitespace, and the rule that a failed scan leaves the location where it was
// (skipped characters included). The walk tests follow the two ways the scanner is used: tokens
// separated by whitespace, and runs of a set with nothing skipped.

#include "TestSupport/TavrelTest.h"

#include "Platform/Text/Scanner.h"

#include <limits>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// Checks the scanner through the bool a scan returns, the text or number it writes out and the
// location it leaves behind. The table gives one integer scan per row to a fresh scanner, so rows
// cannot affect each other. The plain tests make a chain of calls on one scanner, where a scan
// starts from the location left by the one before it, so the order of those calls matters.
struct IntegerCase
{
    const char *name;
    QString text;
    bool scanned;
    qint64 value;
    // Counted in UTF-16 units from the start of the text, skipped characters included: in "  -7x"
    // two spaces, the sign and one digit give 4.
    qsizetype location; // after the scan
};

class ScanInteger : public ::testing::TestWithParam<IntegerCase>
{
};

TEST_P(ScanInteger, ReadsOrLeavesLocation)
{
    Scanner scanner(GetParam().text);
    // A marker that no row expects, so a scan that fails but still writes its output is caught.
    // The value column of a failing row is not compared.
    qint64 value = -12345;
    EXPECT_EQ(scanner.scanInteger(&value), GetParam().scanned);
    EXPECT_EQ(value, GetParam().scanned ? GetParam().value : -12345);
    EXPECT_EQ(scanner.scanLocation(), GetParam().location);
}

constexpr qint64 Max = std::numeric_limits<qint64>::max();
constexpr qint64 Min = std::numeric_limits<qint64>::min();

// Digits beyond the range are still consumed when the value saturates: a minus sign and twenty
// nines give Min and location 21. The names made by the lambda must be unique and use only
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanInteger,
    ::testing::Values(IntegerCase { "Plain", u"42"_s, true, 42, 2 },
                      IntegerCase { "SkipsAndStops", u"  -7x"_s, true, -7, 4 },
                      IntegerCase { "PlusSign", u"+5"_s, true, 5, 2 },
                      IntegerCase { "LeadingZeros", u"007"_s, true, 7, 3 },
                      IntegerCase { "SignOnly", u" -"_s, false, 0, 0 },
                      IntegerCase { "NoDigits", u"abc"_s, false, 0, 0 },
                      IntegerCase { "Empty", QString(), false, 0, 0 },
                      IntegerCase { "Largest", u"9223372036854775807"_s, true, Max, 19 },
                      IntegerCase { "SaturatesHigh", u"9223372036854775808"_s, true, Max, 19 },
                      IntegerCase { "Smallest", u"-9223372036854775808"_s, true, Min, 20 },
                      IntegerCase { "SaturatesLow", u"-99999999999999999999"_s, true, Min, 21 },
                      IntegerCase { "OtherScriptDigits", u"\u0663"_s, false, 0, 0 },
                      IntegerCase { "SkipsNoBreakSpace", u"\u00A0\n12"_s, true, 12, 4 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Scanner, TokensSeparatedByWhitespace)
{
    Scanner scanner(u"Width = 42; key: some value  "_s);
    QString word;
    qint64 number = 0;
    // Case is ignored by default, but the output receives the text as the source spells it, so
    // Width and not width.
    EXPECT_TRUE(scanner.scanString(u"width"_s, &word));
    EXPECT_EQ(word, u"Width"_s);
    EXPECT_TRUE(scanner.scanString(u"="_s));
    EXPECT_TRUE(scanner.scanInteger(&number));
    EXPECT_EQ(number, 42);
    EXPECT_TRUE(scanner.scanString(u";"_s));
    EXPECT_TRUE(scanner.scanUpToString(u":"_s, &word));
    EXPECT_EQ(word, u"key"_s);
    EXPECT_FALSE(scanner.scanUpToString(u":"_s)) << "the target is at the location";
    EXPECT_TRUE(scanner.scanString(u":"_s));
    // A target that never comes does not fail the scan: everything up to the end is taken. The
    // space before "some" is skipped, the two trailing ones belong to the result.
    EXPECT_TRUE(scanner.scanUpToString(u"not there"_s, &word));
    EXPECT_EQ(word, u"some value  "_s);
    EXPECT_TRUE(scanner.isAtEnd());
}

TEST(Scanner, FailedScanLeavesLocationBeforeSkipped)
{
    Scanner scanner(u"  abc"_s);
    EXPECT_FALSE(scanner.scanString(u"x"_s));
    EXPECT_FALSE(scanner.scanInteger());
    EXPECT_FALSE(scanner.scanCharacters(CharacterSet::decimalDigits()));
    EXPECT_EQ(scanner.scanLocation(), 0);
    // With the default setting ABC would match abc, so the failure below shows that the switch
    // takes effect.
    scanner.setCaseSensitive(true);
    EXPECT_FALSE(scanner.scanString(u"ABC"_s));
    EXPECT_EQ(scanner.scanLocation(), 0);
    EXPECT_FALSE(scanner.isAtEnd());
}

TEST(Scanner, RunsOfASetWithNothingSkipped)
{
    Scanner scanner(u"a \n\r\nb\U0001F600\U0001F600c"_s);
    // The default set contains line breaks, so they would be skipped before the scan for them
    // began and the run "\n\r\n" could not be read.
    scanner.setCharactersToBeSkipped(CharacterSet());
    const CharacterSet &breaks = CharacterSet::newlines();
    QString run;
    EXPECT_TRUE(scanner.scanUpToCharacters(breaks, &run));
    EXPECT_EQ(run, u"a "_s);
    EXPECT_TRUE(scanner.scanCharacters(breaks, &run));
    EXPECT_EQ(run, u"\n\r\n"_s);
    EXPECT_FALSE(scanner.scanCharacters(breaks));
    EXPECT_TRUE(scanner.scanString(u"b"_s));
    // The emoji lies outside the BMP and takes two UTF-16 units, so the set has to match whole
    // code points for both to be read.
    EXPECT_TRUE(scanner.scanCharacters(CharacterSet::fromCharacters(u"\U0001F600"_s), &run));
    EXPECT_EQ(run, u"\U0001F600\U0001F600"_s);
    EXPECT_TRUE(scanner.scanUpToCharacters(breaks, &run));
    EXPECT_EQ(run, u"c"_s);
    EXPECT_TRUE(scanner.isAtEnd());
    // At the end there is nothing to take, and an empty run counts as failure.
    EXPECT_FALSE(scanner.scanUpToCharacters(breaks));
}

TEST(Scanner, LocationIsClamped)
{
    Scanner scanner(u"abc"_s);
    scanner.setScanLocation(99);
    EXPECT_EQ(scanner.scanLocation(), 3);
    EXPECT_TRUE(scanner.isAtEnd());
    scanner.setScanLocation(-4);
    EXPECT_EQ(scanner.scanLocation(), 0);
    EXPECT_FALSE(scanner.scanString(QString()));
}

} // namespace
