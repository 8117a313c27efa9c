// Regular expressions in ICU syntax. The syntax table pins the constructs that differ from the
// PCRE dialect of QRegularExpression (named characters, set operations, \X, possessive forms,
// \Q..\E) and the option bits, each with the matches it must give in bracket notation. Further
// cases cover capture groups that take no part, ranges (anchors at the range's ends, nothing
// outside it seen), invalid patterns that must give an error and an object that matches nothing,
// the escaping of literal text, matching from several threads at once, whole-text matches, and
// the step budget that stops runaway backtracking with an error.

#include "TestSupport/TavrelTest.h"

#include "TextTestSupport.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/TextErrors.h"

#include <QRegularExpression>

#include <random>
#include <thread>
#include <vector>

using namespace Platform;
using namespace Qt::StringLiterals;
using TavrelTextTest::parseMarked;

namespace {

struct SyntaxCase
{
    const char *name;
    QString pattern;
    RegularExpression::Options options;
    QString marked; // every match in brackets
};

class RegexSyntax : public ::testing::TestWithParam<SyntaxCase>
{
};

TEST_P(RegexSyntax, MatchesMarkedRanges)
{
    Error error;
    const RegularExpression expression(GetParam().pattern, GetParam().options, &error);
    ASSERT_TRUE(expression.isValid()) << qPrintable(error.localizedDescription());
    const auto marked = parseMarked(GetParam().marked);
    QList<Range> found;
    for (const auto &match : expression.matches(marked.text))
        found.append(match.range());
    EXPECT_EQ(found, marked.ranges);
    EXPECT_EQ(expression.numberOfMatches(marked.text, { 0, marked.text.size() }),
              marked.ranges.size());
}

using R = RegularExpression;

INSTANTIATE_TEST_SUITE_P(
    Cases, RegexSyntax,
    ::testing::Values(
        SyntaxCase { "Word", u"\\w+"_s, 0, u"[ab] [cd]!"_s },
        SyntaxCase { "NoMatch", u"x"_s, 0, u"abc"_s },
        SyntaxCase { "UnicodeProperty", u"\\p{Lu}"_s, 0, u"[A]b[\u00C4]"_s },
        SyntaxCase { "ComposedCharacter", u"\\X"_s, 0, u"[e\u0301][a][\r\n]"_s },
        SyntaxCase { "SetDifference", u"[[a-z]--[aeiou]]+"_s, 0, u"[xyz]a[b]"_s },
        SyntaxCase { "SetIntersection", u"[\\p{L}&&\\p{Lu}]"_s, 0, u"a[B]c"_s },
        SyntaxCase { "NamedCharacter", u"\\N{LATIN SMALL LETTER E WITH ACUTE}"_s, 0,
                     u"caf[\u00E9]"_s },
        SyntaxCase { "Possessive", u"a++b"_s, 0, u"[aab]"_s },
        SyntaxCase { "PossessiveGivesNothingBack", u"a++a"_s, 0, u"aaa"_s },
        SyntaxCase { "Quoted", u"\\Qa.b\\E"_s, 0, u"axb [a.b]"_s },
        SyntaxCase { "SurrogatePairIsOneCharacter", u"."_s, 0, u"[\U0001F600][a]"_s },
        SyntaxCase { "EmptyMatches", u"x*"_s, 0, u"[]a[]b[]"_s },
        SyntaxCase { "DollarBeforeFinalNewline", u"a$"_s, 0, u"[a]\n"_s },
        SyntaxCase { "CaretOnlyAtStart", u"^b"_s, 0, u"a\nb"_s },
        SyntaxCase { "AnchorsMatchLines", u"^b"_s, R::AnchorsMatchLines, u"a\n[b]"_s },
        SyntaxCase { "DotStopsAtNewline", u"a.b"_s, 0, u"a\nb"_s },
        SyntaxCase { "DotMatchesLineSeparators", u"a.b"_s, R::DotMatchesLineSeparators,
                     u"[a\nb]"_s },
        SyntaxCase { "CaseInsensitive", u"stra\u00DFe"_s, R::CaseInsensitive, u"[STRASSE]"_s },
        SyntaxCase { "CaseInsensitiveInlineFlag", u"(?i)abc"_s, 0, u"[ABC]"_s },
        SyntaxCase { "IgnoreMetacharacters", u"a.b"_s, R::IgnoreMetacharacters, u"axb [a.b]"_s },
        SyntaxCase { "Comments", u"a b # comment"_s, R::AllowCommentsAndWhitespace, u"[ab] a b"_s },
        SyntaxCase { "UnixLines", u"a$"_s, R::UseUnixLineSeparators | R::AnchorsMatchLines,
                     u"a\r\n[a]\n"_s },
        SyntaxCase { "UnicodeWordBoundaries", u"\\b\\w+'\\w+\\b"_s, R::UseUnicodeWordBoundaries,
                     u"[don't]"_s }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RegularExpression, GroupsThatTakeNoPartAreNotFound)
{
    const RegularExpression expression(u"(a)|(b)"_s);
    EXPECT_EQ(expression.numberOfCaptureGroups(), 2);
    const auto match = expression.firstMatch(u"xb"_s, { 0, 2 });
    ASSERT_TRUE(match);
    EXPECT_EQ(match->numberOfRanges(), 3);
    EXPECT_EQ(match->range(), (Range { 1, 1 }));
    EXPECT_EQ(match->rangeAt(1), Range::notFound());
    EXPECT_EQ(match->rangeAt(2), (Range { 1, 1 }));
    EXPECT_EQ(match->rangeAt(3), Range::notFound());
}

TEST(RegularExpression, RangeEndsActAsTextEnds)
{
    EXPECT_EQ(RegularExpression(u"^c"_s).rangeOfFirstMatch(u"abc"_s, { 2, 1 }), (Range { 2, 1 }));
    EXPECT_EQ(RegularExpression(u"a$"_s).rangeOfFirstMatch(u"aab"_s, { 0, 2 }), (Range { 1, 1 }));
    // The text before the range is not seen, so a word boundary opens the range.
    EXPECT_EQ(RegularExpression(u"\\bcd"_s).rangeOfFirstMatch(u"abcd"_s, { 2, 2 }),
              (Range { 2, 2 }));
    EXPECT_EQ(RegularExpression(u"abc"_s).rangeOfFirstMatch(u"abcd"_s, { 1, 3 }),
              Range::notFound());
    EXPECT_EQ(RegularExpression(u"d"_s).rangeOfFirstMatch(u"abcd"_s, { 2, 100 }), (Range { 3, 1 }));
    EXPECT_EQ(RegularExpression(u"d"_s).rangeOfFirstMatch(u"abcd"_s, Range::notFound()),
              Range::notFound());
}

TEST(RegularExpression, EnumerationStopsWhenAsked)
{
    int calls = 0;
    const bool ok = RegularExpression(u"a"_s).enumerateMatches(
        u"aaaa"_s, { 0, 4 }, [&](const RegularExpressionMatch &) { return ++calls < 2; });
    EXPECT_TRUE(ok);
    EXPECT_EQ(calls, 2);
}

TEST(RegularExpression, MatchesWholeTextOnly)
{
    EXPECT_TRUE(RegularExpression(u"a.c"_s).matchesWholeText(u"abc"_s));
    EXPECT_FALSE(RegularExpression(u"a.c"_s).matchesWholeText(u"abcd"_s));
    EXPECT_FALSE(RegularExpression(u"b"_s).matchesWholeText(u"abc"_s));
    // A quote without its end runs to the end of the pattern; case-insensitive \D stays \D.
    EXPECT_TRUE(RegularExpression(u"\\QA.N"_s, R::CaseInsensitive).matchesWholeText(u"a.n"_s));
    EXPECT_TRUE(RegularExpression(u"\\D+"_s, R::CaseInsensitive).matchesWholeText(u"ABC"_s));
    EXPECT_TRUE(RegularExpression(u"\\w+"_s).matchesWholeText(u"stra\u00DFe"_s));
    EXPECT_FALSE(RegularExpression(u"a("_s).matchesWholeText(u"a("_s));
}

// Whole-text matches one after another, of several expressions in turn, of an expression made
// where an earlier one was destroyed, and after a match that ran out of steps: each answers as
// the expression alone would, on any thread.
TEST(RegularExpression, WholeTextMatchesInTurnAnswerEachForItself)
{
    const RegularExpression letters(u"[a-z]+"_s);
    const RegularExpression digits(u"\\d+"_s, R::CaseInsensitive);
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(letters.matchesWholeText(u"abc"_s));
        EXPECT_FALSE(digits.matchesWholeText(u"abc"_s));
        EXPECT_TRUE(digits.matchesWholeText(u"2027"_s));
        EXPECT_FALSE(letters.matchesWholeText(u"2027"_s));
    }
    for (int round = 0; round < 40; ++round) {
        const QString pattern = round % 2 ? u"a+"_s : u"b+"_s;
        const RegularExpression made(pattern);
        EXPECT_EQ(made.matchesWholeText(u"aaa"_s), round % 2 == 1) << round;
        EXPECT_EQ(made.matchesWholeText(u"bb"_s), round % 2 == 0) << round;
    }
    const RegularExpression runaway(u"(a+)+$"_s);
    Error error;
    EXPECT_FALSE(runaway.matchesWholeText(QString(40, u'a') + u"!"_s, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_TRUE(runaway.matchesWholeText(u"aaa"_s));
    bool otherThread = false;
    std::thread([&] { otherThread = letters.matchesWholeText(u"xyz"_s); }).join();
    EXPECT_TRUE(otherThread);
}

// Exponential backtracking ends with an error instead of running for minutes; the budget is per
// match, so long texts with many matches are searched to the end.
TEST(RegularExpression, RunawayMatchStopsWithAnError)
{
    const QString pattern = u"(a+)+b"_s;
    const RegularExpression expression(pattern);
    // The "b" every match holds is there, so the engine is asked.
    const QString text = QString(28, u'a') + u"!b"_s;

    Error error;
    int visits = 0;
    EXPECT_FALSE(expression.enumerateMatches(
        text, { 0, text.size() },
        [&](const RegularExpressionMatch &) {
            ++visits;
            return true;
        },
        &error));
    EXPECT_EQ(visits, 0);
    EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, FormattingError));
    EXPECT_EQ(error.userInfoValue(InvalidValueErrorKey).toString(), pattern);
    EXPECT_TRUE(error.localizedDescription().contains(u"too many steps"_s))
        << qPrintable(error.localizedDescription());

    Error wholeError;
    EXPECT_FALSE(expression.matchesWholeText(text, &wholeError));
    EXPECT_TRUE(wholeError.hasDomainAndCode(CocoaErrorDomain, FormattingError));
    EXPECT_EQ(expression.rangeOfFirstMatch(text, { 0, text.size() }), Range::notFound());

    // A long text with many matches, and one long match, stay within their budgets.
    const QString words = u"ab "_s.repeated(200000);
    Error longError;
    qsizetype count = 0;
    EXPECT_TRUE(RegularExpression(u"(?:a|b)+"_s)
                    .enumerateMatches(
                        words, { 0, words.size() },
                        [&](const RegularExpressionMatch &) {
                            ++count;
                            return true;
                        },
                        &longError));
    EXPECT_EQ(count, 200000);
    EXPECT_TRUE(longError.isNull());
    EXPECT_TRUE(RegularExpression(u"(?:(?:a|b)+ )*"_s).matchesWholeText(words, &longError));
    EXPECT_TRUE(longError.isNull());
}

// Matching many ranges with one matcher finds, range by range, what enumerateMatches() finds in
// each range alone, whichever way the range is matched (literal, PCRE2, ICU); each match keeps
// its own step budget, and the visitor can leave a range or stop.
TEST(RegularExpression, RangesAreMatchedAsEachAlone)
{
    using Next = RegularExpression::RangeVisit;
    const QString text = u"Anna: yes\nBen: no: ok\n@Zoë: ja\u2028x:\n\n  : blank\nnone\n"_s
        + u"\U0001F600 Emoji: smile"_s;
    QList<Range> lines;
    qsizetype start = 0;
    for (qsizetype at = 0; at <= text.size(); ++at) {
        if (at == text.size() || text.at(at) == u'\n' || text.at(at) == QChar(0x2028)) {
            lines.append({ start, at - start });
            start = at + 1;
        }
    }
    lines.append(Range::notFound());
    lines.append({ 3, 0 });
    lines.append({ text.size() - 5, 50 });
    struct Case
    {
        const char *pattern;
        RegularExpression::Options options;
    };
    const QList<Case> cases {
        { "(?<code>([^\\p{Zl}\\p{Zp}:]+)):", 0 },
        { "@(?<code>([^\\p{Zl}\\p{Zp}:]+))\\:", 0 },
        { "no", 0 },
        { "^\\w+", 0 },
        { "(?<=: )\\w+", 0 },
        { "\\w*", 0 },
        { "(a)?n", RegularExpression::CaseInsensitive },
        { "e", RegularExpression::IcuOnly },
    };
    const auto describe = [](qsizetype index, const RegularExpressionMatch &match) {
        QString line = QString::number(index);
        for (const Range &range : match.ranges)
            line += u' ' + QString::number(range.location) + u'+' + QString::number(range.length);
        return line;
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.pattern);
        const RegularExpression expression(QString::fromUtf8(row.pattern), row.options);
        ASSERT_TRUE(expression.isValid());
        QStringList alone;
        for (qsizetype index = 0; index < lines.size(); ++index)
            EXPECT_TRUE(expression.enumerateMatches(text, lines.at(index),
                                                    [&](const RegularExpressionMatch &match) {
                                                        alone << describe(index, match);
                                                        return true;
                                                    }));
        QStringList together;
        EXPECT_TRUE(expression.enumerateMatchesInRanges(
            text, lines, [&](qsizetype index, const RegularExpressionMatch &match) {
                together << describe(index, match);
                return Next::NextMatch;
            }));
        EXPECT_EQ(together, alone);
        EXPECT_FALSE(alone.isEmpty());

        // The first match of each range only, then the first match only.
        QStringList firsts;
        qsizetype last = -1;
        for (const QString &line : std::as_const(alone)) {
            const qsizetype index = line.section(u' ', 0, 0).toLongLong();
            if (index != last)
                firsts << line;
            last = index;
        }
        together.clear();
        EXPECT_TRUE(expression.enumerateMatchesInRanges(
            text, lines, [&](qsizetype index, const RegularExpressionMatch &match) {
                together << describe(index, match);
                return Next::NextRange;
            }));
        EXPECT_EQ(together, firsts);
        together.clear();
        EXPECT_TRUE(expression.enumerateMatchesInRanges(
            text, lines, [&](qsizetype index, const RegularExpressionMatch &match) {
                together << describe(index, match);
                return Next::Stop;
            }));
        EXPECT_EQ(together, alone.mid(0, 1));
    }

