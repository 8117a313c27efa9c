// UUIDs: text must come out upper-case whatever QUuid does, parse in either case and refuse the
// near-misses a damaged file may hold (braces, missing or misplaced hyphens, non-hex digits,
// wrong length); the 16-byte form must round trip in text order; the all-zero UUID is the null
// one; random UUIDs carry version 4 and the RFC 4122 variant.

#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/UUID.h"

#include <QHash>
#include <QSet>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

struct ParseCase
{
    const char *name;
    QString text;
    bool accepted;
};

class UUIDParse : public ::testing::TestWithParam<ParseCase>
{
};

// The printed text has to equal the upper-cased input, so lower and mixed case end up in the same
// spelling.
TEST_P(UUIDParse, AcceptsOnlyTheHyphenatedForm)
{
    const std::optional<UUID> parsed = UUID::fromString(GetParam().text);
    EXPECT_EQ(parsed.has_value(), GetParam().accepted);
    if (parsed) {
        EXPECT_EQ(parsed->toString(), GetParam().text.toUpper());
    }
}

// MovedHyphen has the right length of 36 and the right number of digits and hyphens, so only a
// check of each position can refuse it. Short and Long are off by a single digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, UUIDParse,
    ::testing::Values(ParseCase { "UpperCase", u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s, true },
                      ParseCase { "LowerCase", u"e621e1f8-c36c-495a-93fc-0c247a3e6e5f"_s, true },
                      ParseCase { "MixedCase", u"e621E1f8-C36c-495A-93fC-0c247a3E6e5F"_s, true },
                      ParseCase { "Zero", u"00000000-0000-0000-0000-000000000000"_s, true },
                      ParseCase { "Braces", u"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}"_s, false },
                      ParseCase { "NoHyphens", u"E621E1F8C36C495A93FC0C247A3E6E5F"_s, false },
                      ParseCase { "MovedHyphen", u"E621E1F-8C36C-495A-93FC-0C247A3E6E5F"_s, false },
                      ParseCase { "NotHex", u"G621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s, false },
                      ParseCase { "Short", u"E621E1F8-C36C-495A-93FC-0C247A3E6E5"_s, false },
                      ParseCase { "Long", u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F0"_s, false },
                      ParseCase { "Spaces", u" E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s, false },
                      ParseCase { "Empty", QString(), false }),
    [](const auto &info) { return std::string(info.param.name); });

// The bytes follow the digits as they are read, starting 00 11 22 33. A layout that stores the
// first field little-endian would start 33 22 11 00 and fail.
TEST(UUID, BytesAreInTextOrder)
{
    const UUID uuid = *UUID::fromString(u"00112233-4455-6677-8899-AABBCCDDEEFF"_s);
    EXPECT_EQ(uuid.toBytes(), QByteArray::fromHex("00112233445566778899aabbccddeeff"));
    EXPECT_EQ(UUID::fromBytes(uuid.toBytes()), uuid);
    // One byte too few or too many is refused, not padded or cut.
    EXPECT_EQ(UUID::fromBytes(QByteArray(15, 'x')), std::nullopt);
    EXPECT_EQ(UUID::fromBytes(QByteArray(17, 'x')), std::nullopt);
}

// All-zero text and bytes do parse, so a result that holds a value may still be the null UUID; a
// caller that needs a usable one has to ask isValid() as well.
TEST(UUID, ZeroIsNull)
{
    EXPECT_TRUE(UUID().isNull());
    EXPECT_FALSE(UUID().isValid());
    EXPECT_EQ(UUID().toString(), u"00000000-0000-0000-0000-000000000000"_s);
    EXPECT_TRUE(UUID::fromString(u"00000000-0000-0000-0000-000000000000"_s)->isNull());
    EXPECT_TRUE(UUID::fromBytes(QByteArray(16, '\0'))->isNull());
}

TEST(UUID, RandomIsVersion4AndRoundTrips)
{
    QSet<UUID> seen;
    for (int i = 0; i < 64; ++i) {
        const UUID uuid = UUID::createRandom();
        ASSERT_TRUE(uuid.isValid());
        const QByteArray bytes = uuid.toBytes();
        // The version is the upper half of byte 6 and the variant the top two bits of byte 8,
        // where binary 10 reads as 2. The cast is needed because char may be signed: 0x9A would be
        // -102 and shift to -2.
        EXPECT_EQ(quint8(bytes[6]) >> 4, 4) << "version";
        EXPECT_EQ(quint8(bytes[8]) >> 6, 2) << "variant";
        const QString text = uuid.toString();
        EXPECT_EQ(text, text.toUpper());
        EXPECT_EQ(UUID::fromString(text), uuid);
        EXPECT_EQ(UUID::fromString(text.toLower()), uuid);
        EXPECT_EQ(UUID::fromBytes(bytes), uuid);
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 64);
}

// The first pair differs in the first byte, 0x7F against 0x80; compared as signed chars 0x80 would
// be -128 and sort first. The second pair differs only in the last byte, so the comparison has to
// reach the end.
TEST(UUID, OrdersByUnsignedBytes)
{
    const UUID low = *UUID::fromString(u"7FFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"_s);
    const UUID high = *UUID::fromString(u"80000000-0000-0000-0000-000000000000"_s);
    const UUID last = *UUID::fromString(u"80000000-0000-0000-0000-000000000001"_s);
    EXPECT_LT(low, high);
    EXPECT_LT(high, last);
    EXPECT_LT(UUID(), low);
    EXPECT_EQ(high <=> high, std::strong_ordering::equal);
    EXPECT_EQ(qHash(high), qHash(*UUID::fromString(high.toString().toLower())));
}

} // namespace
