// Normalisation through ICU and the canonical common prefix. The cases are those where forms
// differ: composition and decomposition of accents and Hangul, singletons (the Ångström sign),
// canonical reordering of marks, compatibility mappings that only the K forms apply, and unpaired
// surrogates that must pass through. The prefix cases check that canonically equal text counts as
// equal and that a prefix never ends inside a composed character sequence or a surrogate pair.

#include "TestSupport/TavrelTest.h"

#include "Platform/Text/Normalization.h"

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

struct FormCase
{
    const char *name;
    QString input;
    NormalizationForm form;
    QString expected;
};

class Normalize : public ::testing::TestWithParam<FormCase>
{
};

TEST_P(Normalize, GivesTheForm)
{
    const FormCase &c = GetParam();
    EXPECT_EQ(normalizedString(c.input, c.form), c.expected);
    EXPECT_TRUE(isNormalized(c.expected, c.form));
    EXPECT_EQ(isNormalized(c.input, c.form), c.input == c.expected);
}

using F = NormalizationForm;

INSTANTIATE_TEST_SUITE_P(
    Cases, Normalize,
    ::testing::Values(FormCase { "Empty", QString(), F::C, QString() },
                      FormCase { "AsciiUnchanged", u"abc"_s, F::D, u"abc"_s },
                      FormCase { "DecomposeAcute", u"caf\u00E9"_s, F::D, u"cafe\u0301"_s },
                      FormCase { "ComposeAcute", u"cafe\u0301"_s, F::C, u"caf\u00E9"_s },
                      FormCase { "AngstromSingleton", u"\u212B"_s, F::C, u"\u00C5"_s },
                      FormCase { "ComposeHangul", u"\u1112\u1161\u11AB"_s, F::C, u"\uD55C"_s },
                      FormCase { "DecomposeHangul", u"\uD55C"_s, F::D, u"\u1112\u1161\u11AB"_s },
                      FormCase { "ReorderMarks", u"a\u0302\u0323"_s, F::D, u"a\u0323\u0302"_s },
                      FormCase { "ComposeAcrossReorder", u"a\u0302\u0323"_s, F::C, u"\u1EAD"_s },
                      FormCase { "LigatureStaysCanonical", u"\uFB01"_s, F::C, u"\uFB01"_s },
                      FormCase { "LigatureCompatibility", u"\uFB01"_s, F::KC, u"fi"_s },
                      FormCase { "CircledDigit", u"\u2460"_s, F::KD, u"1"_s },
                      FormCase { "FullWidthCompatibility", u"\uFF21\uFF76\uFF9E"_s, F::KC,
                                 u"A\u30AC"_s },
                      FormCase { "UnpairedSurrogate", u"a"_s + QChar(0xD800) + u"e\u0301"_s, F::C,
                                 u"a"_s + QChar(0xD800) + u"\u00E9"_s }),
    [](const auto &info) { return std::string(info.param.name); });

struct PrefixCase
{
    const char *name;
    QString a;
    QString b;
    bool literal;
    qsizetype expected; // in code units of a
};

class CommonPrefix : public ::testing::TestWithParam<PrefixCase>
{
};

TEST_P(CommonPrefix, Length)
{
    const PrefixCase &c = GetParam();
    EXPECT_EQ(commonPrefixLength(c.a, c.b, c.literal), c.expected);
    EXPECT_EQ(commonPrefix(c.a, c.b, c.literal), c.a.left(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommonPrefix,
    ::testing::Values(
        PrefixCase { "Plain", u"abc"_s, u"abd"_s, false, 2 },
        PrefixCase { "Empty", QString(), u"abc"_s, false, 0 },
        PrefixCase { "Whole", u"ab"_s, u"abc"_s, false, 2 },
        PrefixCase { "ComposedAgainstDecomposed", u"caf\u00E9"_s, u"cafe\u0301s"_s, false, 4 },
        PrefixCase { "LiteralStopsAtComposed", u"caf\u00E9"_s, u"cafe\u0301s"_s, true, 3 },
        PrefixCase { "NeverHalfASequence", u"e\u0301x"_s, u"ex"_s, false, 0 },
        PrefixCase { "HangulSyllableAgainstJamo", u"\uD55C!"_s, u"\u1112\u1161\u11AB?"_s, false,
                     1 },
        PrefixCase { "SurrogatePairs", u"\U0001F600a"_s, u"\U0001F600b"_s, false, 2 },
        PrefixCase { "LiteralNeverHalfAPair", u"\U0001F600"_s, u"\U0001F601"_s, true, 0 }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