    // Ranges that each take a good part of a match's budget, many more together than one
    // budget: each range is searched to its end.
    const QString hard = QString(QString(20, u'a') + u"!b"_s).repeated(12);
    QList<Range> parts;
    for (qsizetype at = 0; at < hard.size(); at += 22)
        parts.append({ at, 22 });
    const RegularExpression runaway(u"(a+)+b"_s);
    Error error;
    qsizetype found = 0;
    EXPECT_TRUE(runaway.enumerateMatchesInRanges(
        hard, parts,
        [&](qsizetype, const RegularExpressionMatch &) {
            ++found;
            return Next::NextMatch;
        },
        &error))
        << qPrintable(error.localizedDescription());
    EXPECT_EQ(found, 0);
    // One range beyond the budget ends the search with the error; the ranges after it are not
    // searched.
    const QString worse = u"ab"_s + QString(28, u'a') + u"!b"_s + u"ab"_s;
    QStringList seen;
    error = Error();
    EXPECT_FALSE(runaway.enumerateMatchesInRanges(
        worse, { { 0, 2 }, { 2, 30 }, { 32, 2 } },
        [&](qsizetype index, const RegularExpressionMatch &match) {
            seen << describe(index, match);
            return Next::NextMatch;
        },
        &error));
    EXPECT_EQ(seen, QStringList { u"0 0+2 0+1"_s });
    EXPECT_TRUE(error.localizedDescription().contains(u"too many steps"_s))
        << qPrintable(error.localizedDescription());
}

