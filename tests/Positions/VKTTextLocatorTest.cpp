// The text locator beyond the relations it shares with the other text kinds (those are in
// TextLocatorRelationsTest.cpp): what its initialisers leave as none, equality and hashing over
// both ranges (so that two locators with the same natural range but different HTML ranges are
// equivalent yet distinct keys), exact-class equality, the merge with its choice of HTML ends on
// equal starts and ends, the flag a copy drops, and the description.

#include "TestSupport/TavrelTest.h"

#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "PositionsPrinters.h"

using namespace Qt::StringLiterals;

namespace {

// A subclass: relations and merges accept it, equality does not.
class TextLocatorTestSub : public VKTTextLocator
{
public:
    using VKTTextLocator::VKTTextLocator;
    // The name differs from the base class's, so className() tells whether a merge answered this
    // class or a plain text locator.
    QString className() const override { return u"SubTextLocator"_s; }
};

// The two ranges differ in both their start and their end location, so in the merge tests each end
// of the result can be traced to the locator it came from.
const VKTHTMLRange textLocatorRangeA = VKTHTMLRangeMakeWithTextOffsetsInElements(3, 1, 4, 2);
const VKTHTMLRange textLocatorRangeB
    = VKTHTMLRangeMakeWithTextOffsetAndElement(7, 0, 9, VKTElementLocationAtEnd);

TEST(TextLocator, InitialisersLeaveTheMissingRangeNone)
{
    // Built from one range, a locator holds the none value for the other, not an empty range at 0,
    // which would name a real place.
    const VKTTextLocator fromHTML(textLocatorRangeA);
    EXPECT_EQ(fromHTML.HTMLRange(), textLocatorRangeA);
    EXPECT_TRUE(VKTNaturalRangeEqualsNone(fromHTML.naturalRange()));
    const VKTTextLocator fromNatural(VKTNaturalRange { 4, 2 });
    EXPECT_TRUE(VKTHTMLRangeEqualsNone(fromNatural.HTMLRange()));
    EXPECT_EQ(fromNatural.naturalRange(), (VKTNaturalRange { 4, 2 }));
    const auto both = VKTTextLocator::locatorWithHTMLRange(textLocatorRangeB, { 1, 2 });
    EXPECT_EQ(both->HTMLRange(), textLocatorRangeB);
    // The flag starts as false and is set through its setter, also when both ranges are given.
    EXPECT_FALSE(both->legacyRangeDetected());
    EXPECT_TRUE(both->isSuitableForAgreement());
    EXPECT_TRUE(VKTTextLocator::classIsSuitableForAgreement());
}

struct TextLocatorEqualityCase
{
    const char *name;
    VKTHTMLRange htmlA;
    VKTNaturalRange naturalA;
    VKTHTMLRange htmlB;
    VKTNaturalRange naturalB;
    // The expected answer of isEqual. Equivalence needs no field of its own, because the test
    // works it out from the two natural ranges.
    bool equal;
};

class TextLocatorEquality : public ::testing::TestWithParam<TextLocatorEqualityCase>
{
};

TEST_P(TextLocatorEquality, ComparesBothRanges)
{
    const VKTTextLocator a(GetParam().htmlA, GetParam().naturalA);
    const VKTTextLocator b(GetParam().htmlB, GetParam().naturalB);
    EXPECT_EQ(a.isEqual(&b), GetParam().equal);
    EXPECT_EQ(b.isEqual(&a), GetParam().equal);
    // Hashes are compared just for equal locators: equal objects must share a hash, while unequal
    // ones are free to collide.
    if (GetParam().equal) {
        EXPECT_EQ(a.hash(), b.hash());
    }
    // The relations see the natural range alone.
    EXPECT_EQ(a.isEquivalentToLocator(&b), GetParam().naturalA == GetParam().naturalB);
}

// OtherHTMLRange is the row where the two relations part: both sides have { 4, 2 }, so they are
// equivalent, yet they are not equal. In BothNone, none equals none in both ranges, so those
// locators are equal and equivalent.
INSTANTIATE_TEST_SUITE_P(
    TextLocator, TextLocatorEquality,
    ::testing::Values(
        TextLocatorEqualityCase {
            "Same", textLocatorRangeA, { 4, 2 }, textLocatorRangeA, { 4, 2 }, true },
        TextLocatorEqualityCase {
            "OtherHTMLRange", textLocatorRangeA, { 4, 2 }, textLocatorRangeB, { 4, 2 }, false },
        TextLocatorEqualityCase {
            "OtherNaturalRange", textLocatorRangeA, { 4, 2 }, textLocatorRangeA, { 4, 3 }, false },
        TextLocatorEqualityCase { "BothNone", VKTHTMLRangeMakeNone(), VKTNaturalRangeMakeNone(),
                                  VKTHTMLRangeMakeNone(), VKTNaturalRangeMakeNone(), true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TextLocator, HashXorsTheSignExtendedFields)
{
    // {12, 0} to {12, 5} with {100, 5}: (12 ^ 0) ^ (12 ^ 5) ^ (100 ^ 5).
    const VKTTextLocator text(VKTHTMLRangeMakeWithTextOffsetsInElement(12, 0, 5), { 100, 5 });
    // Worked through, this is 12 ^ 9 ^ 97 = 100. The HTML range puts in element and offset of both
    // its ends, the natural range its location and length.
    EXPECT_EQ(text.hash(), size_t((12 ^ 0) ^ (12 ^ 5) ^ (100 ^ 5)));
    // The end of element 3 is offset -2, sign-extended: 3 ^ 0xFFFFFFFFFFFFFFFE.
    const VKTTextLocator atEnd(
        VKTHTMLRangeMakeWithElements(3, VKTElementLocationAtEnd, 0, VKTElementLocationAtEnd),
        { 0, 0 });
    EXPECT_EQ(atEnd.hash(), size_t((3 ^ 0xFFFFFFFFFFFFFFFEull) ^ (0 ^ 0xFFFFFFFFFFFFFFFEull) ^ 0));
}

TEST(TextLocator, EqualityNeedsTheExactClass)
{
    const VKTTextLocator text(textLocatorRangeA, { 4, 2 });
    // Holds the same two ranges as the text locator, so the class is the one thing left to make
    // them unequal. Equality is asked from both sides, since the subclass inherits its comparison
    // and must refuse the base class as well.
    const TextLocatorTestSub sub(textLocatorRangeA, VKTNaturalRange { 4, 2 });
    const VKTQHTML1TextLocator qhtml1(VKTNaturalRange { 4, 2 });
    EXPECT_FALSE(text.isEqual(&sub));
    EXPECT_FALSE(sub.isEqual(&text));
    EXPECT_FALSE(text.isEqual(&qhtml1));
    // Null is a valid argument and simply compares as unequal.
    EXPECT_FALSE(text.isEqual(nullptr));
    EXPECT_TRUE(text.isEqual(&text));
    // The subclass is still related and merged as a text locator.
    EXPECT_TRUE(text.isEquivalentToLocator(&sub));
    EXPECT_NE(text.mergeWithLocator(&sub), nullptr);
}

struct TextLocatorMergeCase
{
    const char *name;
    VKTNaturalRange receiver;
    VKTNaturalRange other;
    VKTNaturalRange merged;
    // The expected HTML ends are taken from range A or range B, which shows which locator had to
    // supply each of them.
    VKTHTMLLocation start;
    VKTHTMLLocation end;
};

class TextLocatorMerge : public ::testing::TestWithParam<TextLocatorMergeCase>
{
};

TEST_P(TextLocatorMerge, CoversBoth)
{
    // The receiver carries range A, the other range B.
    const VKTTextLocator receiver(textLocatorRangeA, GetParam().receiver);
    const VKTTextLocator other(textLocatorRangeB, GetParam().other);
    const std::unique_ptr<VKTLocator> merged = receiver.mergeWithLocator(&other);
    ASSERT_NE(merged, nullptr);
    // The merge is answered as a plain VKTLocator, so the cast is needed to reach the two ranges.
    const auto *text = dynamic_cast<const VKTTextLocator *>(merged.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->naturalRange(), GetParam().merged);
    // Start and end are chosen separately, so the merged HTML range may start in one locator's
    // range and end in the other's.
    EXPECT_EQ(text->HTMLRange(), VKTHTMLRangeMake(GetParam().start, GetParam().end));
}

// The locator that starts first gives the HTML start, the one that ends last the HTML end. In
// OtherStartsFirst, 10 to 15 and 5 to 12 merge to { 5, 10 }, with B's start and A's end. On a tie
// the receiver gives the start and the other locator the end, so even two equal natural ranges
// produce a mixed HTML range. ApartCoversTheGap takes in units 2 to 7, which neither locator
// covers.
INSTANTIATE_TEST_SUITE_P(TextLocator, TextLocatorMerge,
                         ::testing::Values(TextLocatorMergeCase { "OtherStartsFirst",
                                                                  { 10, 5 },
                                                                  { 5, 7 },
                                                                  { 5, 10 },
                                                                  textLocatorRangeB.startLocation,
                                                                  textLocatorRangeA.endLocation },
                                           TextLocatorMergeCase { "SameStartOtherLonger",
                                                                  { 5, 5 },
                                                                  { 5, 8 },
                                                                  { 5, 8 },
                                                                  textLocatorRangeA.startLocation,
                                                                  textLocatorRangeB.endLocation },
                                           TextLocatorMergeCase {
                                               "SameRangeTakesReceiverStartOtherEnd",
                                               { 2, 3 },
                                               { 2, 3 },
                                               { 2, 3 },
                                               textLocatorRangeA.startLocation,
                                               textLocatorRangeB.endLocation },
                                           TextLocatorMergeCase { "ApartCoversTheGap",
                                                                  { 0, 2 },
                                                                  { 8, 2 },
                                                                  { 0, 10 },
                                                                  textLocatorRangeA.startLocation,
                                                                  textLocatorRangeB.endLocation },
                                           TextLocatorMergeCase { "ReceiverEncloses",
                                                                  { 0, 20 },
                                                                  { 8, 2 },
                                                                  { 0, 20 },
                                                                  textLocatorRangeA.startLocation,
                                                                  textLocatorRangeA.endLocation }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TextLocator, MergeOfASubclassAnswersATextLocator)
{
    const TextLocatorTestSub sub(textLocatorRangeA, VKTNaturalRange { 0, 2 });
    const VKTTextLocator text(textLocatorRangeB, { 1, 2 });
    // The subclass is the receiver here, and the result is still the base class: a merge does not
    // carry on the receiver's own class.
    const std::unique_ptr<VKTLocator> merged = sub.mergeWithLocator(&text);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->className(), u"VKTTextLocator"_s);
}

TEST(TextLocator, CopyCarriesTheRangesButNotTheLegacyFlag)
{
    VKTTextLocator text(textLocatorRangeA, { 4, 2 });
    // Set before copying, so that the false in the copy shows the flag was dropped and not merely
    // unset. Code that needs it on a copy has to set it again.
    text.setLegacyRangeDetected(true);
    const std::unique_ptr<VKTLocator> copy = text.copy();
    ASSERT_NE(copy, nullptr);
    const auto *copied = dynamic_cast<const VKTTextLocator *>(copy.get());
    ASSERT_NE(copied, nullptr);
    // The copy must be a separate object, otherwise the equality below would compare the locator
    // with itself.
    EXPECT_NE(copied, &text);
    EXPECT_TRUE(copied->isEqual(&text)); // the flag is not compared
    EXPECT_FALSE(copied->legacyRangeDetected());
}

TEST(TextLocator, DescriptionShowsBothRanges)
{
    const VKTTextLocator text(
        VKTHTMLRangeMakeWithTextOffsetAndElement(7, 12, 9, VKTElementLocationAtEnd), { 3, 5 });
    const QString description = text.description();
    // The text holds an address that differs between runs, so the test checks what stands before
    // and after it and leaves the number out.
    EXPECT_TRUE(description.startsWith(u"<VKTTextLocator: 0x"_s)) << description.toStdString();
    // The end of an element is written as the word atEnd, not as its offset -2. The natural range
    // follows in parentheses, in its usual brace form.
    EXPECT_TRUE(description.endsWith(u">  7 / 12 --> 9 / atEnd  ({3, 5})"_s))
        << description.toStdString();
}

} // namespace
