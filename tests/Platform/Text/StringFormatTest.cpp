// printf-style formats. The table walks the directives with the widths, flags and length
// modifiers whose truncation rules are easy to get wrong (%hhd of 300, %u of -1, %x of a 64-bit
// value), %@ with the values it meets (nil, numbers, bools, errors), positional and * arguments,
// and then the malformed formats: each must come back as readable text with the bad directive
// copied, set an error, and never read past the argument list.

#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Text/StringFormat.h"
#include "Platform/Text/TextErrors.h"

#include <QLocale>

#include <clocale>
#include <limits>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// Formats argument lists held as QVariant values and compares the whole resulting string. One
// fixture serves two tables, valid directives and malformed ones, and the flag in the row selects
// which error state is expected; each row is formatted once with an error object and once without.
// The plain tests cover what a table cannot show: independence from the C locale and the wording
// of the error. The remaining tests look up the decimal separator, for a given locale and for the
// default one.
struct FormatCase
{
    const char *name;
    QString format;
    QVariantList arguments;
    QString expected;
    // The default lets rows of valid formats leave the field out; rows of the malformed table set
    // it as their last value.
    bool malformed = false;
};

class Format : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(Format, Formats)
{
    const FormatCase &c = GetParam();
    Error error;
    EXPECT_EQ(stringWithFormat(c.format, c.arguments, &error), c.expected);
    // A malformed format still has to yield the expected text, checked above. The error comes in
    // addition to the result and does not replace it.
    if (c.malformed) {
        EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, FormattingError));
        // The error carries the complete format and not only the directive that failed.
        EXPECT_EQ(error.userInfoValue(InvalidValueErrorKey).toString(), c.format);
    } else {
        EXPECT_TRUE(error.isNull()) << qPrintable(error.localizedDescription());
    }
    // The error out-parameter is optional.
    EXPECT_EQ(stringWithFormat(c.format, c.arguments), c.expected);
}

// An invalid QVariant stands for nil in an argument list. %@ and %s print it as "(null)", while %d
// and %f refuse it, as the malformed table shows.
const QVariant Nil;

