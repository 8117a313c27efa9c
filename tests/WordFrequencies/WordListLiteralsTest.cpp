// The literal words of a list are looked up in a set (of their full case foldings when case is
// ignored) before the match engine is asked, so a candidate that is none of them costs no match.
// The answer must stay the engine's own: a table of the cases where folding and matching could
// part (ß and ss, dotted and dotless i, final sigma, ligatures, combining marks, characters
// beyond the BMP, lone surrogates), then every cased code point of ICU tried against the
// variants of its case, both as a list's word and as a candidate.

#include "ModelKit/Model/VKTWordList.h"
#include "Platform/Text/CodePoints.h"
#include "Platform/Text/RegularExpression.h"
#include "WordFrequencies/WordFrequenciesLogging.h"

#include "TestSupport/TavrelTest.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<const VKTWordListExpression> literalList(const QStringList &words,
                                                         bool caseInsensitive)
{
    QList<VKTWordListExpression::Entry> entries;
    for (const QString &word : words)
        entries.append({ word, false, true });
    return VKTWordListExpression::makeWithEntries(entries, caseInsensitive, false,
                                                  lcWordFrequencies());
}

// The engine alone on the pattern of the literal words, as the list matched before the set.
bool engineMatches(const VKTWordListExpression &expression, bool caseInsensitive,
                   const QString &candidate)
{
    const Platform::RegularExpression engine(
        *expression.literalsPattern(),
        caseInsensitive
            ? Platform::RegularExpression::Options(Platform::RegularExpression::CaseInsensitive
                                                   | Platform::RegularExpression::IcuOnly)
            : Platform::RegularExpression::Options(Platform::RegularExpression::IcuOnly));
    return engine.matchesWholeText(candidate);
}

struct LiteralCase
{
    const char *name;
    QStringList words;
    bool caseInsensitive;
    QStringList matching;
    QStringList notMatching;
};

void PrintTo(const LiteralCase &c, std::ostream *os)
{
    *os << c.name;
}

class WordListLiterals : public ::testing::TestWithParam<LiteralCase>
{
};

TEST_P(WordListLiterals, AnswerAsTheEngineDoes)
{
    const LiteralCase &c = GetParam();
    const auto expression = literalList(c.words, c.caseInsensitive);
    ASSERT_NE(expression, nullptr);
    for (const QString &candidate : c.matching) {
        EXPECT_TRUE(engineMatches(*expression, c.caseInsensitive, candidate))
            << "the engine: " << candidate.toStdString();
        EXPECT_TRUE(expression->literalsMayMatch(candidate)) << candidate.toStdString();
        EXPECT_TRUE(expression->matches(candidate)) << candidate.toStdString();
    }
    for (const QString &candidate : c.notMatching) {
        EXPECT_FALSE(engineMatches(*expression, c.caseInsensitive, candidate))
            << "the engine: " << candidate.toStdString();
        EXPECT_FALSE(expression->matches(candidate)) << candidate.toStdString();
    }
}

const LiteralCase literalCases[] = {
    { "SharpSInAWord",
      { u"straße"_s },
      true,
      { u"STRASSE"_s, u"strasse"_s, u"Straße"_s, u"STRAẞE"_s, u"ſtraſſe"_s },
      { u"strase"_s, u"straß"_s } },
    // A literal of one code point that folds to two is compared as those two.
    { "SharpSAlone", { u"ß"_s }, true, { u"ß"_s, u"ẞ"_s, u"ss"_s, u"SS"_s }, { u"s"_s } },
    { "DoubleSAgainstSharpS", { u"ss"_s }, true, { u"ß"_s, u"ẞ"_s, u"Ss"_s }, { u"s"_s } },
    { "SharpSKeepingCase", { u"ß"_s }, false, { u"ß"_s }, { u"ss"_s, u"ẞ"_s, u"SS"_s } },
    { "DottedCapitalI",
      { u"İstanbul"_s },
      true,
      { u"İSTANBUL"_s, u"i\u0307stanbul"_s, u"I\u0307STANBUL"_s },
      { u"istanbul"_s, u"ISTANBUL"_s, u"ıstanbul"_s } },
    { "PlainI",
      { u"istanbul"_s, u"i"_s },
      true,
      { u"ISTANBUL"_s, u"I"_s },
      { u"İstanbul"_s, u"ıstanbul"_s, u"İ"_s, u"ı"_s } },
    { "DotlessI",
      { u"ı"_s, u"ısı"_s },
      true,
      { u"ı"_s, u"ıSı"_s },
      { u"I"_s, u"i"_s, u"isi"_s, u"ISI"_s } },
    { "FinalSigma",
      { u"σοφος"_s, u"ΣΊΣΥΦΟΣ"_s },
      true,
      { u"ΣΟΦΟΣ"_s, u"σοφοσ"_s, u"σίσυφος"_s, u"ςίςυφος"_s },
      { u"σοφο"_s, u"σισυφος"_s } },
    { "FinalSigmaAlone", { u"ς"_s }, true, { u"Σ"_s, u"σ"_s, u"ς"_s }, {} },
    { "FinalSigmaKeepingCase", { u"σοφος"_s }, false, { u"σοφος"_s }, { u"σοφοσ"_s, u"ΣΟΦΟΣ"_s } },
    { "Ligatures",
      { u"ﬁle"_s, u"oﬀ"_s, u"flow"_s },
      true,
      { u"file"_s, u"FILE"_s, u"ﬁle"_s, u"OFF"_s, u"oﬀ"_s, u"ﬂow"_s, u"FLOW"_s },
      { u"ﬁl"_s, u"of"_s } },
    { "LigatureAlone", { u"ﬀ"_s }, true, { u"ff"_s, u"FF"_s, u"Ff"_s }, { u"f"_s, u"ﬀf"_s } },
    { "LigaturesKeepingCase", { u"ﬁle"_s }, false, { u"ﬁle"_s }, { u"file"_s, u"FILE"_s } },
    // No canonical equivalence: a composed letter is not its decomposed form.
    { "CombiningMarks",
      { u"café"_s, u"nai\u0308ve"_s },
      true,
      { u"CAFÉ"_s, u"NAI\u0308VE"_s },
      { u"cafe\u0301"_s, u"CAFE\u0301"_s, u"naïve"_s, u"NAÏVE"_s } },
    { "CombiningMarkOnACapital",
      { u"\u1F88"_s },
      true,
      { u"\u1F80"_s, u"\u1F08\u0399"_s, u"\u1F00\u03B9"_s, u"\u1F08\u0345"_s },
      { u"\u1F00"_s } },
    { "CompatibilityLetters",
      { u"k"_s, u"s"_s, u"ǆ"_s, u"µ"_s },
      true,
      { u"\u212A"_s, u"K"_s, u"ſ"_s, u"ǅ"_s, u"Ǆ"_s, u"μ"_s, u"Μ"_s },
      { u"ks"_s } },
    { "BeyondTheBmp",
      { u"\U00010428\U00010429"_s },
      true,
      { u"\U00010400\U00010401"_s, u"\U00010400\U00010429"_s },
      { u"\U00010428"_s } },
    { "LoneSurrogates",
      { QString(QChar(0xD800)) + u"a"_s },
      true,
      { QString(QChar(0xD800)) + u"A"_s },
      { QString(QChar(0xDC00)) + u"a"_s, u"a"_s } },
    { "OneWordAPrefixOfAnother",
      { u"the"_s, u"there"_s },
      true,
      { u"THERE"_s, u"The"_s },
      { u"them"_s, u"theres"_s, u""_s } },
    { "PatternCharacters",
      { u"a+b"_s, u"(c)"_s, u"\\E"_s, u"x y"_s },
      true,
      { u"A+B"_s, u"(C)"_s, u"\\e"_s, u"X Y"_s },
      { u"aab"_s, u"c"_s, u"xy"_s } },
};