// Ranges chosen at random over a text of line ends, surrogate pairs and combining marks: the
// ends of touching, overlapping, empty, out-of-order and clamped ranges, and ends inside a
// surrogate pair, are matched as enumerateMatches() matches each range alone, for anchors, word
// ends, look-around across a range's end, empty matches and options. Each range is also cut
// short after its first match, and the visitor's stop ends the whole search.
TEST(RegularExpression, RandomRangesAreMatchedAsEachAlone)
{
    using Next = RegularExpression::RangeVisit;
    const QString text
        = u"Anna: yes\r\nBen:no\u2029\U0001F600x: \U0001F600\nZo\u0308e: ja ja\u2028"_s
        + u"end.\n\nab ab\tAB: q\u0000r: 10:30\nlast"_s;
    struct Case
    {
        const char *pattern;
        RegularExpression::Options options;
    };
    const QList<Case> cases {
        { "^", 0 },
        { "$", 0 },
        { "\\A\\w+", 0 },
        { "\\w+\\z", 0 },
        { "\\b\\w", 0 },
        { "\\w\\b", RegularExpression::UseUnicodeWordBoundaries },
        { "(?<=a)b", 0 },
        { "a(?=b)", 0 },
        { "(?<!\\w)\\w+(?!\\w)", 0 },
        { "^\\w+:", RegularExpression::AnchorsMatchLines },
        { "\\w+$", RegularExpression::AnchorsMatchLines | RegularExpression::IcuOnly },
        { "a.b", RegularExpression::DotMatchesLineSeparators },
        { "x*", 0 },
        { ".", 0 },
        { "\\X", 0 },
        { "ab", RegularExpression::CaseInsensitive },
        { "ab", RegularExpression::IgnoreMetacharacters },
        { "(?<code>([^\\p{Zl}\\p{Zp}:]+)):", 0 },
        { "(?<code>([^\\p{Zl}\\p{Zp}:]+)):", RegularExpression::IcuOnly },
    };
    const auto describe = [](qsizetype index, const RegularExpressionMatch &match) {
        QString line = QString::number(index);
        for (const Range &range : match.ranges)
            line += u' ' + QString::number(range.location) + u'+' + QString::number(range.length);
        return line;
    };
    std::mt19937 random(85);
    for (int round = 0; round < 40; ++round) {
        QList<Range> ranges;
        const int count = int(random() % 12);
        for (int each = 0; each < count; ++each) {
            const qsizetype start = qsizetype(random() % (text.size() + 2));
            ranges.append({ start, qsizetype(random() % 24) });
        }
        // Touching ranges, one ending inside a surrogate pair and one starting there.
        if (round % 4 == 0) {
            const qsizetype pair = text.indexOf(QChar::highSurrogate(0x1F600));
            ranges.append({ { 0, 6 }, { 6, 5 }, { pair - 3, 4 }, { pair + 1, 6 } });
        }
        if (round % 5 == 0)
            ranges.append(Range::notFound());
        SCOPED_TRACE(round);
        for (const Case &row : cases) {
            SCOPED_TRACE(row.pattern);
            const RegularExpression expression(QString::fromUtf8(row.pattern), row.options);
            ASSERT_TRUE(expression.isValid());
            QStringList alone;
            QStringList firsts;
            for (qsizetype index = 0; index < ranges.size(); ++index) {
                bool first = true;
                ASSERT_TRUE(expression.enumerateMatches(text, ranges.at(index),
                                                        [&](const RegularExpressionMatch &match) {
                                                            alone << describe(index, match);
                                                            if (first)
                                                                firsts << alone.last();
                                                            first = false;
                                                            return true;
                                                        }));
            }
            for (const Next next : { Next::NextMatch, Next::NextRange, Next::Stop }) {
                QStringList together;
                EXPECT_TRUE(expression.enumerateMatchesInRanges(
                    text, ranges, [&](qsizetype index, const RegularExpressionMatch &match) {
                        together << describe(index, match);
                        return next;
                    }));
                EXPECT_EQ(together,
                          next == Next::NextMatch       ? alone
                              : next == Next::NextRange ? firsts
                                                        : alone.mid(0, 1))
                    << int(next);
            }
        }
    }
}

