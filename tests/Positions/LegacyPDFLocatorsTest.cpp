// The legacy PDF locators of old stores: text runs and rectangles with their fixed order against
// each other, the composite's relations through its first and last runs, and its conversion to a
// current PDF locator, which the store migration depends on. Also the order of locators of all
// kinds sorted together.

#include "TestSupport/TavrelTest.h"

#include "Positions/VKTCodeUnitTextLocator.h"
#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTLegacyPDFLocator.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"

#include "Platform/Foundation/DiagnosticsSink.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Builds a run from a page, a start and a length. The end is not stored: run(1, 10, 5) covers 10
// up to but not including 15.
VKTLegacyPDFTextLocator run(quint64 page, qint64 location, qint64 length)
{
    return VKTLegacyPDFTextLocator(page, Platform::Range(location, length));
}

VKTLegacyPDFRectLocator box(quint64 page, double x, double y, double w, double h)
{
    return VKTLegacyPDFRectLocator(page, Platform::Rect(x, y, w, h));
}

// Leaving out the rectangles means an absent list, not an empty one, and passing {} for the runs
// does the same. An empty list has to be written out as TextLocators {}.
VKTLegacyPDFLocator composite(std::optional<VKTLegacyPDFLocator::TextLocators> runs,
                              std::optional<VKTLegacyPDFLocator::RectLocators> rects = {})
{
    return VKTLegacyPDFLocator(std::move(runs), std::move(rects));
}

} // namespace

// The expected locator is held by a shared_ptr because test parameters must be copyable.
struct ConversionCase
{
    const char *name;
    VKTLegacyPDFLocator locator;
    // Null for no locator; else a PDF text locator (start page, location, end page, location)
    // or a PDF rectangle locator.
    std::shared_ptr<VKTLocator> expected;
};

class LegacyPDFConversion : public ::testing::TestWithParam<ConversionCase>
{
};

TEST_P(LegacyPDFConversion, GivesTheCurrentLocator)
{
    // Set up before the conversion so that its report is captured.
    Platform::CapturingDiagnosticsSink sink;
    const auto converted = GetParam().locator.pdfLocator();
    // A conversion without a result must also say so: null alone is not enough, a report has to be
    // the last line. The return keeps the null expectation from being dereferenced below.
    if (!GetParam().expected) {
        EXPECT_EQ(converted, nullptr);
        ASSERT_FALSE(sink.lines().isEmpty());
        EXPECT_TRUE(sink.lines().last().message.startsWith(u"Cannot convert PDF locator:"_s))
            << sink.lines().last().message.toStdString();
        return;
    }
    ASSERT_TRUE(converted);
    EXPECT_TRUE(converted->isEqual(GetParam().expected.get()))
        << converted->className().toStdString();
}