// The length modifier cuts the value before it is printed: 300 as %hhd is 300 - 256 = 44, 70000 as
// %hd is 70000 - 65536 = 4464, and 4294967297 as %d is 1. A star takes its argument before the
// value, so { 5, 42 } prints 42 in width 5; a negative width aligns left and a negative precision
// counts as none, giving six decimals. Precision on %@ counts UTF-16 units but does not split a
// surrogate pair, so "%.1@" of an emoji prints nothing. 2.5 with "%.0f" gives 2, as a tie goes to
// the even digit.
INSTANTIATE_TEST_SUITE_P(
    Directives, Format,
    ::testing::Values(
        FormatCase { "Plain", u"abc"_s, {}, u"abc"_s },
        FormatCase { "Empty", QString(), {}, QString() },
        FormatCase { "Percent", u"100%%"_s, {}, u"100%"_s },
        FormatCase {
            "UnicodeAround", u"\u00E9 %@ \U0001F600"_s, { u"x"_s }, u"\u00E9 x \U0001F600"_s },
        FormatCase { "Object", u"<%@>"_s, { u"x"_s }, u"<x>"_s },
        FormatCase { "ObjectNil", u"%@"_s, { Nil }, u"(null)"_s },
        FormatCase { "ObjectInteger", u"%@"_s, { 42 }, u"42"_s },
        FormatCase { "ObjectDouble", u"%@"_s, { 0.5 }, u"0.5"_s },
        FormatCase { "ObjectBool", u"%@ %@"_s, { true, false }, u"1 0"_s },
        FormatCase { "ObjectBytes", u"%@"_s, { QByteArray("caf\xC3\xA9") }, u"caf\u00E9"_s },
        FormatCase { "ObjectWidth", u"%5@|%-5@|"_s, { u"ab"_s, u"cd"_s }, u"   ab|cd   |"_s },
        FormatCase { "ObjectPrecision", u"%.2@"_s, { u"abc"_s }, u"ab"_s },
        FormatCase { "ObjectPrecisionKeepsPairs", u"%.1@|"_s, { u"\U0001F600"_s }, u"|"_s },
        FormatCase {
            "TimeLabel", u"%@%@:%@.%@"_s, { u"1:"_s, u"02"_s, u"05"_s, u"50"_s }, u"1:02:05.50"_s },
        FormatCase { "Int", u"%d %i"_s, { -5, 7 }, u"-5 7"_s },
        FormatCase { "IntIs32Bit", u"%d"_s, { qint64(4294967297LL) }, u"1"_s },
        FormatCase { "Long", u"%ld %li"_s, { qint64(1) << 40, -3 }, u"1099511627776 -3"_s },
        FormatCase { "LongLongMin",
                     u"%lld"_s,
                     { std::numeric_limits<qint64>::min() },
                     u"-9223372036854775808"_s },
        FormatCase {
            "QuadAndSize", u"%qd %zd"_s, { qint64(1) << 33, qint64(-1) }, u"8589934592 -1"_s },
        FormatCase { "UnsignedOfNegative", u"%u"_s, { -1 }, u"4294967295"_s },
        FormatCase { "UnsignedLong",
                     u"%lu %llu"_s,
                     { -1, std::numeric_limits<quint64>::max() },
                     u"18446744073709551615 18446744073709551615"_s },
        FormatCase { "Char", u"%hhd %hhd"_s, { 300, 255 }, u"44 -1"_s },
        FormatCase { "Short", u"%hd %hu"_s, { 70000, -1 }, u"4464 65535"_s },
        FormatCase { "Hex", u"%x %X %#x"_s, { 255, 255, 255 }, u"ff FF 0xff"_s },
        FormatCase { "HexOfNegative", u"%08x %lx"_s, { -1, -1 }, u"ffffffff ffffffffffffffff"_s },
        FormatCase { "HexCodeWidth", u"/u%4X /u%4X"_s, { 0x200B, 0xAD }, u"/u200B /u  AD"_s },
        FormatCase { "Octal", u"%o"_s, { 8 }, u"10"_s },
        FormatCase { "Flags", u"%02d|%-4d|%+d|% d"_s, { 5, 5, 5, 5 }, u"05|5   |+5| 5"_s },
        FormatCase { "GroupingFlagIgnored", u"%'d"_s, { 1234567 }, u"1234567"_s },
        FormatCase { "IntegerFromString", u"%d"_s, { u"12"_s }, u"12"_s },
        FormatCase { "Fixed", u"%f"_s, { 1.5 }, u"1.500000"_s },
        FormatCase { "FixedPrecision",
                     u"%.2f %.0f %10.3f"_s,
                     { 3.14159, 2.5, 3.14159 },
                     u"3.14 2      3.142"_s },
        FormatCase { "FixedFromInteger", u"%.1f"_s, { 3 }, u"3.0"_s },
        FormatCase { "Exponent", u"%e %E"_s, { 12345.678, 0.5 }, u"1.234568e+04 5.000000E-01"_s },
        FormatCase { "General", u"%g %g %G"_s, { 0.0001, 1e20, 1e-10 }, u"0.0001 1e+20 1E-10"_s },
        FormatCase { "LongDouble", u"%Lf %lf"_s, { 1.0, 2.0 }, u"1.000000 2.000000"_s },
        FormatCase {
            "NotANumber", u"%f"_s, { std::numeric_limits<double>::quiet_NaN() }, u"nan"_s },
        FormatCase { "CharacterLatin1", u"%c%c"_s, { 65, 0xE9 }, u"A\u00E9"_s },
        FormatCase { "CharacterUnichar", u"%C %lc"_s, { 0x263A, 0x263A }, u"\u263A \u263A"_s },
        FormatCase { "CharacterFromString", u"%c"_s, { u"xyz"_s }, u"x"_s },
        FormatCase { "CString", u"%s"_s, { QByteArray("caf\xC3\xA9") }, u"caf\u00E9"_s },
        FormatCase { "CStringBrokenUtf8", u"%s"_s, { QByteArray("a\xFF") }, u"a\uFFFD"_s },
        FormatCase { "StringArguments", u"%s %S"_s, { u"a"_s, u"b"_s }, u"a b"_s },
        FormatCase { "StringPrecisionAndNil", u"%.3s %s"_s, { u"abcdef"_s, Nil }, u"abc (null)"_s },
        FormatCase { "Positional", u"%2$@ %1$@"_s, { u"a"_s, u"b"_s }, u"b a"_s },
        FormatCase { "PositionalRepeated", u"%1$@ %1$@"_s, { u"a"_s }, u"a a"_s },
        FormatCase { "PositionalWithPrecision", u"%1$.2f"_s, { 3.14159 }, u"3.14"_s },
        FormatCase { "PositionalLong", u"%2$ld"_s, { 1, qint64(1) << 40 }, u"1099511627776"_s },
        FormatCase { "StarWidth", u"%*d|%-*d|"_s, { 5, 42, 3, 7 }, u"   42|7  |"_s },
        FormatCase { "NegativeStarWidth", u"%*d|"_s, { -4, 7 }, u"7   |"_s },
        FormatCase { "StarPrecision", u"%.*f"_s, { 2, 3.14159 }, u"3.14"_s },
        FormatCase { "NegativeStarPrecision", u"%.*f"_s, { -1, 1.5 }, u"1.500000"_s },
        FormatCase { "PositionalStar", u"%1$*2$d"_s, { 42, 5 }, u"   42"_s },
        FormatCase { "BareDotPrecision", u"%.f"_s, { 2.7 }, u"3"_s },
        FormatCase { "ErrorObject",
                     u"%@"_s,
                     { QVariant::fromValue(Error(u"TestDomain"_s, 7)) },
                     Error(u"TestDomain"_s, 7).debugDescription() }),
    [](const auto &info) { return std::string(info.param.name); });