class InvalidPattern : public ::testing::TestWithParam<const char *>
{
};

TEST_P(InvalidPattern, GivesErrorAndMatchesNothing)
{
    const QString pattern = QString::fromUtf8(GetParam());
    Error error;
    const RegularExpression expression(pattern, 0, &error);
    EXPECT_FALSE(expression.isValid());
    EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, FormattingError));
    EXPECT_EQ(error.userInfoValue(InvalidValueErrorKey).toString(), pattern);
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    EXPECT_EQ(expression.pattern(), pattern);
    EXPECT_EQ(expression.numberOfCaptureGroups(), 0);
    EXPECT_TRUE(expression.matches(pattern).isEmpty());
    EXPECT_EQ(expression.rangeOfFirstMatch(pattern, { 0, pattern.size() }), Range::notFound());
}

INSTANTIATE_TEST_SUITE_P(Cases, InvalidPattern,
                         ::testing::Values("a(b", "[a-", "*a", "a{2,1}", "\\", "(?<name",
                                           "\\N{NO SUCH CHARACTER}", "[[a-z]--]", "a)"));

TEST(RegularExpression, DefaultIsInvalidAndHarmless)
{
    const RegularExpression expression;
    EXPECT_FALSE(expression.isValid());
    EXPECT_TRUE(expression.pattern().isEmpty());
    EXPECT_TRUE(expression.matches(u"abc"_s).isEmpty());
}