// Runs are put in order by page and location before the outer two are used. In RunsOverTwoPages
// the first is run(1, 3, 2) and the last run(2, 40, 5), which gives page 1, 3 to page 2, 45, as 40
// + 5 = 45. Exactly one rectangle takes precedence over any runs; with two rectangles the runs
// decide, so run(4, 6, 2) gives 6 to 8 on page 4. Two rectangles without a run give nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, LegacyPDFConversion,
    ::testing::Values(
        ConversionCase { "RunsOverTwoPages",
                         composite(VKTLegacyPDFLocator::TextLocators {
                             run(2, 40, 5), run(1, 10, 5), run(1, 3, 2), run(2, 7, 3) }),
                         std::make_shared<VKTPDFTextLocator>(1, 3, 2, 45) },
        ConversionCase {
            "RunsOnOnePage",
            composite(VKTLegacyPDFLocator::TextLocators { run(0, 10, 5), run(0, 20, 5) }),
            std::make_shared<VKTPDFTextLocator>(0, 10, 0, 25) },
        ConversionCase { "OneRectangleWins",
                         composite(VKTLegacyPDFLocator::TextLocators { run(0, 1, 1), run(0, 5, 1),
                                                                       run(1, 0, 2) },
                                   VKTLegacyPDFLocator::RectLocators { box(3, 1, 2, 3, 4) }),
                         std::make_shared<VKTPDFRectLocator>(3, Platform::Rect(1, 2, 3, 4)) },
        ConversionCase {
            "TwoRectanglesAndARun",
            composite(VKTLegacyPDFLocator::TextLocators { run(4, 6, 2) },
                      VKTLegacyPDFLocator::RectLocators { box(0, 0, 0, 1, 1), box(0, 5, 5, 1, 1) }),
            std::make_shared<VKTPDFTextLocator>(4, 6, 4, 8) },
        ConversionCase {
            "TwoRectanglesOnly",
            composite(std::nullopt,
                      VKTLegacyPDFLocator::RectLocators { box(0, 0, 0, 1, 1), box(0, 5, 5, 1, 1) }),
            nullptr },
        ConversionCase { "Empty", composite(VKTLegacyPDFLocator::TextLocators {}), nullptr }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LegacyPDFTextLocator, RelationsOnOnePageAndAcross)
{
    const auto a = run(1, 10, 5);
    const auto b = run(1, 20, 5);
    // Run a ends at 15 and b starts at 20, so the gap is 5. The first number is -1 when the
    // receiver lies before the other and 1 when it lies after.
    EXPECT_EQ(a.distanceToLocator(&b), VKTComparisonResultMake(-1, 5));
    EXPECT_EQ(b.distanceToLocator(&a), VKTComparisonResultMake(1, 5));
    const auto otherPage = run(2, 0, 1);
    // Locations on different pages have no common measure, so both numbers are NotFound. The order
    // is still known, since the page comes first in it.
    EXPECT_EQ(a.distanceToLocator(&otherPage),
              VKTComparisonResultMake(Platform::NotFound, quint64(Platform::NotFound)));
    EXPECT_TRUE(a.startsBefore(&otherPage));
    EXPECT_TRUE(otherPage.endsAfter(&a));
    const auto inside = run(1, 11, 2);
    EXPECT_TRUE(a.enclosesLocator(&inside));
    // The run given covers 12 to 21, so its start lies within a (10 to 15) but its end does not.
    // The next one covers 8 to 12 and has only its end within a.
    EXPECT_TRUE(
        a.overlapsAtLocatorStart(std::make_unique<VKTLegacyPDFTextLocator>(run(1, 12, 9)).get()));
    EXPECT_TRUE(
        a.overlapsAtLocatorEnd(std::make_unique<VKTLegacyPDFTextLocator>(run(1, 8, 4)).get()));
    EXPECT_TRUE(run(0, 3, 0).hasZeroSize());
    EXPECT_TRUE(a.isEqual(a.copy().get()));
    // The hash is the page, location and length combined by exclusive or: 1 ^ 10 ^ 5 = 14.
    EXPECT_EQ(a.hash(), size_t(1 ^ 10 ^ 5));
    EXPECT_TRUE(a.description().endsWith(u">  1 / {10, 5}"_s)) << a.description().toStdString();
    // Legacy runs relate to legacy locators only. A current PDF text locator raises instead of
    // giving false, so callers must convert before they compare.
    EXPECT_THROW((void)a.enclosesLocator(std::make_unique<VKTPDFTextLocator>(0, 0, 0, 1).get()),
                 Platform::Exception);
}

TEST(LegacyPDFRectLocator, GapsOverlapsAndTheFixedOrderAgainstRuns)
{
    const auto a = box(0, 0, 0, 10, 10);
    const auto apart = box(0, 13, 14, 5, 5);
    // The boxes are 3 apart horizontally (10 to 13) and 4 vertically (10 to 14), so the distance
    // is the diagonal, 5. Boxes that overlap have a distance of 0 but still a first number, -2,
    // and boxes on different pages give NotFound for both.
    EXPECT_EQ(a.distanceToLocator(&apart), VKTComparisonResultMake(-3, 5));
    EXPECT_EQ(
        a.distanceToLocator(std::make_unique<VKTLegacyPDFRectLocator>(box(0, 5, 5, 10, 10)).get()),
        VKTComparisonResultMake(-2, 0));
    EXPECT_EQ(
        a.distanceToLocator(std::make_unique<VKTLegacyPDFRectLocator>(box(1, 0, 0, 1, 1)).get()),
        VKTComparisonResultMake(Platform::NotFound, quint64(Platform::NotFound)));
    EXPECT_TRUE(a.overlapsAtLocatorStart(
        std::make_unique<VKTLegacyPDFRectLocator>(box(0, 5, 0, 10, 10)).get()));
    // Here the box spans 5 to 25 vertically: it starts inside a and leaves it below. The next one
    // spans -5 to 15, so it starts before a, and its start is not overlapped.
    EXPECT_TRUE(a.overlapsAtLocatorStart(
        std::make_unique<VKTLegacyPDFRectLocator>(box(0, 2, 5, 1, 20)).get()));
    EXPECT_FALSE(a.overlapsAtLocatorStart(
        std::make_unique<VKTLegacyPDFRectLocator>(box(0, 2, -5, 1, 20)).get()));
    // This box spans -5 to 5 vertically, so it is its end that lies inside a.
    EXPECT_TRUE(a.overlapsAtLocatorEnd(
        std::make_unique<VKTLegacyPDFRectLocator>(box(0, 2, -5, 1, 10)).get()));
    EXPECT_TRUE(
        a.enclosesLocator(std::make_unique<VKTLegacyPDFRectLocator>(box(0, 1, 1, 2, 2)).get()));
    // A width of zero is enough, even though the height is 3.
    EXPECT_TRUE(box(0, 0, 0, 0, 3).hasZeroSize());
    EXPECT_TRUE(a.description().endsWith(u">  0 / {0.000000, 0.000000, 10.000000, 10.000000}"_s));

    // A run lies before a rectangle whatever their pages.
    const auto early = run(9, 0, 1);
    const auto rect = box(0, 0, 0, 1, 1);
    // The run is on page 9 and the rectangle on page 0, so an order by page would give the
    // opposite of all four answers.
    EXPECT_TRUE(early.startsBefore(&rect));
    EXPECT_FALSE(early.endsAfter(&rect));
    EXPECT_FALSE(rect.startsBefore(&early));
    EXPECT_TRUE(rect.endsAfter(&early));
    // The order between the two kinds is fixed, but there is no distance between them, and asking
    // for one raises.
    EXPECT_THROW((void)rect.distanceToLocator(&early), Platform::Exception);
}