// An unknown directive uses up no argument: in "%k %@" the object still receives "x". Text already
// formatted stays, so "%d %d" with one argument gives "1 %d". Positions count from 1, which makes
// "%0$@" invalid. Excessive widths and precisions are refused whether written in the format or
// passed through a star, since a short format could otherwise demand a huge string. %n, which in C
// writes through a pointer, is copied like any other bad directive. A value of the wrong kind,
// such as 42 for %s, is treated like a missing one.
INSTANTIATE_TEST_SUITE_P(
    Malformed, Format,
    ::testing::Values(FormatCase { "LonePercent", u"%"_s, {}, u"%"_s, true },
                      FormatCase { "PercentAtEnd", u"abc%"_s, { 1 }, u"abc%"_s, true },
                      FormatCase { "UnknownConversion", u"%k %@"_s, { u"x"_s }, u"%k x"_s, true },
                      FormatCase { "NonAsciiConversion", u"%\u00E9"_s, { 1 }, u"%\u00E9"_s, true },
                      FormatCase { "WidthAtEnd", u"%5"_s, { 1 }, u"%5"_s, true },
                      FormatCase { "LengthAtEnd", u"%ll"_s, { 1 }, u"%ll"_s, true },
                      FormatCase { "MissingArgument", u"%d"_s, {}, u"%d"_s, true },
                      FormatCase { "MissingSecondArgument", u"%d %d"_s, { 1 }, u"1 %d"_s, true },
                      FormatCase { "MissingObject", u"a %@ b"_s, {}, u"a %@ b"_s, true },
                      FormatCase { "PositionalOutOfRange", u"%3$@"_s, { u"a"_s }, u"%3$@"_s, true },
                      FormatCase { "PositionZero", u"%0$@"_s, { u"a"_s }, u"%0$@"_s, true },
                      FormatCase { "NotANumberForInt", u"%d"_s, { u"abc"_s }, u"%d"_s, true },
                      FormatCase { "NilForInt", u"%d"_s, { Nil }, u"%d"_s, true },
                      FormatCase { "NilForDouble", u"%f"_s, { Nil }, u"%f"_s, true },
                      FormatCase { "IntegerForCString", u"%s"_s, { 42 }, u"%s"_s, true },
                      FormatCase { "WriteBackRefused", u"%n"_s, { 1 }, u"%n"_s, true },
                      FormatCase { "PointerRefused", u"%p"_s, { 1 }, u"%p"_s, true },
                      FormatCase { "HugeWidth", u"%99999999d"_s, { 1 }, u"%99999999d"_s, true },
                      FormatCase { "HugePrecision", u"%.70000f"_s, { 1.0 }, u"%.70000f"_s, true },
                      FormatCase { "HugeStarWidth", u"%*d"_s, { 1000000, 1 }, u"%*d"_s, true },
                      FormatCase { "StarWithoutArgument", u"%*d"_s, {}, u"%*d"_s, true },
                      FormatCase {
                          "GoesOnAfterProblem", u"%q%@ %d"_s, { u"x"_s, 2 }, u"%q%@ %d"_s, true }),
    [](const auto &info) { return std::string(info.param.name); });

