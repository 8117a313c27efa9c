// The code-unit text locator beyond the shared relations (TextLocatorRelationsTest.cpp): equality
// and hashing by its range and exact class, no merge, not for agreement, and its description.

#include "TestSupport/TavrelTest.h"

#include "Positions/VKTCodeUnitTextLocator.h"
#include "Positions/VKTCodeUnitTextLocatorEdge.h"

using namespace Qt::StringLiterals;

namespace {

class CodeUnitLocatorTestSub : public VKTCodeUnitTextLocator
{
public:
    using VKTCodeUnitTextLocator::VKTCodeUnitTextLocator;
};

TEST(CodeUnitTextLocator, EqualityAndHashByRangeAndExactClass)
{
    const VKTCodeUnitTextLocator a(Platform::Range(3, 5));
    const VKTCodeUnitTextLocator b(Platform::Range(3, 5));
    const VKTCodeUnitTextLocator other(Platform::Range(3, 6));
    const CodeUnitLocatorTestSub sub(Platform::Range(3, 5));
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_EQ(a.hash(), size_t(3 ^ 5));
    EXPECT_FALSE(a.isEqual(&other));
    EXPECT_FALSE(a.isEqual(&sub));
    EXPECT_TRUE(a.isEquivalentToLocator(&sub));
}

TEST(CodeUnitTextLocator, NeitherMergesNorTakesPartInAgreement)
{
    const auto a = VKTCodeUnitTextLocator::locatorWithCodeUnitRange(Platform::Range(0, 5));
    const VKTCodeUnitTextLocator b(Platform::Range(3, 5));
    EXPECT_EQ(a->mergeWithLocator(&b), nullptr);
    EXPECT_FALSE(a->isSuitableForAgreement());
}

TEST(CodeUnitTextLocator, CopyAndDescription)
{
    VKTCodeUnitTextLocator locator(Platform::Range(0, 1));
    locator.setCodeUnitRange(Platform::Range(3, 5));
    const std::unique_ptr<VKTLocator> copy = locator.copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isEqual(&locator));
    EXPECT_TRUE(locator.description().startsWith(u"<VKTCodeUnitTextLocator: 0x"_s));
    EXPECT_TRUE(locator.description().endsWith(u">  {3, 5}"_s))
        << locator.description().toStdString();
}

// The fields are signed, but a stored range holds unsigned numbers: one past 2^63 - 1 comes back
// negative and must still relate, end and print as the large unsigned number it is.
TEST(CodeUnitTextLocator, FieldsPastTheSignedRangeReadAsUnsigned)
{
    const VKTCodeUnitTextLocator high(Platform::Range(-10, 4)); // 2^64 - 10 to 2^64 - 6
    const VKTCodeUnitTextLocator low(Platform::Range(5, 3));
    EXPECT_FALSE(high.startsBefore(&low));
    EXPECT_TRUE(low.startsBefore(&high));
    EXPECT_TRUE(high.endsAfter(&low));
    EXPECT_EQ(high.distanceToLocator(&low),
              VKTComparisonResultMake(1, 18446744073709551606ull - 8));
    EXPECT_EQ(high.endEdge()->compare(VKTCodeUnitTextLocatorEdge(18446744073709551610ull)), 0);
    EXPECT_EQ(high.compare(low), 1);
    EXPECT_EQ(high.hash(), size_t(18446744073709551606ull ^ 4));
    EXPECT_TRUE(high.description().endsWith(u">  {18446744073709551606, 4}"_s))
        << high.description().toStdString();
}

} // namespace