INSTANTIATE_TEST_SUITE_P(Cases, WordListLiterals, ::testing::ValuesIn(literalCases),
                         [](const auto &info) { return std::string(info.param.name); });

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

QString ofCodePoint(UChar32 c)
{
    return fromIcu(icu::UnicodeString(c));
}

// The texts that may fold like \a c: itself, its simple and full mappings, and ICU's case
// closure with its strings.
QStringList caseVariantsOf(UChar32 c)
{
    QStringList variants { ofCodePoint(c) };
    for (const UChar32 mapped :
         { u_tolower(c), u_toupper(c), u_totitle(c), u_foldCase(c, U_FOLD_CASE_DEFAULT) })
        variants.append(ofCodePoint(mapped));
    const icu::UnicodeString text(c);
    variants.append(fromIcu(icu::UnicodeString(text).toLower(icu::Locale::getRoot())));
    variants.append(fromIcu(icu::UnicodeString(text).toUpper(icu::Locale::getRoot())));
    variants.append(fromIcu(icu::UnicodeString(text).foldCase()));
    icu::UnicodeSet closure(c, c);
    closure.closeOver(USET_CASE_INSENSITIVE);
    for (int32_t i = 0; i < closure.getRangeCount(); ++i) {
        for (UChar32 member = closure.getRangeStart(i); member <= closure.getRangeEnd(i); ++member)
            variants.append(ofCodePoint(member));
    }
    for (const QString &variant : QStringList(variants))
        variants.append(variant + u"x"_s);
    variants.removeDuplicates();
    return variants;
}

// Every code point ICU gives a case, as a list's only word against its variants, and each
// variant as the word against the code point: the set never refuses what the engine matches.
TEST(WordListLiteralsSweep, EveryCasedCodePointAnswersAsTheEngine)
{
    qsizetype tried = 0;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        if (U_IS_SURROGATE(c)
            || (!u_hasBinaryProperty(c, UCHAR_CASE_SENSITIVE)
                && !u_hasBinaryProperty(c, UCHAR_CHANGES_WHEN_CASEFOLDED)))
            continue;
        const QStringList variants = caseVariantsOf(c);
        for (const bool caseInsensitive : { true, false }) {
            const auto asWord = literalList({ ofCodePoint(c) }, caseInsensitive);
            ASSERT_NE(asWord, nullptr);
            for (const QString &variant : variants) {
                ++tried;
                ASSERT_EQ(asWord->matches(variant),
                          engineMatches(*asWord, caseInsensitive, variant))
                    << "word U+" << std::hex << c << " candidate " << variant.toStdString()
                    << (caseInsensitive ? " ignoring case" : "");
                const auto asCandidate = literalList({ variant }, caseInsensitive);
                ASSERT_NE(asCandidate, nullptr);
                ASSERT_EQ(asCandidate->matches(ofCodePoint(c)),
                          engineMatches(*asCandidate, caseInsensitive, ofCodePoint(c)))
                    << "word " << variant.toStdString() << " candidate U+" << std::hex << c
                    << (caseInsensitive ? " ignoring case" : "");
            }
        }
    }
    EXPECT_GT(tried, 10000);
}

} // namespace
