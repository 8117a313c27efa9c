// The QHTML1 text locator beyond the shared relations (TextLocatorRelationsTest.cpp): equality and
// hashing by its natural range and exact class, no merge (not even with a text locator of the same
// range, which it cannot be related to), not for agreement, and its description.

#include "TestSupport/TavrelTest.h"

#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTTextLocator.h"

using namespace Qt::StringLiterals;

namespace {

TEST(QHTML1TextLocator, EqualityAndHashByRangeAndExactClass)
{
    const VKTQHTML1TextLocator a(VKTNaturalRange { 6, 2 });
    const auto b = VKTQHTML1TextLocator::locatorWithNaturalRange({ 6, 2 });
    const VKTQHTML1TextLocator other(VKTNaturalRange { 6, 3 });
    const VKTTextLocator text(VKTNaturalRange { 6, 2 });
    EXPECT_TRUE(a.isEqual(b.get()));
    EXPECT_EQ(a.hash(), b->hash());
    EXPECT_EQ(a.hash(), size_t(6 ^ 2));
    EXPECT_FALSE(a.isEqual(&other));
    EXPECT_FALSE(a.isEqual(&text));
    EXPECT_FALSE(text.isEqual(&a));
}

TEST(QHTML1TextLocator, NeverMerges)
{
    const VKTQHTML1TextLocator a(VKTNaturalRange { 0, 5 });
    const VKTQHTML1TextLocator b(VKTNaturalRange { 3, 5 });
    const VKTTextLocator text(VKTNaturalRange { 3, 5 });
    EXPECT_EQ(a.mergeWithLocator(&b), nullptr);
    EXPECT_EQ(a.mergeWithLocator(&text), nullptr);
    // Merging a text locator with a QHTML1 one answers none and does not raise.
    EXPECT_EQ(text.mergeWithLocator(&a), nullptr);
    EXPECT_FALSE(a.isSuitableForAgreement());
}

TEST(QHTML1TextLocator, CopyAndDescription)
{
    VKTQHTML1TextLocator locator(VKTNaturalRange { 0, 1 });
    locator.setNaturalRange({ 3, 5 });
    const std::unique_ptr<VKTLocator> copy = locator.copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isEqual(&locator));
    EXPECT_TRUE(locator.description().startsWith(u"<VKTQHTML1TextLocator: 0x"_s));
    EXPECT_TRUE(locator.description().endsWith(u">  {3, 5}"_s))
        << locator.description().toStdString();
}

} // namespace
