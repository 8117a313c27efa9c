// The string additions. The rewriting table holds, per operation, the cases where a plausible
// implementation goes wrong: characters next to the ones that change (kept), the order of the
// XML unescape steps ("&amp;lt;" must not become "<"), control characters on either side of the
// line feed, the blank padding of the hex codes, runs of backslashes, and strtol's reading of odd
// pairs. Truncation and natural substrings are tested over combining marks and surrogate pairs,
// where code-unit arithmetic splits a character; the time labels at the hour boundary and where
// the double arithmetic truncates; the normalisation check on text that has the same length in
// both forms (U+212B), which a length comparison gets wrong.

#include "TestSupport/TavrelTest.h"

#include "Common/NSCharacterSet+VKTAdditions.h"
#include "Common/NSString+VKTAdditions.h"
#include "Platform/Foundation/RangeException.h"

using namespace VKTAdditions;
using namespace Qt::StringLiterals;
using Platform::MediaTime;
using Platform::Range;

namespace {

// One row of the rewriting table. The operation is a plain function pointer with one argument, so
// functions that need more are wrapped below with the rest fixed. The name becomes part of the
// test name, so it must be unique and made of letters, digits or underscores.
struct RewriteCase
{
    const char *name;
    QString (*operation)(const QString &);
    QString input;
    QString expected;
};

QString outsideMetrics(const QString &s)
{
    return vkt_stringByReplacingCharactersOutsideSet(s, vkt_analyticsMetricsCharacterSet(), u"_"_s);
}

// The braces give a null QString as the replacement, which deletes the characters outside the set:
// "a/b" becomes "ab", where the wrapper above gives "a_b".
QString outsideMetricsNullReplacement(const QString &s)
{
    return vkt_stringByReplacingCharactersOutsideSet(s, vkt_analyticsMetricsCharacterSet(), {});
}

// The limit includes the ellipsis, so "abcdef" keeps three letters. A composed character at the
// cut is kept whole even if the result grows past the limit: "abe" with its accent plus the
// ellipsis is five code units. Truncation for a width, tested further down, drops such a character
// instead.
QString truncate4(const QString &s)
{
    return vkt_stringByTruncatingToLength(s, 4);
}

// With a limit of 0, taking one off for the ellipsis would go below zero. Non-empty text gives the
// bare ellipsis, which is longer than the limit, and empty text stays empty.
QString truncate0(const QString &s)
{
    return vkt_stringByTruncatingToLength(s, 0);
}

// The index counts code units of the original text: the first five of "a\r\nbcdef" are a, CR, LF,
// b and c. The two line characters each become a blank, which gives "a  bc".
QString withoutNewlinesTo5(const QString &s)
{
    return vkt_safeSubstringWithoutNewlinesToIndex(s, 5);
}

class Rewrite : public ::testing::TestWithParam<RewriteCase>
{
};

TEST_P(Rewrite, GivesExpectedText)
{
    const RewriteCase &c = GetParam();
    EXPECT_EQ(c.operation(c.input), c.expected);
}

// In C++ source each pair of backslashes is one character. BackslashRunCollapsesFirst thus holds
// two backslashes and an n: the run shrinks to one, and only then is backslash-n read as a line
// feed. In BackslashLongRun five shrink to one, and backslash-b stays as it is because it is not
// among the escapes replaced. In the line break cases pieces are joined by one blank and empty
// pieces vanish, so "a\n\nb" has one blank, while blanks already in the text remain and give three
// in "a \n b".
INSTANTIATE_TEST_SUITE_P(
    Strings, Rewrite,
    ::testing::Values(
        RewriteCase { "FileNameNineCharacters", vkt_filesystemCompatibleString,
                      u"Report: 1/2 <final>"_s, u"Report 12 final"_s },
        RewriteCase { "FileNameAllDeleted", vkt_filesystemCompatibleString, u"/?%*|\"<>:"_s,
                      u""_s },
        RewriteCase { "FileNameKeepsDotsSpacesControls", vkt_filesystemCompatibleString,
                      u" .a\tb. "_s, u" .a\tb. "_s },
        RewriteCase { "XMLEscapes", vkt_stringByAddingXMLEscapes, u"a<b&c'"_s,
                      u"a&lt;b&amp;c&apos;"_s },
        RewriteCase { "XMLEscapesQuoteAndGreater", vkt_stringByAddingXMLEscapes, u"\"x>"_s,
                      u"&quot;x&gt;"_s },
        RewriteCase { "XMLEscapesEmpty", vkt_stringByAddingXMLEscapes, u""_s, u""_s },
        RewriteCase { "XMLUnescapeAmpLast", vkt_stringByReplacingXMLEscapes, u"&amp;lt;"_s,
                      u"&lt;"_s },
        RewriteCase { "XMLUnescapeAmpApos", vkt_stringByReplacingXMLEscapes, u"&amp;apos;"_s,
                      u"&apos;"_s },
        RewriteCase { "XMLUnescapeTags", vkt_stringByReplacingXMLEscapes, u"&lt;b&gt;"_s,
                      u"<b>"_s },
        RewriteCase { "XMLUnescapeKeepsNumeric", vkt_stringByReplacingXMLEscapes, u"&#38;&quot;"_s,
                      u"&#38;\""_s },
        RewriteCase { "ControlsKeepLineFeed", vkt_stringByRemovingControlCharacters,
                      u"a\tb\rc\nd\u007Fe\u0085f\u009F\u00A0"_s, u"abc\ndef\u00A0"_s },
        RewriteCase { "ControlsAndXMLDropLineFeed",
                      vkt_stringByRemovingControlCharactersAndAddingXMLEscapes,
                      u"a\n<b>\u0001\u0090&"_s, u"a&lt;b&gt;&amp;"_s },
        // What XML 1.0 cannot hold goes too; a pair stays, its halves alone do not.
        RewriteCase { "ControlsAndXMLDropNoncharactersAndLoneSurrogates",
                      vkt_stringByRemovingControlCharactersAndAddingXMLEscapes,
                      u"A\uFFFE\uFFFF"_s + QChar(0xD800) + u"B\U0001F600"_s + QChar(0xDC00)
                          + u"\U0001FFFE'"_s,
                      u"AB\U0001F600\U0001FFFE&apos;"_s },
        RewriteCase { "InvisibleHexFourPlaces",
                      vkt_stringByReplacingInvisibleCharactersWithHexCodes, u"a\u200Bb"_s,
                      u"a/u200Bb"_s },
        RewriteCase { "InvisibleHexBlankPadded",
                      vkt_stringByReplacingInvisibleCharactersWithHexCodes, u"\u00AD\uFFFC"_s,
                      u"/u  AD/uFFFC"_s },
        RewriteCase { "OutsideSetReplaced", outsideMetrics, u"a/b é-c"_s, u"a_b _-c"_s },
        RewriteCase { "OutsideSetNullReplacementDeletes", outsideMetricsNullReplacement, u"a/b"_s,
                      u"ab"_s },
        RewriteCase { "LineBreaksEmptyPiecesDropped", vkt_stringByRemovingLineBreaks, u"a\n\nb"_s,
                      u"a b"_s },
        RewriteCase { "LineBreaksSpacesStay", vkt_stringByRemovingLineBreaks, u"a \n b"_s,
                      u"a   b"_s },
        RewriteCase { "LineBreaksCRLFAndSeparators", vkt_stringByRemovingLineBreaks,
                      u"a\r\nb\u2028c\u0085d"_s, u"a b c d"_s },
        RewriteCase { "LineBreaksTrimmed", vkt_stringByRemovingLineBreaksAndTrimmingWhitespace,
                      u" a \n"_s, u"a"_s },
        RewriteCase { "BackslashRunCollapsesFirst", vkt_stringByReplacingBackslashEscapes,
                      u"\\\\n"_s, u"\n"_s },
        RewriteCase { "BackslashLongRun", vkt_stringByReplacingBackslashEscapes, u"a\\\\\\\\\\b"_s,
                      u"a\\b"_s },
        RewriteCase { "BackslashQuote", vkt_stringByReplacingBackslashEscapes, u"say \\\"hi\\\""_s,
                      u"say \"hi\""_s },
        RewriteCase { "TruncateLonger", truncate4, u"abcdef"_s, u"abc\u2026"_s },
        RewriteCase { "TruncateShorter", truncate4, u"abc"_s, u"abc"_s },
        RewriteCase { "TruncateExact", truncate4, u"abcd"_s, u"abcd"_s },
        RewriteCase { "TruncateKeepsCombiningMark", truncate4, u"abe\u0301fg"_s,
                      u"abe\u0301\u2026"_s },
        RewriteCase { "TruncateKeepsSurrogatePair", truncate4, u"ab\U0001F600cd"_s,
                      u"ab\U0001F600\u2026"_s },
        RewriteCase { "TruncateZeroNoUnderflow", truncate0, u"abc"_s, u"\u2026"_s },
        RewriteCase { "TruncateZeroEmpty", truncate0, u""_s, u""_s },
        RewriteCase { "SubstringWithoutNewlines", withoutNewlinesTo5, u"a\r\nbcdef"_s,
                      u"a  bc"_s }),
    [](const auto &info) { return std::string(info.param.name); });

// The expected bytes are built with an explicit length, because a zero byte would otherwise end
// the literal and leave an empty array.
struct HexCase
{
    const char *name;
    QString input;
    QByteArray expected;
};

class HexValues : public ::testing::TestWithParam<HexCase>
{
};

// The text is taken two characters at a time, and each pair gives one byte by the rules of strtol
// in base 16. Malformed input therefore gives a byte and no error.
TEST_P(HexValues, ReadLikeStrtol)
{
    EXPECT_EQ(vkt_dataFromHexValues(GetParam().input), GetParam().expected);
}

// For "1z" reading stops at the z and leaves 1; "zz" has no digit and gives 0. A leading blank is
// skipped, and "-1" is minus one, whose low byte is ff. An unpaired last character is dropped, so
// "abc" gives just ab. Code units are cut to their low byte first: U+0141 and U+0142 become 41 and
// 42, the letters A and B, and so the byte ab.
INSTANTIATE_TEST_SUITE_P(
    Strings, HexValues,
    ::testing::Values(HexCase { "Pairs", u"0aFF"_s, QByteArray("\x0a\xff", 2) },
                      HexCase { "OddLastIgnored", u"abc"_s, QByteArray("\xab", 1) },
                      HexCase { "NoDigitIsZero", u"zz"_s, QByteArray("\x00", 1) },
                      HexCase { "StopsAtNonDigit", u"1z"_s, QByteArray("\x01", 1) },
                      HexCase { "LeadingBlank", u" f"_s, QByteArray("\x0f", 1) },
                      HexCase { "SignedPair", u"-1"_s, QByteArray("\xff", 1) },
                      HexCase { "OneCharacter", u"a"_s, QByteArray() },
                      HexCase { "LowByteOfCodeUnit", u"\u0141\u0142"_s, QByteArray("\xab", 1) }),
    [](const auto &info) { return std::string(info.param.name); });

// A row for the functions that answer yes or no; the function pointer lets one test body serve
// several of them.
struct PredicateCase
{
    const char *name;
    bool (*predicate)(const QString &);
    QString input;
    bool expected;
};

class Predicate : public ::testing::TestWithParam<PredicateCase>
{
};

TEST_P(Predicate, Answers)
{
    EXPECT_EQ(GetParam().predicate(GetParam().input), GetParam().expected);
}

// A true answer from vkt_isInteger does not promise a number that can be parsed. Empty text passes
// because it holds no character that is not a digit, and digits of other scripts pass too. A sign,
// a decimal point or a blank makes it false. For vkt_isEmpty, line and paragraph separators count
// as blank.
INSTANTIATE_TEST_SUITE_P(
    Strings, Predicate,
    ::testing::Values(PredicateCase { "IntegerEmpty", vkt_isInteger, u""_s, true },
                      PredicateCase { "IntegerLeadingZero", vkt_isInteger, u"0123"_s, true },
                      PredicateCase { "IntegerArabicIndic", vkt_isInteger, u"\u0661\u0662"_s,
                                      true },
                      PredicateCase { "IntegerSign", vkt_isInteger, u"-1"_s, false },
                      PredicateCase { "IntegerDecimal", vkt_isInteger, u"1.5"_s, false },
                      PredicateCase { "IntegerSpace", vkt_isInteger, u" 1"_s, false },
                      PredicateCase { "EmptyBlanks", vkt_isEmpty, u" \t\n\u2029"_s, true },
                      PredicateCase { "EmptyNothing", vkt_isEmpty, u""_s, true },
                      PredicateCase { "EmptyText", vkt_isEmpty, u" a "_s, false }),
    [](const auto &info) { return std::string(info.param.name); });

struct NormalizationCase
{
    const char *name;
    QString input;
    VKTNormalizationForm expected;
};

class NormalizationCheck : public ::testing::TestWithParam<NormalizationCase>
{
};

TEST_P(NormalizationCheck, ReportsForm)
{
    EXPECT_EQ(vkt_normalizationForm(GetParam().input), GetParam().expected);
}

// Plain ASCII is the same in both forms and is reported as NFC, so that form wins a tie. The mixed
// text has one composed and one decomposed letter and is in neither form. U+212B decomposes to A
// with a ring and composes to U+00C5, so neither form gives back the input.
INSTANTIATE_TEST_SUITE_P(
    Strings, NormalizationCheck,
    ::testing::Values(
        NormalizationCase { "Ascii", u"abc"_s, VKTNormalizationFormNFC },
        NormalizationCase { "Precomposed", u"\u00E9"_s, VKTNormalizationFormNFC },
        NormalizationCase { "Decomposed", u"e\u0301"_s, VKTNormalizationFormNFD },
        NormalizationCase { "Mixed", u"\u00E9e\u0301"_s, VKTNormalizationFormUnknown },
        // Same length in NFC (U+00C5) but not composed: a length test says NFC.
        NormalizationCase { "AngstromSign", u"\u212B"_s, VKTNormalizationFormUnknown }),
    [](const auto &info) { return std::string(info.param.name); });

// The numeric values are fixed along with the names, so reordering the enumeration would fail
// here. A value outside it gives a null string, not "Unknown".
TEST(NormalizationFormName, NamesThreeValues)
{
    EXPECT_EQ(VKTStringFromNormalizationForm(0), u"Unknown"_s);
    EXPECT_EQ(VKTStringFromNormalizationForm(1), u"NFD"_s);
    EXPECT_EQ(VKTStringFromNormalizationForm(2), u"NFC"_s);
    EXPECT_TRUE(VKTStringFromNormalizationForm(3).isNull());
}

TEST(StringsAreEqual, AbsentDiffersFromEmpty)
{
    EXPECT_TRUE(vkt_stringsAreEqual(QString(), QString()));
    // QString's own == treats a null and an empty string as equal, so the function has to test for
    // null itself. The check is made in both argument orders.
    EXPECT_FALSE(vkt_stringsAreEqual(QString(), u""_s));
    EXPECT_FALSE(vkt_stringsAreEqual(u""_s, QString()));
    EXPECT_TRUE(vkt_stringsAreEqual(u"a"_s, u"a"_s));
    EXPECT_FALSE(vkt_stringsAreEqual(u"a"_s, u"A"_s));
}

TEST(StandardCaseInsensitiveCompare, NumericAndDiacriticInsensitive)
{
    // Runs of digits compare as numbers, so 9 comes before 10; character by character, "9" would
    // sort after "1". Case plays no part either.
    EXPECT_LT(vkt_localizedStandardCaseInsensitiveCompare(u"file9"_s, u"File10"_s), 0);
    // A result of 0 means equal for sorting, not identical text, so it must not be used to decide
    // whether two strings are the same.
    EXPECT_EQ(vkt_localizedStandardCaseInsensitiveCompare(u"\u00E9"_s, u"e"_s), 0);
    EXPECT_GT(vkt_localizedStandardCaseInsensitiveCompare(u"b"_s, u"A"_s), 0);
}

// The range is a start and a length in code units. The optional separates "no such range" from a
// valid range that is empty.
struct SafeRangeCase
{
    const char *name;
    QString text;
    Range range;
    std::optional<QString> expected;
};

class SafeSubstringWithRange : public ::testing::TestWithParam<SafeRangeCase>
{
};

TEST_P(SafeSubstringWithRange, ClampsAndWidens)
{
    EXPECT_EQ(vkt_safeSubstringWithRange(GetParam().text, GetParam().range), GetParam().expected);
}

// A length past the end is cut: {2, 100} on six units leaves four. A start at or past the end
// gives no value, whereas an empty range inside the text gives an empty string. In the widening
// cases unit 2 is just the accent or just the second half of the pair, so the start moves back to
// 1 and the whole character is returned.
INSTANTIATE_TEST_SUITE_P(
    Strings, SafeSubstringWithRange,
    ::testing::Values(SafeRangeCase { "PastEndClamped", u"abcdef"_s, { 2, 100 }, u"cdef"_s },
                      SafeRangeCase { "StartAtEnd", u"abcdef"_s, { 6, 1 }, std::nullopt },
                      SafeRangeCase { "StartPastEnd", u"abcdef"_s, { 60, 0 }, std::nullopt },
                      SafeRangeCase { "WidenedOverMark", u"ae\u0301b"_s, { 2, 1 }, u"e\u0301"_s },
                      SafeRangeCase {
                          "WidenedOverPair", u"a\U0001F600"_s, { 2, 1 }, u"\U0001F600"_s },
                      SafeRangeCase { "EmptyInside", u"abc"_s, { 1, 0 }, u""_s }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SafeSubstringToIndex, ClampsWithoutWidening)
{
    // This function clamps the index but does not respect characters. The pair takes units 2 and
    // 3, so stopping at 3 leaves its first half alone at the end, and the result may not be valid
    // UTF-16.
    EXPECT_EQ(vkt_safeSubstringToIndex(u"ab\U0001F600"_s, 3), u"ab\xD83D"_s);
    EXPECT_EQ(vkt_safeSubstringToIndex(u"abc"_s, 500), u"abc"_s);
    // A negative index is raised to 0 and gives an empty string.
    EXPECT_EQ(vkt_safeSubstringToIndex(u"abc"_s, -1), u""_s);
}

TEST(SafeUTF8String, ReplacesUnpairedSurrogatesOnly)
{
    // A complete pair becomes one four-byte sequence, not two sequences for its halves.
    EXPECT_EQ(vkt_safeUTF8String(u"a\u00E9\U0001F600"_s), QByteArray("a\xc3\xa9\xf0\x9f\x98\x80"));
    const QString broken = u"a"_s + QChar(0xD800) + u"b"_s;
    // The lone half becomes U+FFFD, the bytes ef bf bd. The literal is split before the b because
    // b is a hex digit and would otherwise be read as part of the escape.
    EXPECT_EQ(vkt_safeUTF8String(broken),
              QByteArray("a\xef\xbf\xbd"
                         "b"));
}

// The two numbers count in different units: the start in composed characters, the length in UTF-16
// code units. Mixing them up goes unnoticed on plain ASCII, so several cases hold marks or pairs.
struct NaturalCase
{
    const char *name;
    QString text;
    qint64 naturalIndex;
    qint64 codeUnitLength;
    QString expected;
};

class NaturalSubstring : public ::testing::TestWithParam<NaturalCase>
{
};

TEST_P(NaturalSubstring, TakesWholeSequences)
{
    const NaturalCase &c = GetParam();
    EXPECT_EQ(vkt_substringFromNaturalIndex(c.text, c.naturalIndex, c.codeUnitLength), c.expected);
}

// In AfterSurrogatePair natural index 1 lies at code unit 2, behind the pair, and two more units
// give "ab". Where the length would end inside a character, that character is left out: three
// units of "abe" with an accent stop before the mark, so the e goes too and "ab" remains. A length
// past the end is cut. Empty text accepts a start of 3, although a start out of range raises for
// other text.
INSTANTIATE_TEST_SUITE_P(
    Strings, NaturalSubstring,
    ::testing::Values(NaturalCase { "AfterSurrogatePair", u"\U0001F600abc"_s, 1, 2, u"ab"_s },
                      NaturalCase { "EndsBeforeCutSequence", u"abe\u0301c"_s, 0, 3, u"ab"_s },
                      NaturalCase { "EndsBeforeCutPair", u"a\U0001F600"_s, 0, 2, u"a"_s },
                      NaturalCase { "LengthPastEnd", u"abc"_s, 1, 100, u"bc"_s },
                      NaturalCase { "ZeroLength", u"abc"_s, 1, 0, u""_s },
                      NaturalCase { "EmptyText", u""_s, 3, 5, u""_s },
                      NaturalCase { "StoredShortText", QString(120, u'x'), 0, 100,
                                    QString(100, u'x') }),
    [](const auto &info) { return std::string(info.param.name); });

// The text has two composed characters in three code units. Start 2 equals the natural length and
// is refused, even for a length of 0. The message reports the code unit length, not the natural
// one.
TEST(NaturalSubstring, StartAtNaturalLengthRaises)
{
    try {
        (void)vkt_substringFromNaturalIndex(u"a\U0001F600"_s, 2, 0);
        FAIL() << "no exception";
    } catch (const Platform::RangeException &e) {
        EXPECT_EQ(e.reason(),
                  u"Natural start index 2 is out of bounds for string with code unit "
                  "length 3."_s);
    }
    EXPECT_THROW((void)vkt_substringFromNaturalIndex(u"abc"_s, 9, 1), Platform::RangeException);
}

TEST(NaturalLength, CountsComposedSequences)
{
    // Five code units make three characters: the letter with its accent, the pair, and the a.
    EXPECT_EQ(vkt_naturalLength(u"e\u0301\U0001F600a"_s), 3);
    EXPECT_EQ(vkt_naturalLength(u""_s), 0);
}

TEST(MoveCombiningCharacters, MovesOnlyJoiningSequence)
{
    QString first = u"cafe"_s;
    QString second = u"\u0301 au lait"_s;
    // Both strings are changed in place, and the return value says whether anything moved. The
    // accent leaves the second string and joins the final e; the blank after it starts a new
    // character and stays.
    EXPECT_TRUE(vkt_moveCombiningCharactersToEndOfString(first, second));
    EXPECT_EQ(first, u"cafe\u0301"_s);
    EXPECT_EQ(second, u" au lait"_s);

    QString a = u"ab"_s;
    QString b = u"cd"_s;
    // The c begins a character of its own, so the answer is false and both strings must be left
    // untouched.
    EXPECT_FALSE(vkt_moveCombiningCharactersToEndOfString(a, b));
    EXPECT_EQ(a, u"ab"_s);
    EXPECT_EQ(b, u"cd"_s);

    // An empty first string has no last character that something could join.
    QString empty;
    EXPECT_FALSE(vkt_moveCombiningCharactersToEndOfString(empty, b));
}

TEST(MD5, HashesUTF16LittleEndian)
{
    // MD5 of the bytes 61 00 62 00 63 00.
    EXPECT_EQ(vkt_MD5Hash(u"abc"_s), u"CE1473CF80C6B3FDA8E3DFC006ADC315"_s);
    // The data variant returns the same 32 hex digits as text, not the 16 raw bytes of the digest.
    EXPECT_EQ(vkt_MD5HashData(u"abc"_s), QByteArray("CE1473CF80C6B3FDA8E3DFC006ADC315"));
    EXPECT_EQ(vkt_MD5Hash(u""_s), u"D41D8CD98F00B204E9800998ECF8427E"_s);
    // Above 2,411,724 bytes only the head and tail count: a change in the middle keeps the hash.
    QString longText(1'300'000, u'a');
    // 1,300,000 code units are 2,600,000 bytes, which is above the limit for hashing the whole
    // text.
    const QString before = vkt_MD5Hash(longText);
    // This unit lies at byte 1,300,000, exactly in the middle. Equal hashes of long texts
    // therefore do not prove that the texts are equal.
    longText[650'000] = u'b';
    EXPECT_EQ(vkt_MD5Hash(longText), before);
    // The first unit belongs to the head, so this change must reach the hash.
    longText[0] = u'b';
    EXPECT_NE(vkt_MD5Hash(longText), before);
}

TEST(TruncateForWidth, LongestFittingPrefix)
{
    // One unit per code unit; the ellipsis is one unit too.
    const auto width = [](const QString &s) { return double(s.size()); };
    // Text that fits exactly is returned as it is, with no room set aside for an ellipsis.
    EXPECT_EQ(vkt_stringByTruncatingForWidth(u"abcdef"_s, 6, width), u"abcdef"_s);
    // The ellipsis takes one of the four units, which leaves room for three letters.
    EXPECT_EQ(vkt_stringByTruncatingForWidth(u"abcdef"_s, 4, width), u"abc\u2026"_s);
    EXPECT_EQ(vkt_stringByTruncatingForWidth(u"abcdef"_s, 5, width), u"abcd\u2026"_s);
    EXPECT_EQ(vkt_stringByTruncatingForWidth(u"abcdef"_s, 1, width), u"\u2026"_s);
    // Not even the ellipsis fits in half a unit, so the result is empty, as it is for a negative
    // width.
    EXPECT_EQ(vkt_stringByTruncatingForWidth(u"abcdef"_s, 0.5, width), u""_s);
    EXPECT_EQ(vkt_stringByTruncatingForWidth(u"abcdef"_s, -3, width), u""_s);
    // Comparisons with NaN are false, so a test for "too wide" would let the full text through.
    // The result must be empty as for a width without room.
    EXPECT_EQ(vkt_stringByTruncatingForWidth(u"abcdef"_s, std::nan(""), width), u""_s);
    EXPECT_EQ(vkt_stringByTruncatingForWidth(u""_s, 0, width), u""_s);
}

TEST(TruncateForWidth, KeepsComposedCharactersWhole)
{
    // One unit per code unit: the room would end inside the pair or between letter and mark.
    const auto width = [](const QString &s) { return double(s.size()); };
    // After the ellipsis two units of room are left, which hold the a and half of the pair. The
    // pair is dropped whole, because here the width is a hard limit.
    EXPECT_EQ(vkt_stringByTruncatingForWidth(u"a\U0001F600b"_s, 3, width), u"a\u2026"_s);
    EXPECT_EQ(vkt_stringByTruncatingForWidth(u"\U0001F600\U0001F600\U0001F600"_s, 4, width),
              u"\U0001F600\u2026"_s);
    // Room for three units ends between the two marks, so the e goes with both of them. In the
    // next check the room ends right after the single mark and the letter stays.
    EXPECT_EQ(vkt_stringByTruncatingForWidth(u"ae\u0301\u0301b"_s, 4, width), u"a\u2026"_s);
    EXPECT_EQ(vkt_stringByTruncatingForWidth(u"ae\u0301bc"_s, 4, width), u"ae\u0301\u2026"_s);
}

// Measuring text can be costly, so the number of calls to the width function is bounded as well as
// the result checked.
TEST(TruncateForWidth, MeasuresByBisection)
{
    int calls = 0;
    const auto width = [&](const QString &s) {
        ++calls;
        return double(s.size());
    };
    const QString text(1000, u'x');
    // The result is 100 letters and the ellipsis, which fills the width exactly.
    EXPECT_EQ(vkt_stringByTruncatingForWidth(text, 101, width).size(), 101);
    // Halving a range of 1000 takes about ten steps, since 2^10 is 1024, and the bound leaves a
    // few calls for other measurements. Shortening by one character at a time would need hundreds.
    EXPECT_LE(calls, 14);
}

// Seconds are given as a double for readability; the test body turns them into a MediaTime before
// formatting.
struct TimeCase
{
    const char *name;
    double seconds;
    bool includeHours;
    bool includeHundredths;
    QString expected;
};

class TimeLabel : public ::testing::TestWithParam<TimeCase>
{
};

TEST_P(TimeLabel, Formats)
{
    const TimeCase &c = GetParam();
    // The timescale of 600000 is a multiple of 100, so one hundredth of a second is a whole number
    // of units, 6000.
    const MediaTime time = MediaTime::makeWithSeconds(c.seconds, 600000);
    EXPECT_EQ(vkt_stringForTime(time, c.includeHours, c.includeHundredths), c.expected);
    // Leaving out both flags must mean the same as passing true for both, so those cases are also
    // run through the short call.
    if (c.includeHours && c.includeHundredths) {
        EXPECT_EQ(vkt_stringForTime(time), c.expected);
    }
}

// 3725.5 seconds are 3600 + 120 + 5.5, hence 1:02:05.50. Hours have no leading zero and are left
// out below one hour, even when they are asked for. With hours switched off they are lost and not
// added to the minutes: 7384.25 is 2 h 3 min 4.25 s and shows 03:04.25, not 123 minutes.
// Hundredths are cut and not rounded, so 59.999 shows 59.99 and does not turn into a full minute.
INSTANTIATE_TEST_SUITE_P(
    Strings, TimeLabel,
    ::testing::Values(TimeCase { "HoursMinutesSeconds", 3725.5, true, true, u"1:02:05.50"_s },
                      TimeCase { "BelowOneHourNoHours", 59.999, true, true, u"00:59.99"_s },
                      TimeCase { "ExactlyOneHour", 3600.0, true, true, u"1:00:00.00"_s },
                      TimeCase { "JustBelowOneHour", 3599.5, true, true, u"59:59.50"_s },
                      TimeCase { "Zero", 0.0, true, true, u"00:00.00"_s },
                      TimeCase { "NeitherPart", 3725.0, false, false, u"02:05"_s },
                      TimeCase { "HoursDroppedNotAdded", 7384.25, false, true, u"03:04.25"_s },
                      TimeCase { "TenHours", 36000.0, true, false, u"10:00:00"_s },
                      // Hundredths whose double product falls just short of the whole
                      // number (0.29 × 100 is 28.999…) count in full.
                      TimeCase { "HundredthsNotShortOfTheirValue", 0.29, true, true,
                                 u"00:00.29"_s },
                      TimeCase { "HundredthsOf057", 0.57, true, true, u"00:00.57"_s },
                      TimeCase { "HundredthsOf115", 1.15, true, true, u"00:01.15"_s },
                      TimeCase { "LastHundredthBeforeTheHour", 3599.99, true, true, u"59:59.99"_s },
                      TimeCase { "OneHourFiveSeconds", 3605.0, true, true, u"1:00:05.00"_s },
                      TimeCase { "NegativeShowsZero", -1.0, true, true, u"00:00.00"_s },
                      TimeCase { "NegativeFractionShowsZero", -0.25, true, true, u"00:00.00"_s }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TimeParts, SeparateStrings)
{
    const MediaTime time = MediaTime::make(3725, 1);
    // The hours come without padding, the other parts with two digits.
    EXPECT_EQ(vkt_hoursStringForTime(time), u"1"_s);
    EXPECT_EQ(vkt_minutesStringForTime(time), u"02"_s);
    EXPECT_EQ(vkt_secondsStringForTime(time), u"05"_s);
    EXPECT_EQ(vkt_hundredthsStringForTime(time), u"00"_s);
    // Below one hour the hours part is an empty string and not "0". Code that joins the parts
    // itself must leave out the colon in that case.
    EXPECT_EQ(vkt_hoursStringForTime(MediaTime::make(3599, 1)), u""_s);
}

// The label is read from the time's value and timescale: a time of 10000ths as the media
// editor makes them, and the times that are no number, show as the kit says.
TEST(TimeParts, ExactTimesAndTimesThatAreNoNumber)
{
    // 2900 units of 1/10000 s are exactly 29 hundredths, with no double in between that could fall
    // short.
    EXPECT_EQ(vkt_stringForTime(MediaTime::make(2900, 10000)), u"00:00.29"_s);
    EXPECT_EQ(vkt_stringForTime(MediaTime::make(11500, 10000)), u"00:01.15"_s);
    // This is 3599.9999 seconds, one unit short of an hour. Cutting keeps 59:59.99, where rounding
    // would carry over into the hour; the next check adds the missing unit.
    EXPECT_EQ(vkt_stringForTime(MediaTime::make(35999999, 10000)), u"59:59.99"_s);
    EXPECT_EQ(vkt_stringForTime(MediaTime::make(36000000, 10000)), u"1:00:00.00"_s);
    EXPECT_EQ(vkt_stringForTime(MediaTime::make(-10000, 10000)), u"00:00.00"_s);
    // Invalid, indefinite and infinite times give the same label as a true zero, so the label
    // cannot be used to tell whether a time is known.
    EXPECT_EQ(vkt_stringForTime(MediaTime::invalid()), u"00:00.00"_s);
    EXPECT_EQ(vkt_stringForTime(MediaTime::indefinite()), u"00:00.00"_s);
    EXPECT_EQ(vkt_stringForTime(MediaTime::positiveInfinity()), u"00:00.00"_s);
}

} // namespace