TEST(LegacyPDFLocator, SingleRunsRelateNonStrictlyLongerListsStrictly)
{
    // With one run each, a shared start is allowed: 10 to 20 encloses 10 to 15.
    const auto one = composite(VKTLegacyPDFLocator::TextLocators { run(0, 10, 10) });
    const auto oneShorter = composite(VKTLegacyPDFLocator::TextLocators { run(0, 10, 5) });
    EXPECT_TRUE(one.enclosesLocator(&oneShorter));
    const auto two = composite(VKTLegacyPDFLocator::TextLocators { run(0, 10, 5), run(1, 0, 10) });
    const auto twoShorter
        = composite(VKTLegacyPDFLocator::TextLocators { run(0, 10, 2), run(1, 0, 5) });
    // Both lists start at page 0, location 10. With several runs the start must lie strictly
    // inside, so the shorter list is not enclosed, though it ends earlier. A list equal to the
    // receiver is the exception and counts as enclosed.
    EXPECT_FALSE(two.enclosesLocator(&twoShorter));
    EXPECT_TRUE(two.enclosesLocator(&two));
    const auto twoLater
        = composite(VKTLegacyPDFLocator::TextLocators { run(0, 12, 2), run(1, 0, 5) });
    // This list starts at 12, after 10, and ends at 5 on page 1, before 10, so it lies strictly
    // inside at both ends.
    EXPECT_TRUE(two.enclosesLocator(&twoLater));
    EXPECT_TRUE(two.overlapsAtLocatorStart(&twoLater));
    EXPECT_FALSE(twoLater.overlapsAtLocatorStart(&two));
    EXPECT_TRUE(two.overlapsAtLocatorEnd(&twoLater));
    // The same runs in reverse order are equivalent, so the order in which a list stores them does
    // not matter here.
    EXPECT_TRUE(two.isEquivalentToLocator(
        std::make_unique<VKTLegacyPDFLocator>(
            composite(VKTLegacyPDFLocator::TextLocators { run(1, 0, 10), run(0, 10, 5) }))
            .get()));
    EXPECT_FALSE(two.isEquivalentToLocator(&twoLater));
    EXPECT_FALSE(two.hasZeroSize());
}

TEST(LegacyPDFLocator, DistancesOfCompositesFollowTheirOuterRuns)
{
    const auto first
        = composite(VKTLegacyPDFLocator::TextLocators { run(0, 10, 5), run(1, 0, 10) });
    const auto later = composite(VKTLegacyPDFLocator::TextLocators { run(1, 14, 2), run(2, 0, 5) });
    // The last run of the first list ends at 10 on page 1, and the first run of the later list
    // starts at 14 on that page: a gap of 4.
    EXPECT_EQ(first.distanceToLocator(&later), VKTComparisonResultMake(-1, 4));
    EXPECT_EQ(later.distanceToLocator(&first), VKTComparisonResultMake(1, 4));
    const auto far = composite(VKTLegacyPDFLocator::TextLocators { run(5, 0, 1), run(6, 0, 1) });
    // The outer runs share no page, so the distance is unknown, but the direction is kept. This
    // differs from two single runs on different pages, where both numbers are NotFound.
    EXPECT_EQ(first.distanceToLocator(&far),
              VKTComparisonResultMake(-1, quint64(Platform::NotFound)));
    EXPECT_EQ(far.distanceToLocator(&first),
              VKTComparisonResultMake(1, quint64(Platform::NotFound)));
    EXPECT_EQ(first.distanceToLocator(&first), VKTComparisonResultMake(0, 0));
    const auto rects
        = composite(std::nullopt, VKTLegacyPDFLocator::RectLocators { box(0, 0, 0, 1, 1) });
    const auto rects2
        = composite(std::nullopt, VKTLegacyPDFLocator::RectLocators { box(0, 4, 3, 1, 1) });
    // The gaps are 3 and 2, so the diagonal is about 3.61, which is given as the whole number 4.
    EXPECT_EQ(rects.distanceToLocator(&rects2), VKTComparisonResultMake(-3, 4));
    // A list of rectangles and a list of runs have no distance. This is an answer, not an
    // exception; only a locator that is no composite raises, as the last check shows.
    EXPECT_EQ(rects.distanceToLocator(&first),
              VKTComparisonResultMake(Platform::NotFound, quint64(Platform::NotFound)));
    EXPECT_THROW((void)first.distanceToLocator(
                     std::make_unique<VKTLegacyPDFTextLocator>(run(0, 0, 1)).get()),
                 Platform::Exception);
}

