// Conversions that must never refuse input. The UTF-8 cases are the standard's own example of
// maximal subparts and one case for each way a sequence can be ill-formed (stray continuation,
// lead without continuation, overlong, encoded surrogate, above U+10FFFF, truncated at the end,
// bytes that never occur), each pinned with the number of U+FFFD it yields. Encoding checks that
// unpaired surrogates become U+FFFD in any position, and the UTF-16LE cases fix byte order and
// the odd trailing byte.

#include "TestSupport/TavrelTest.h"

#include "Platform/Text/TextEncoding.h"

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

struct DecodeCase
{
    const char *name;
    QByteArray bytes;
    QString expected;
    // Equals the number of U+FFFD in expected, as no case has a real U+FFFD among its input bytes.
    qsizetype replacements;
};

class DecodeUtf8 : public ::testing::TestWithParam<DecodeCase>
{
};

// One replacement stands for the longest run of bytes that could still have begun a valid
// sequence. In the standard's example F1 80 80, E1 80 and C2 each give one, as do the three stray
// bytes 80, 80 and BF, which makes 6.
TEST_P(DecodeUtf8, ReplacesEachMaximalSubpart)
{
    // Starting at -1 makes a decoder that leaves the count unwritten fail, even in the cases that
    // expect 0.
    qsizetype replacements = -1;
    EXPECT_EQ(decodeUtf8(GetParam().bytes, &replacements), GetParam().expected);
    EXPECT_EQ(replacements, GetParam().replacements);
}

// QByteArray::fromHex skips characters that are no hex digits, so a space may group the bytes of a
// long case.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Whether a lead byte takes its follower along depends on the range that lead allows. E0 needs
// A0..BF next, so in E0 80 AF every byte is replaced on its own, giving 3. E2 82 at the end is a
// valid beginning and gives 1, and after F0 9F the decoder must take up C3 A9 again as a new
// character.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeUtf8,
    ::testing::Values(
        DecodeCase { "Empty", QByteArray(), QString(), 0 },
        DecodeCase { "Ascii", "abc", u"abc"_s, 0 },
        DecodeCase { "NulKept", hex("610062"), u"a"_s + QChar(0) + u"b"_s, 0 },
        DecodeCase { "TwoBytes", hex("C3A9"), u"\u00E9"_s, 0 },
        DecodeCase { "ThreeBytes", hex("E282AC"), u"\u20AC"_s, 0 },
        DecodeCase { "FourBytes", hex("F09F9880"), u"\U0001F600"_s, 0 },
        DecodeCase { "ByteOrderMarkKept", hex("EFBBBF61"), u"\uFEFFa"_s, 0 },
        DecodeCase { "LargestCodePoint", hex("F48FBFBF"), u"\U0010FFFF"_s, 0 },
        DecodeCase { "StandardExample", hex("61F18080E180C2628063 80BF64"),
                     u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"_s, 6 },
        DecodeCase { "StrayContinuation", hex("6180"), u"a\uFFFD"_s, 1 },
        DecodeCase { "LeadBeforeAscii", hex("C361"), u"\uFFFDa"_s, 1 },
        DecodeCase { "OverlongTwoBytes", hex("C0AF"), u"\uFFFD\uFFFD"_s, 2 },
        DecodeCase { "OverlongThreeBytes", hex("E080AF"), u"\uFFFD\uFFFD\uFFFD"_s, 3 },
        DecodeCase { "OverlongFourBytes", hex("F08FBFBF"), u"\uFFFD\uFFFD\uFFFD\uFFFD"_s, 4 },
        DecodeCase { "EncodedSurrogate", hex("EDA080"), u"\uFFFD\uFFFD\uFFFD"_s, 3 },
        DecodeCase { "AboveMaximum", hex("F4908080"), u"\uFFFD\uFFFD\uFFFD\uFFFD"_s, 4 },
        DecodeCase { "LeadF5", hex("F5808080"), u"\uFFFD\uFFFD\uFFFD\uFFFD"_s, 4 },
        DecodeCase { "TruncatedAtEnd", hex("61E282"), u"a\uFFFD"_s, 1 },
        DecodeCase { "TruncatedFourBytes", hex("F09F98"), u"\uFFFD"_s, 1 },
        DecodeCase { "TruncatedThenValid", hex("F09FC3A9"), u"\uFFFD\u00E9"_s, 1 },
        DecodeCase { "NeverOccurringBytes", hex("FEFF"), u"\uFFFD\uFFFD"_s, 2 }),
    [](const auto &info) { return std::string(info.param.name); });

struct EncodeCase
{
    const char *name;
    QString text;
    QByteArray expected;
    qsizetype replacements;
};

class EncodeUtf8 : public ::testing::TestWithParam<EncodeCase>
{
};

// Each unpaired surrogate becomes the three bytes EF BF BD and counts once; a correct pair becomes
// four bytes and counts as none.
TEST_P(EncodeUtf8, ReplacesUnpairedSurrogates)
{
    qsizetype replacements = -1;
    EXPECT_EQ(encodeUtf8(GetParam().text, &replacements), GetParam().expected);
    EXPECT_EQ(replacements, GetParam().replacements);
    // The validity check has to agree with the encoder: a text is valid exactly when nothing had
    // to be replaced.
    EXPECT_EQ(isValidUtf16(GetParam().text), GetParam().replacements == 0);
    // The way back is tested only without replacements, because a replaced surrogate is lost: the
    // bytes 61 EF BF BD 62 decode to U+FFFD between the letters, not to 0xD800.
    if (GetParam().replacements == 0) {
        EXPECT_EQ(decodeUtf8(GetParam().expected), GetParam().text);
    }
}

// The order of the halves matters. A low surrogate before a high one forms no pair, so
// "PairReversed" yields two replacements and six bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeUtf8,
    ::testing::Values(
        EncodeCase { "Empty", QString(), QByteArray(), 0 },
        EncodeCase { "Mixed", u"a\u00E9\u20AC\U0001F600"_s, hex("61C3A9E282ACF09F9880"), 0 },
        EncodeCase { "LoneHigh", u"a"_s + QChar(0xD800) + u"b"_s, hex("61EFBFBD62"), 1 },
        EncodeCase { "LoneHighAtEnd", u"a"_s + QChar(0xD83D), hex("61EFBFBD"), 1 },
        EncodeCase { "LoneLow", QString(QChar(0xDE00)), hex("EFBFBD"), 1 },
        EncodeCase { "PairReversed", QString(QChar(0xDE00)) + QChar(0xD83D), hex("EFBFBDEFBFBD"),
                     2 }),
    [](const auto &info) { return std::string(info.param.name); });

// The low byte of each unit comes first, while the units of a pair keep their order: U+1F600 is
// D83D DE00 and becomes 3D D8 00 DE.
TEST(Utf16LittleEndian, BytesWithoutByteOrderMark)
{
    EXPECT_EQ(utf16LittleEndianBytes(u"abc"_s), hex("610062006300"));
    EXPECT_EQ(utf16LittleEndianBytes(u"\U0001F600"_s), hex("3DD800DE"));
    EXPECT_EQ(utf16LittleEndianBytes(QString()), QByteArray());
    EXPECT_EQ(decodeUtf16LittleEndian(hex("3DD800DE")), u"\U0001F600"_s);
    // The third byte has no partner, so it is reported as one U+FFFD and not dropped.
    EXPECT_EQ(decodeUtf16LittleEndian(hex("610062")), u"a\uFFFD"_s);
    EXPECT_EQ(decodeUtf16LittleEndian(QByteArray()), QString());
}

} // namespace
