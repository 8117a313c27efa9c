// Boxed numbers: equality by value must hold across every integer width and signedness and
// against doubles, and stay exact where converting to double would round (2^53 + 1, 2^63 as
// unsigned against INT64_MAX, -1 against UINT64_MAX). Booleans must not equal 0 or 1. Every
// equal pair must also hash alike, so the table checks hash() for each pair it calls equal.

#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Numbers.h"

#include <cmath>
#include <limits>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// A row states one expected order and the test derives the rest from it: -1 means a sorts before
// b, 1 after, 0 equal, and an empty optional means that the two cannot be ordered at all. The
// expected results of the swapped compare(), of equal() in both directions and of hash() all come
// from that single value.
struct PairCase
{
    const char *name;
    QVariant a;
    QVariant b;
    std::optional<int> order;
};

class NumbersPair : public ::testing::TestWithParam<PairCase>
{
};

TEST_P(NumbersPair, ComparesByValue)
{
    const PairCase &c = GetParam();
    EXPECT_EQ(Numbers::compare(c.a, c.b), c.order);
    // Rows are written in one direction only, so the swapped call must give the exact negation:
    // IntAndFraction expects -1 for (1, 1.5) and 1 for (1.5, 1). The check is on the value, not
    // just the sign.
    if (c.order) {
        EXPECT_EQ(Numbers::compare(c.b, c.a), -*c.order);
    }
    // An empty order counts as not equal, so BoolNotOne expects equal() to be false both ways.
    const bool equal = c.order && *c.order == 0;
    EXPECT_EQ(Numbers::equal(c.a, c.b), equal);
    EXPECT_EQ(Numbers::equal(c.b, c.a), equal);
    if (equal) {
        // Both sides use the same seed, otherwise the hashes could not be compared. Unequal pairs
        // are not checked, because two different values may hash alike.
        EXPECT_EQ(Numbers::hash(c.a, 17), Numbers::hash(c.b, 17));
    }
}

constexpr qint64 NumbersMax64 = std::numeric_limits<qint64>::max();
constexpr quint64 MaxU64 = std::numeric_limits<quint64>::max();

// As a double, 2^63 - 1 rounds up to 2^63, so a comparison in doubles would give 0 where
// Int64MaxBelowItsDouble expects -1. Where a row needs 2^63, the 1 is added after the cast to
// quint64, since adding it to a qint64 would overflow. NaN departs from the == of doubles: it
// equals itself and sorts after every number, which gives sorting and hashing a consistent order.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumbersPair,
    ::testing::Values(
        PairCase { "IntAndLongLong", QVariant(int(5)), QVariant(qint64(5)), 0 },
        PairCase { "ShortAndUInt", QVariant::fromValue(short(7)), QVariant(7u), 0 },
        PairCase { "CharAndDouble", QVariant::fromValue(qint8(-3)), QVariant(-3.0), 0 },
        PairCase { "FloatAndDouble", QVariant(0.5f), QVariant(0.5), 0 },
        PairCase { "IntAndFraction", QVariant(1), QVariant(1.5), -1 },
        PairCase { "NegativeAndUnsigned", QVariant(qint64(-1)), QVariant(quint64(MaxU64)), -1 },
        PairCase { "Int64MaxAndTwoPow63", QVariant(NumbersMax64),
                   QVariant(quint64(NumbersMax64) + 1), -1 },
        PairCase { "TwoPow63AsDouble", QVariant(quint64(NumbersMax64) + 1),
                   QVariant(9223372036854775808.0), 0 },
        PairCase { "Int64MaxBelowItsDouble", QVariant(NumbersMax64),
                   QVariant(9223372036854775808.0), -1 },
        PairCase { "BeyondDoublePrecision", QVariant(qint64(9007199254740993)),
                   QVariant(9007199254740992.0), 1 },
        PairCase { "Int64MinAndDouble", QVariant(std::numeric_limits<qint64>::min()),
                   QVariant(-9223372036854775808.0), 0 },
        PairCase { "NegativeZero", QVariant(0), QVariant(-0.0), 0 },
        PairCase { "HugeDouble", QVariant(quint64(MaxU64)), QVariant(1e30), -1 },
        PairCase { "Infinity", QVariant(std::numeric_limits<double>::infinity()),
                   QVariant(quint64(MaxU64)), 1 },
        PairCase { "NaNEqualsNaN", QVariant(std::nan("")), QVariant(std::nan("")), 0 },
        PairCase { "NaNAfterNumbers", QVariant(std::nan("")), QVariant(1e300), 1 },
        PairCase { "NaNAfterIntegers", QVariant(std::nan("")), QVariant(NumbersMax64), 1 },
        PairCase { "BoolNotOne", QVariant(true), QVariant(1), std::nullopt },
        PairCase { "BoolNotZero", QVariant(false), QVariant(0.0), std::nullopt },
        PairCase { "BoolsCompare", QVariant(false), QVariant(true), -1 },
        PairCase { "BoolsEqual", QVariant(true), QVariant(true), 0 },
        PairCase { "StringIsNotNumber", QVariant(u"1"_s), QVariant(1), std::nullopt }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Numbers, NonNumbersUseQVariantEquality)
{
    EXPECT_TRUE(Numbers::equal(QVariant(u"a"_s), QVariant(u"a"_s)));
    EXPECT_FALSE(Numbers::equal(QVariant(u"a"_s), QVariant(u"b"_s)));
    EXPECT_EQ(Numbers::hash(QVariant(u"a"_s)), Numbers::hash(QVariant(u"a"_s)));
    EXPECT_TRUE(Numbers::isNumber(QVariant(3u)));
    // A bool is a number here although it has no order against 1, so two values that both pass
    // isNumber() may still compare as an empty optional.
    EXPECT_TRUE(Numbers::isNumber(QVariant(true)));
    // The variant's type decides, not whether its text could be parsed.
    EXPECT_FALSE(Numbers::isNumber(QVariant(u"3"_s)));
    EXPECT_FALSE(Numbers::isNumber(QVariant()));
}

} // namespace