// The C printf functions take the decimal point from LC_NUMERIC, so a formatter passing numbers to
// them unguarded would print "1,50" under a German locale.
TEST(Format, NumbersIgnoreTheProcessLocale)
{
    // A null locale name only asks for the current setting and changes nothing.
    const char *previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the returned pointer refers to storage that a later setlocale call may
    // overwrite.
    const std::string saved = previous ? previous : "C";
    // French is tried only if German is not installed. When both fail the locale is unchanged, so
    // skipping here needs no restoring.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    // Must run while the comma locale is active; the check itself can wait until the old one is
    // back.
    const QString formatted = stringWithFormat(u"%.2f"_s, { 1.5 });
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(formatted, u"1.50"_s);
}

TEST(Format, ErrorNamesFirstProblem)
{
    Error error;
    // Both directives are bad: %k at offset 3 is unknown, and %d at offset 6 has no argument. The
    // second must not overwrite the first, so the message names offset 3.
    stringWithFormat(u"ab %k %d"_s, {}, &error);
    EXPECT_EQ(error.localizedDescription(), u"The format “ab %k %d” is invalid at offset 3."_s);
}

// Holds the QLocale itself, built from language and territory, so no locale name has to be parsed
// and the row does not depend on the default locale.
struct SeparatorCase
{
    const char *name;
    QLocale locale;
    QString expected;
};

class DecimalSeparator : public ::testing::TestWithParam<SeparatorCase>
{
};

TEST_P(DecimalSeparator, OfLocale)
{
    EXPECT_EQ(localizedDecimalSeparator(GetParam().locale), GetParam().expected);
}

// The C locale row stands for text meant for programs, where the separator is a point whatever the
// user has set.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalSeparator,
    ::testing::Values(
        SeparatorCase { "English", QLocale(QLocale::English, QLocale::UnitedStates), u"."_s },
        SeparatorCase { "German", QLocale(QLocale::German, QLocale::Germany), u","_s },
        SeparatorCase { "French", QLocale(QLocale::French, QLocale::France), u","_s },
        SeparatorCase { "C", QLocale::c(), u"."_s }),
    [](const auto &info) { return std::string(info.param.name); });

// Covers the call without an argument, which has to follow the default QLocale. German is used
// because its comma differs from the point of the C locale.
TEST(DecimalSeparator, CurrentLocale)
{
    // Copies the default in force now, before the next line replaces it for the whole process.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString german = localizedDecimalSeparator();
    // The result is already stored, so the default can go back before the check and later tests
    // see the old one even if it fails.
    QLocale::setDefault(saved);
    EXPECT_EQ(german, u","_s);
}

} // namespace