TEST(RegularExpression, EscapedPatternMatchesItself)
{
    const QString literal
        = u"!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ \t az AZ 09 \u00E9\U0001F600 \\Q\\E"_s;
    const QString escaped = RegularExpression::escapedPattern(literal);
    for (const RegularExpression::Options options :
         { RegularExpression::Options(0),
           RegularExpression::Options(R::AllowCommentsAndWhitespace) }) {
        Error error;
        const RegularExpression expression(escaped, options, &error);
        ASSERT_TRUE(expression.isValid()) << qPrintable(error.localizedDescription());
        const auto matches = expression.matches(u"x"_s + literal + u"x"_s);
        ASSERT_EQ(matches.size(), 1);
        EXPECT_EQ(matches[0].range(), (Range { 1, literal.size() }));
    }
    EXPECT_EQ(RegularExpression::escapedPattern(u"a.b"_s), u"a\\.b"_s);
}

// An escaped literal is looked for with QString before the engine is asked: every match the
// engine finds in the pattern's plain form (the same literal in a group) must still come, also
// where the engine's case folding is not QString's (sharp s, ligatures, dotted capital I, the
// Kelvin sign, characters outside the BMP).
TEST(RegularExpression, EscapedLiteralsMatchAsTheEngineDoes)
{
    struct LiteralCase
    {
        QString literal;
        QString text;
        bool ignoreCase;
    };
    const QList<LiteralCase> cases {
        { u"karésa"_s, u"a KARÉSA b\nkarésa"_s, true },
        { u"a.b"_s, u"axb a.b A.B"_s, false },
        { u"a.b"_s, u"axb a.b A.B"_s, true },
        // Only where the engine folds otherwise: QString finds none of these.
        { u"strasse"_s, u"Straße stra\u1E9Ee"_s, true },
        { u"ss"_s, u"ß \u1E9E"_s, true },
        { u"fi"_s, u"\uFB01le"_s, true },
        { u"i\u0307"_s, u"\u0130 \u0131"_s, true },
        { u"k"_s, u"\u212A"_s, true },
        { u"\U00010428"_s, u"\U00010400"_s, true },
        { u"ß"_s, u"SS ss"_s, true },
        { u"cat"_s, u"dog"_s, true },
        // Folded alike by both: final sigma, dotless i (never an i), a combining accent.
        { u"σοφος"_s, u"ΣΟΦΟΣ σοφοσ"_s, true },
        { u"kısa"_s, u"KISA KıSA kisa"_s, true },
        { u"e\u0301"_s, u"E\u0301 \u00E9"_s, true },
        { u"cat"_s, u"CAT"_s, false },
        // Characters that fold otherwise in the engine but can be part of no occurrence.
        { u"karésa"_s, u"Straße KARÉSA ﬁ İ karésa 𐐀karésa"_s, true },
        { u"aa"_s, u"aaaaa AAA"_s, true },
        { u"ana"_s, u"banana"_s, false },
    };
    for (const LiteralCase &c : cases) {
        const RegularExpression::Options options = c.ignoreCase ? R::CaseInsensitive : 0;
        const QString escaped = RegularExpression::escapedPattern(c.literal);
        const RegularExpression literal(escaped, options);
        const RegularExpression grouped(u"(?:"_s + escaped + u")"_s, options | R::IcuOnly);
        ASSERT_TRUE(literal.isValid() && grouped.isValid());
        QList<Range> expected;
        QList<Range> found;
        for (const auto &match : grouped.matches(c.text))
            expected.append(match.range());
        for (const auto &match : literal.matches(c.text))
            found.append(match.range());
        EXPECT_EQ(found, expected) << qPrintable(c.literal) << " in " << qPrintable(c.text);
    }
}