TEST(LegacyPDFLocator, EqualityCopiesAndAbsentLists)
{
    const auto a
        = composite(std::nullopt, VKTLegacyPDFLocator::RectLocators { box(0, 1, 2, 3, 4) });
    const auto copy = a.copy();
    EXPECT_TRUE(a.isEqual(copy.get()));
    EXPECT_EQ(a.hash(), copy->hash());
    // An absent list is not an empty one.
    const auto withEmptyRuns = composite(VKTLegacyPDFLocator::TextLocators {},
                                         VKTLegacyPDFLocator::RectLocators { box(0, 1, 2, 3, 4) });
    EXPECT_FALSE(a.isEqual(&withEmptyRuns));
    // An absent list is printed as (null), which keeps it apart from an empty one in the
    // description too.
    EXPECT_TRUE(a.description().contains(u"(null) / ("_s)) << a.description().toStdString();
    EXPECT_THROW((void)a.startsBefore(copy.get()), Platform::Exception);
    // Composites have no position order, yet compare() must not raise while sorting them.
    EXPECT_EQ(a.compare(*copy), 0);
    // These two are not equal, as shown above, yet compare() gives 0. A result of 0 therefore
    // means no order between composites and must not be used as a test for equality.
    EXPECT_EQ(a.compare(withEmptyRuns), 0);
}

TEST(MixedKinds, SortByClassNameAcrossKinds)
{
    std::vector<std::unique_ptr<VKTLocator>> locators;
    // The locators are added in exactly the reverse of the expected order, so each has to be moved
    // by the sort except the middle one.
    locators.push_back(std::make_unique<VKTTimeLocator>(Platform::MediaTimeRange::zero()));
    locators.push_back(VKTTextLocator::locatorWithNaturalRange({ 0, 1 }));
    locators.push_back(VKTQHTML1TextLocator::locatorWithNaturalRange({ 0, 1 }));
    locators.push_back(std::make_unique<VKTPDFTextLocator>(0, 0, 0, 1));
    locators.push_back(std::make_unique<VKTPDFRectLocator>(0, Platform::Rect(0, 0, 1, 1)));
    // The {} gives an absent list of runs, and the rectangles default to absent, so even a
    // composite that holds nothing must sort without raising.
    locators.push_back(std::make_unique<VKTLegacyPDFLocator>(composite({})));
    locators.push_back(std::make_unique<VKTImageRectLocator>(0, Platform::Rect(0, 0, 1, 1)));
    locators.push_back(std::make_unique<VKTGeoLocator>(0, 0, 0, 0, 0, 0, 0));
    locators.push_back(VKTCodeUnitTextLocator::locatorWithCodeUnitRange({ 0, 1 }));
    // std::sort needs a consistent strict order, and a comparison that raised for two different
    // kinds would break off the sort. Between kinds the class name decides, so the positions
    // inside the locators play no part here.
    std::sort(locators.begin(), locators.end(),
              [](const auto &a, const auto &b) { return a->compare(*b) < 0; });
    QStringList names;
    for (const auto &locator : locators)
        names.append(locator->className());
    EXPECT_EQ(
        names,
        (QStringList { u"VKTCodeUnitTextLocator"_s, u"VKTGeoLocator"_s, u"VKTImageRectLocator"_s,
                       u"VKTLegacyPDFLocator"_s, u"VKTPDFRectLocator"_s, u"VKTPDFTextLocator"_s,
                       u"VKTQHTML1TextLocator"_s, u"VKTTextLocator"_s, u"VKTTimeLocator"_s }));
}
