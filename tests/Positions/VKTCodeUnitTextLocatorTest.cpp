// The code-unit text locator beyond the shared relations (TextLocatorRelationsTest.cpp): equality
// and hashing by its range and exact class, no merge, not for agreement, and its description.

#include "TestSupport/TavrelTest.h"

#include "Positions/VKTCodeUnitTextLocator.h"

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

} // namespace