// A pattern is looked for by a text all its matches hold ("ung" of "\b\w+ung\b") before the
// engine is asked: each pattern must match as it does when written so that no such text can be
// read from it (the same pattern in a group), also across case foldings that differ and where
// escapes, sets, bounds and optional characters hold letters that are not required.
TEST(RegularExpression, PatternsMatchAsWithoutTheirRequiredText)
{
    struct PatternCase
    {
        QString pattern;
        QString text;
        bool ignoreCase;
    };
    const QList<PatternCase> cases {
        { u"\\b\\w+ung\\b"_s, u"Zeitung UNG lung\nWohnUNG"_s, true },
        { u"\\b\\w+ung\\b"_s, u"Zeitung UNG lung\nWohnUNG"_s, false },
        { u"stra\\w+e"_s, u"STRAẞE Straße"_s, true },
        { u"\\u0041bc"_s, u"Abc abc"_s, false },
        { u"\\x{41}bc"_s, u"Abc"_s, false },
        { u"x{10,20}y"_s, u"xxxxxxxxxxxxy"_s, false },
        { u"ab?cd"_s, u"acd abcd"_s, false },
        { u"[ab]cd|ef"_s, u"acd ef"_s, false },
        { u"(ab|cd)ef"_s, u"cdef"_s, false },
        { u"\\p{L}ing"_s, u"Sing"_s, true },
        { u"\\N{LATIN SMALL LETTER A}bc"_s, u"abc"_s, false },
        { u"[]a]bc"_s, u"]bc abc"_s, false },
        { u"\\Qab\\E+cd"_s, u"abbcd"_s, false },
        { u"\\bfi\\w*"_s, u"\uFB01le"_s, true },
        // A control escape takes the character after its letter, brackets too.
        { u"\\c[|abc]def"_s, u"x\u001By"_s, false },
        { u"[\\c]abc]xyz"_s, u"\u001Dxyz"_s, false },
        // One character, punctuation as itself or escaped, after plain and named groups.
        { u"(.+?):"_s, u"Anna: yes\nBen: no: x"_s, false },
        { u"Dr\\. (\\w+) ?:"_s, u"Dr. Ann:"_s, false },
        { u"(?<code>\\w+)\\:"_s, u"Anna: x B:"_s, true },
        { u"@(?<code>[^:]+)\\:"_s, u"@Ben: x @Cleo:"_s, false },
        { u"(?:ab)+c-"_s, u"ababc- c-"_s, false },
        { u"x\\:?y"_s, u"xy"_s, false },
        { u"\\(?x;"_s, u"x;"_s, false },
        { u"\\.{2}z"_s, u"..z"_s, false },
        { u"(?i:a)b"_s, u"Ab"_s, false },
        { u"(?i)ab"_s, u"AB"_s, false },
        { u"(?<=a)b"_s, u"ab"_s, false },
        { u"(?=a)a"_s, u"a"_s, false },
    };
    for (const PatternCase &c : cases) {
        const RegularExpression::Options options = c.ignoreCase ? R::CaseInsensitive : 0;
        const RegularExpression pattern(c.pattern, options);
        const RegularExpression grouped(u"(?:"_s + c.pattern + u")"_s, options | R::IcuOnly);
        ASSERT_TRUE(pattern.isValid() && grouped.isValid()) << qPrintable(c.pattern);
        QList<Range> expected;
        QList<Range> found;
        for (const auto &match : grouped.matches(c.text))
            expected.append(match.range());
        for (const auto &match : pattern.matches(c.text))
            found.append(match.range());
        EXPECT_EQ(found, expected) << qPrintable(c.pattern) << " in " << qPrintable(c.text);
        EXPECT_FALSE(expected.isEmpty()) << qPrintable(c.pattern) << " finds something";
    }
}

// Where a pattern is one PCRE2 reads as the engine does, it is matched by PCRE2, unless the range
// holds a character on which the two could differ (combining marks and format characters for
// "\b", word characters one of them does not count, characters folding to several, line
// terminators), or is too long to be sure that the engine would not give up; either way the
// matches, empty ones and groups included, are the engine's. Where PCRE2 alone would match
// otherwise, the table says so: those are the ranges left to the engine.
TEST(RegularExpression, MatchesAreTheEnginesWhicheverMatches)
{
    using Engine = RegularExpression::Engine;
    struct EngineCase
    {
        QString pattern;
        QString text;
        bool ignoreCase;
        Engine engine;
        bool pcreAloneDiffers;
    };
    const QString longWord = u"a"_s.repeated(3000);
    const QList<EngineCase> cases {
        { u"\\b\\w+ésa\\b"_s, u"karésa Karésa_x mékarÉSA 12ésa ésa"_s, true, Engine::Pcre, false },
        { u"\\b\\w+ésa\\b"_s, u"karésa KARÉSA"_s, false, Engine::Pcre, false },
        // Combining marks are word characters to the engine, and "\b" passes over them.
        { u"\\w+"_s, u"cafe\u0301 noe\u0308l"_s, false, Engine::Icu, true },
        { u"\\bno\\b"_s, u"no\u0308 no"_s, false, Engine::Icu, true },
        { u"\\w+(?=\u0301)"_s, u"e\u0301"_s, false, Engine::Icu, false },
        // A format character (soft hyphen) inside a word, for "\b" only.
        { u"\\bx\\b"_s, u"x\u00ADy x"_s, false, Engine::Icu, true },
        { u"\\w+"_s, u"x\u00ADy"_s, false, Engine::Pcre, false },
        // Digits: decimal ones in both, superscripts only in PCRE2's words.
        { u"\\d+"_s, u"\u0661\u0662\u0663 42 \u00B2"_s, false, Engine::Pcre, false },
        { u"\\w+"_s, u"x\u00B2y"_s, false, Engine::Icu, true },
        // The low line is a word character in both; other connectors only in the engine.
        { u"\\w+"_s, u"snake_case _x_"_s, false, Engine::Pcre, false },
        { u"\\w+"_s, u"tie\u203Fup"_s, false, Engine::Icu, true },
        // Ignoring case beyond ASCII: folded alike, and folding to several characters.
        { u"é\\w+"_s, u"ÉCOLE école"_s, true, Engine::Pcre, false },
        { u"σ+"_s, u"ΣΣ ςσ"_s, true, Engine::Pcre, false },
        { u"k\\w"_s, u"\u212Aa kb"_s, true, Engine::Pcre, false },
        { u"[a-zà-ö]+"_s, u"ÀÖ øab"_s, true, Engine::Pcre, false },
        { u"strasse"_s, u"Straße STRASSE"_s, true, Engine::Icu, true },
        { u"stra\\w+e"_s, u"Straße"_s, true, Engine::Icu, false },
        // Look-arounds, alternatives, sets, groups that take no part, empty matches.
        { u"(?<=\\bé)t\\w*"_s, u"étude été"_s, true, Engine::Pcre, false },
        { u"(?<!a)b"_s, u"ab cb"_s, false, Engine::Pcre, false },
        { u"(?=\\w*z)\\w+"_s, u"fizz buzz bar"_s, false, Engine::Pcre, false },
        { u"^\\w+|\\w+$"_s, u"one two three"_s, false, Engine::Pcre, false },
        { u"(a)|b"_s, u"b a"_s, false, Engine::Pcre, false },
        { u"[^\\W\\d]+"_s, u"ab12cd"_s, false, Engine::Pcre, false },
        { u"colou?r"_s, u"COLOR colour"_s, true, Engine::Pcre, false },
        { u"x*"_s, u"axxb"_s, false, Engine::Pcre, false },
        { u"a*?"_s, u"aab"_s, false, Engine::Pcre, true },
        { u"\\b"_s, u"ab cd"_s, false, Engine::Pcre, false },
        // Outside what both read alike: the engine's syntax, a look-behind PCRE2 refuses.
        { u"\\u0041\\w"_s, u"Ab"_s, false, Engine::Icu, false },
        { u"[\\p{L}--[a-z]]+"_s, u"abCD"_s, false, Engine::Icu, false },
        { u"(?<=a{1,3})b"_s, u"aab"_s, false, Engine::Icu, false },
        { u"(ab)+"_s, u"abab"_s, false, Engine::Icu, false },
        // A line too long to be sure the engine would not run out of steps.
        { u"\\w+x"_s, longWord, false, Engine::Icu, false },
        { u"\\w+x"_s, u"aax"_s, false, Engine::Pcre, false },
        // A line end or a lone surrogate inside the range.
        { u"\\w+$"_s, u"ab\ncd"_s, false, Engine::Icu, false },
        { u".+"_s, u"a"_s + QChar(0xD800) + u"b"_s, false, Engine::Icu, true },
    };
    const auto rangesOf = [](const QList<RegularExpressionMatch> &matches) {
        QList<QList<Range>> ranges;
        for (const RegularExpressionMatch &match : matches)
            ranges.append(match.ranges);
        return ranges;
    };
    for (const EngineCase &c : cases) {
        const RegularExpression::Options options
            = R::AnchorsMatchLines | (c.ignoreCase ? unsigned(R::CaseInsensitive) : 0u);
        const RegularExpression expression(c.pattern, options);
        const RegularExpression icu(c.pattern, options | R::IcuOnly);
        ASSERT_TRUE(expression.isValid() && icu.isValid()) << qPrintable(c.pattern);
        const Range whole { 0, c.text.size() };
        EXPECT_EQ(expression.engineForRange(c.text, whole), c.engine)
            << qPrintable(c.pattern) << " in " << qPrintable(c.text);
        EXPECT_EQ(icu.engineForRange(c.text, whole), Engine::Icu);
        const QList<QList<Range>> expected = rangesOf(icu.matches(c.text, whole));
        EXPECT_EQ(rangesOf(expression.matches(c.text, whole)), expected)
            << qPrintable(c.pattern) << " in " << qPrintable(c.text);
        // PCRE2 alone, matching the same way (each match from the end of the one before, one
        // further after an empty one).
        QRegularExpression::PatternOptions pcreOptions
            = QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::MultilineOption;
        if (c.ignoreCase)
            pcreOptions |= QRegularExpression::CaseInsensitiveOption;
        const QRegularExpression alone(c.pattern, pcreOptions);
        if (!alone.isValid())
            continue;
        QList<QList<Range>> pcre;
        for (auto matches = alone.globalMatch(c.text); matches.hasNext();) {
            const QRegularExpressionMatch match = matches.next();
            QList<Range> ranges;
            for (int group = 0; group <= alone.captureCount(); ++group)
                ranges.append(
                    match.capturedStart(group) < 0
                        ? Range::notFound()
                        : Range { match.capturedStart(group), match.capturedLength(group) });
            pcre.append(ranges);
        }
        EXPECT_EQ(pcre != expected, c.pcreAloneDiffers)
            << qPrintable(c.pattern) << " in " << qPrintable(c.text);
    }
}

// A pattern that does not compile gives the same invalid expression and error with or without
// the other ways of matching: the search's warning quotes that error.
TEST(RegularExpression, InvalidPatternsGiveTheEnginesError)
{
    struct InvalidCase
    {
        QString pattern;
        QString description;
    };
    const QList<InvalidCase> cases {
        { u"("_s, u"The value “(” is invalid: U_REGEX_MISMATCHED_PAREN at offset 1."_s },
        { u"[a"_s, u"The value “[a” is invalid: U_REGEX_MISSING_CLOSE_BRACKET at offset 2."_s },
        { u"a{2,1}"_s, u"The value “a{2,1}” is invalid: U_REGEX_MAX_LT_MIN at offset 6."_s },
        { u"\\w++(?"_s, u"The value “\\w++(?” is invalid: U_REGEX_RULE_SYNTAX at offset 6."_s },
    };
    for (const InvalidCase &c : cases) {
        for (const RegularExpression::Options options :
             { R::AnchorsMatchLines | R::CaseInsensitive,
               R::AnchorsMatchLines | R::CaseInsensitive | R::IcuOnly }) {
            Error error;
            const RegularExpression expression(c.pattern, options, &error);
            EXPECT_FALSE(expression.isValid()) << qPrintable(c.pattern);
            EXPECT_EQ(error.localizedDescription(), c.description) << qPrintable(c.pattern);
            EXPECT_TRUE(expression.matches(u"(a"_s).isEmpty());
        }
    }
}

// A long range without the one character every match holds ("(.+?):" after a turn's mark) is
// not searched from each of its positions, which would run out of steps.
TEST(RegularExpression, ARangeWithoutTheRequiredCharacterIsNotSearched)
{
    const QString turn = u"Anna: "_s + u"and so we talked "_s.repeated(600);
    for (const QString &pattern : { u"(.+?):"_s, u"(?<code>[^:]+)\\:"_s }) {
        const RegularExpression expression(pattern);
        EXPECT_FALSE(expression.mayMatch(turn, { 5, turn.size() - 5 })) << qPrintable(pattern);
        Error error;
        QList<Range> found;
        EXPECT_TRUE(expression.enumerateMatches(
            turn, { 0, turn.size() },
            [&](const RegularExpressionMatch &match) {
                found.append(match.range());
                const qint64 after = match.range().end();
                return expression.mayMatch(turn, { after, turn.size() - after });
            },
            &error))
            << qPrintable(pattern);
        EXPECT_TRUE(error.isNull()) << qPrintable(error.localizedDescription());
        EXPECT_EQ(found, QList<Range> { Range(0, 5) }) << qPrintable(pattern);
    }
}

// Both ways of matching a pattern: ICU's (\p) and PCRE2's (a range that suits it).
TEST(RegularExpression, SharedBetweenThreads)
{
    QString text;
    for (int i = 0; i < 20; ++i)
        text += u"word\u00E9 12 "_s;
    for (const QString &pattern : { u"\\p{L}+"_s, u"\\b\\w+\u00E9\\b"_s }) {
        const RegularExpression expression(pattern, R::CaseInsensitive);
        EXPECT_EQ(expression.engineForRange(text, { 0, text.size() }),
                  pattern.contains(u"\\p"_s) ? RegularExpression::Engine::Icu
                                             : RegularExpression::Engine::Pcre);
        std::vector<qsizetype> counts(4, 0);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < counts.size(); ++t) {
            threads.emplace_back([&, t] {
                for (int round = 0; round < 200; ++round)
                    counts[t] += expression.numberOfMatches(text, { 0, text.size() });
            });
        }
        for (auto &thread : threads)
            thread.join();
        for (const qsizetype count : counts)
            EXPECT_EQ(count, 20 * 200) << qPrintable(pattern);
    }
}

} // namespace
