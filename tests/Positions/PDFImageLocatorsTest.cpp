// The PDF text, PDF rectangle and image rectangle locators: their relations to their own kind,
// the fixed answers between the two PDF kinds, the refusal of other kinds, their edges (the
// order in which the co-occurrence sweep meets them) and their equality, hashing and merging.

#include "TestSupport/TavrelTest.h"

#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTImageRectLocatorEdge.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFRectLocatorEdge.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTPDFTextLocatorEdge.h"
#include "Positions/VKTTextLocator.h"

#include "Platform/Foundation/Range.h"

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Serves twice over: as a distance where none can be measured, and, cast back to qint64, as the
// order of two locators that cannot be ranked. An order equal to this value is therefore no sign
// of before or after.
constexpr quint64 rectNotFound = quint64(Platform::NotFound);

// Checks the two fields apart, so one failure doesn't hide the other. The orders met in these
// tests are -1 and 1 for wholly before and after, 0 for the same stretch, -3 for rectangles on one
// page that share no area, and the not-found value for rectangles on different pages or a mix of
// the two PDF kinds.
void expectResult(VKTComparisonResult result, qint64 order, quint64 distance)
{
    EXPECT_EQ(result.order, order);
    EXPECT_EQ(result.distance, distance);
}

} // namespace

TEST(PDFTextLocator, DistancesAcrossPagesAndTouchingRanges)
{
    // The end of a range is exclusive. Location 20 on page 1 belongs to b alone, so a and b touch
    // at distance 0 without co-occurring, even though b runs on to page 2.
    const VKTPDFTextLocator a(1, 10, 1, 20);
    const VKTPDFTextLocator b(1, 20, 2, 5);
    const VKTPDFTextLocator c(3, 0, 3, 4);
    expectResult(a.distanceToLocator(&b), -1, 0);
    expectResult(b.distanceToLocator(&a), 1, 0);
    // Locations on different pages can't be subtracted, so the distance is not found, while the
    // order still follows from the pages.
    expectResult(a.distanceToLocator(&c), -1, rectNotFound);
    expectResult(c.distanceToLocator(&a), 1, rectNotFound);
    EXPECT_TRUE(a.startsBefore(&b));
    EXPECT_FALSE(a.endsAfter(&b));
    EXPECT_FALSE(a.cooccursLocator(&b));
}

TEST(PDFTextLocator, AgainstItselfARectangleAndAnImage)
{
    // Enclosure and both overlap relations are inclusive: a locator holds all of them with itself,
    // and its distance has order 0.
    const VKTPDFTextLocator text(1, 10, 1, 20);
    EXPECT_TRUE(text.isEquivalentToLocator(&text));
    EXPECT_TRUE(text.enclosesLocator(&text));
    EXPECT_TRUE(text.overlapsAtLocatorStart(&text));
    EXPECT_TRUE(text.overlapsAtLocatorEnd(&text));
    expectResult(text.distanceToLocator(&text), 0, 0);

    // The rectangle is on page 0 and the text on page 1, yet the text is said to start first. The
    // answer depends on the kinds alone, not on the positions.
    const VKTPDFRectLocator rect(0, { 0, 0, 10, 10 });
    EXPECT_TRUE(text.startsBefore(&rect));
    EXPECT_FALSE(text.endsAfter(&rect));
    EXPECT_FALSE(text.enclosesLocator(&rect));
    EXPECT_FALSE(text.overlapsAtLocatorStart(&rect));
    expectResult(text.distanceToLocator(&rect), qint64(rectNotFound), rectNotFound);
    // Seen from the rectangle the answers are mirrored, so the two directions agree: it doesn't
    // start before the text, but does end after it.
    EXPECT_FALSE(rect.startsBefore(&text));
    EXPECT_TRUE(rect.endsAfter(&text));
    EXPECT_FALSE(rect.cooccursLocator(&text));
    expectResult(rect.distanceToLocator(&text), qint64(rectNotFound), rectNotFound);
    // compare orders the two kinds by their class names, whatever startsBefore says.
    EXPECT_EQ(text.compare(rect), 1);
    // The names first differ after VKTPDF, where R sorts before T, so the rectangle comes first
    // here although startsBefore puts the text first. Code that sorts must not mix the two orders.
    EXPECT_EQ(rect.compare(text), -1);

    const VKTImageRectLocator image(0, { 0, 0, 10, 10 });
    // An image locator is refused in both directions, whether it is the receiver or the argument.
    // The cast to void drops the result, since only the exception matters.
    EXPECT_THROW((void)text.startsBefore(&image), Platform::Exception);
    EXPECT_THROW((void)text.distanceToLocator(&image), Platform::Exception);
    EXPECT_THROW((void)rect.enclosesLocator(&image), Platform::Exception);
    EXPECT_THROW((void)image.startsBefore(&rect), Platform::Exception);
    EXPECT_THROW((void)image.isEquivalentToLocator(&text), Platform::Exception);
    // A try block is used instead of EXPECT_THROW because the contents of the exception are
    // examined too.
    try {
        (void)text.overlapsAtLocatorEnd(&image);
        // Reached only when the call returns normally. Without it the test would pass with no
        // exception raised at all.
        ADD_FAILURE() << "relating a PDF text locator to an image did not raise";
    } catch (const Platform::Exception &e) {
        EXPECT_EQ(e.name(), VKTLocator::badComparisonExceptionName());
        // The receiver is the object the relation was called on and the other is its argument, so
        // swapping the two entries would fail here.
        EXPECT_EQ(e.userInfo().value(VKTLocator::receiverClassKey()).toString(),
                  u"VKTPDFTextLocator"_s);
        EXPECT_EQ(e.userInfo().value(VKTLocator::otherClassKey()).toString(),
                  u"VKTImageRectLocator"_s);
    }
}

TEST(PDFTextLocator, ZeroSizeMergeCopyAndDescription)
{
    const VKTPDFTextLocator a(1, 10, 1, 20);
    const VKTPDFTextLocator b(0, 5, 1, 12);
    EXPECT_TRUE(VKTPDFTextLocator(2, 4, 2, 4).hasZeroSize());
    // Both page and location must match for a zero size: 2/4 to 3/4 has equal locations but spans
    // a page boundary.
    EXPECT_FALSE(VKTPDFTextLocator(2, 4, 3, 4).hasZeroSize());
    // The merge takes the earlier start and the later end: 0/5 comes from b, 1/20 from a.
    const auto merged = a.mergeWithLocator(&b);
    // ASSERT rather than EXPECT, as the next line dereferences the pointer and must not run when
    // it is null.
    ASSERT_TRUE(merged);
    EXPECT_TRUE(merged->isEqual(std::make_unique<VKTPDFTextLocator>(0, 5, 1, 20).get()));
    // Merging with the other PDF kind answers null rather than raising, so callers have to check
    // the result. The temporary locator lives until the end of the full expression, which keeps
    // the raw pointer valid during the call.
    EXPECT_EQ(a.mergeWithLocator(std::make_unique<VKTPDFRectLocator>(0, Platform::Rect()).get()),
              nullptr);
    const auto copy = a.copy();
    EXPECT_TRUE(copy->isEqual(&a));
    EXPECT_EQ(copy->hash(), a.hash());
    // The hash comes from the paged range alone, so it can be recomputed from the range without a
    // locator.
    EXPECT_EQ(a.hash(), size_t(VKTPagedRangeHash(a.pagedRange())));
    EXPECT_TRUE(a.isSuitableForAgreement());
    EXPECT_TRUE(a.description().endsWith(u">  (1 / 10) -> (1 / 20)"_s))
        << a.description().toStdString();
}

TEST(PDFRectLocator, DistancesEnclosureAndMerge)
{
    // a spans 10 to 30 on both axes and b begins at 50, which leaves gaps of 20 and 20. The
    // straight-line distance is the square root of 800, about 28.28, rounded to 28.
    const VKTPDFRectLocator a(0, { 10, 10, 20, 20 });
    const VKTPDFRectLocator b(0, { 50, 50, 10, 10 });
    expectResult(a.distanceToLocator(&b), -3, 28);
    const VKTPDFRectLocator left(0, { 0, 0, 10, 10 });
    const VKTPDFRectLocator right(0, { 10, 0, 10, 10 });
    // The shared side at x = 10 gives distance 0, but the order stays -3 because no area is
    // shared. Distance 0 alone is thus no proof of an overlap.
    expectResult(left.distanceToLocator(&right), -3, 0);
    EXPECT_FALSE(left.cooccursLocator(&right));
    const VKTPDFRectLocator otherPage(1, { 0, 0, 10, 10 });
    expectResult(left.distanceToLocator(&otherPage), qint64(rectNotFound), rectNotFound);
    // No single rectangle can cover two pages, so the merge answers null.
    EXPECT_EQ(left.mergeWithLocator(&otherPage), nullptr);
    const auto merged = left.mergeWithLocator(&right);
    ASSERT_TRUE(merged);
    EXPECT_TRUE(merged->isEqual(
        std::make_unique<VKTPDFRectLocator>(0, Platform::Rect(0, 0, 20, 10)).get()));

    const VKTPDFRectLocator outer(0, { 0, 0, 100, 100 });
    const VKTPDFRectLocator inner(0, { 10, 10, 10, 10 });
    EXPECT_TRUE(outer.enclosesLocator(&inner));
    EXPECT_TRUE(inner.cooccursLocator(&outer));
    // One side of length zero is enough here, whereas VKTPagedRectIsEmpty calls a rectangle with a
    // zero width and a height of 5 not empty.
    EXPECT_TRUE(VKTPDFRectLocator(0, { 0, 0, 0, 10 }).hasZeroSize());
    EXPECT_FALSE(a.isSuitableForAgreement());
    EXPECT_TRUE(a.description().endsWith(u">  0 / {10.000000, 10.000000, 20.000000, 20.000000}"_s))
        << a.description().toStdString();
}

TEST(ImageRectLocator, RelatesOnlyOnItsPage)
{
    // By its numbers the small rectangle lies inside the big one. Only the page differs, and that
    // alone rules out enclosure.
    const VKTImageRectLocator big(0, { 0, 0, 100, 100 });
    const VKTImageRectLocator small(1, { 10, 10, 5, 5 });
    EXPECT_FALSE(big.enclosesLocator(&small));
    EXPECT_TRUE(big.startsBefore(&small));
    EXPECT_TRUE(big.isEquivalentToLocator(&big));
    EXPECT_TRUE(big.enclosesLocator(
        std::make_unique<VKTImageRectLocator>(0, Platform::Rect(10, 10, 5, 5)).get()));
    expectResult(big.distanceToLocator(&small), qint64(rectNotFound), rectNotFound);
    // Image rectangles don't merge even with themselves, unlike PDF rectangles on one page.
    EXPECT_EQ(big.mergeWithLocator(&big), nullptr);
    EXPECT_THROW((void)big.startsBefore(nullptr), Platform::Exception);
}

TEST(RectLocators, EqualityAndHashAcrossKinds)
{
    const VKTPDFRectLocator pdf(2, { 1, 2, 3, 4 });
    const VKTImageRectLocator image(2, { 1, 2, 3, 4 });
    // Page and numbers agree, so only the kind of locator makes these unequal, and it does so in
    // both directions.
    EXPECT_FALSE(pdf.isEqual(&image));
    EXPECT_FALSE(image.isEqual(&pdf));
    EXPECT_TRUE(pdf.isEqual(pdf.copy().get()));
    EXPECT_TRUE(image.isEqual(image.copy().get()));
    // Page, height, width, y and x are combined by exclusive or: 2 ^ 4 is 6, ^ 3 is 5, ^ 2 is 7, ^
    // 1 is 6.
    EXPECT_EQ(pdf.hash(), size_t(2 ^ 4 ^ 3 ^ 2 ^ 1));
    // Unequal locators may share a hash. The reverse is not allowed: equal ones with different
    // hashes would get lost in hashed containers.
    EXPECT_EQ(image.hash(), pdf.hash());
    // Negative coordinates hash to a defined value (the truncated number modulo 2^64).
    EXPECT_EQ(VKTPDFRectLocator(0, { -1, 0, 0, 0 }).hash(), size_t(~quint64(0)));
    // A rectangle of negative size equals its standardised form, and so hashes alike.
    const VKTPDFRectLocator flipped(0, { 10, 10, -10, -10 });
    // The flipped rectangle starts at 10 and runs back by 10 on each axis, so it covers the same 0
    // to 10 square.
    const VKTPDFRectLocator upright(0, { 0, 0, 10, 10 });
    EXPECT_TRUE(flipped.isEqual(&upright));
    EXPECT_EQ(flipped.hash(), upright.hash());
    const VKTImageRectLocator flippedImage(0, { 10, 10, -10, -10 });
    EXPECT_EQ(flippedImage.hash(), VKTImageRectLocator(0, { 0, 0, 10, 10 }).hash());
    // The free function has a formula of its own, built on factors of 31, so it has to standardise
    // the rectangle as well.
    EXPECT_EQ(VKTPagedRectHash({ 0, { 10, 10, -10, -10 } }),
              VKTPagedRectHash({ 0, { 0, 0, 10, 10 } }));
}

TEST(RectLocatorEdges, CornersOfTheRectangle)
{
    const Platform::Rect rect(10, 20, 30, 40);
    // The locators are temporaries that are gone after each statement, so an edge must stay usable
    // without the locator that made it.
    const auto pdfStart = VKTPDFRectLocator(0, rect).startEdge();
    const auto pdfEnd = VKTPDFRectLocator(0, rect).endEdge();
    // The rectangle reaches from (10, 20) to (40, 60). A PDF page's y axis points upwards, so
    // reading starts at the corner with the largest y, and the end edge is the origin.
    EXPECT_EQ(static_cast<const VKTPDFRectLocatorEdge &>(*pdfStart).point(),
              Platform::Point(40, 60));
    EXPECT_EQ(static_cast<const VKTPDFRectLocatorEdge &>(*pdfEnd).point(), Platform::Point(10, 20));
    // For images the start edge is the origin itself, the opposite corner from the PDF case.
    const auto imageStart = VKTImageRectLocator(0, rect).startEdge();
    EXPECT_EQ(static_cast<const VKTImageRectLocatorEdge &>(*imageStart).point(),
              Platform::Point(10, 20));
}

TEST(RectLocatorEdges, StartsComeBeforeEndsForEveryKind)
{
    const VKTPDFRectLocator pdf(0, { 10, 20, 30, 40 });
    // The PDF start has y 60 and the end y 20, so the larger y sorts first. For the image below it
    // is the smaller y, 20 before 60.
    EXPECT_EQ(pdf.startEdge()->compare(*pdf.endEdge()), -1);
    EXPECT_EQ(pdf.endEdge()->compare(*pdf.startEdge()), 1);
    const VKTImageRectLocator image(0, { 10, 20, 30, 40 });
    EXPECT_EQ(image.startEdge()->compare(*image.endEdge()), -1);
    const VKTPDFTextLocator text(0, 1, 0, 5);
    EXPECT_EQ(text.startEdge()->compare(*text.endEdge()), -1);
    // Pages first, and the two PDF edge kinds in a fixed order.
    EXPECT_EQ(VKTPDFRectLocatorEdge(0, { 0, 0 }).compare(VKTPDFRectLocatorEdge(1, { 0, 500 })), -1);
    // Between the two PDF kinds the page isn't consulted: a rectangle edge on page 3 still
    // precedes a text edge on page 0.
    EXPECT_EQ(VKTPDFRectLocatorEdge(3, { 0, 0 }).compare(VKTPDFTextLocatorEdge(0, 0)), -1);
    EXPECT_EQ(VKTPDFTextLocatorEdge(0, 0).compare(VKTPDFRectLocatorEdge(3, { 0, 0 })), 1);
    // The x values take no part, and y is compared as a whole number.
    EXPECT_EQ(VKTPDFRectLocatorEdge(0, { 5, 10.2 }).compare(VKTPDFRectLocatorEdge(0, { 90, 10.7 })),
              0);
    // The same points don't tie for images, where the first edge, with both the smaller x and the
    // smaller y, sorts first.
    EXPECT_EQ(
        VKTImageRectLocatorEdge(0, { 5, 10.2 }).compare(VKTImageRectLocatorEdge(0, { 90, 10.7 })),
        -1);
    // A point below the page's origin lies below the others.
    EXPECT_EQ(VKTPDFRectLocatorEdge(0, { 0, -4 }).compare(VKTPDFRectLocatorEdge(0, { 0, 3 })), 1);
    // Other kinds of edges by class name.
    const auto textEdge = VKTTextLocator(VKTNaturalRange { 0, 1 }).startEdge();
    EXPECT_EQ(VKTPDFRectLocatorEdge(0, { 0, 0 }).compare(*textEdge), -1);
}

TEST(RectLocatorEdges, TheSweepOrderOpensAnOuterRectangleAroundAnInnerOne)
{
    // The order in which the co-occurrence sweep meets the edges: by edge, then starts before
    // ends. Nested rectangles must both be open at once to be tested against each other.
    const VKTPDFRectLocator outer(0, { 0, 0, 100, 100 });
    // Going down from the largest y, the edges are the outer start at 100, the inner start at 20,
    // the inner end at 10 and the outer end at 0.
    const VKTPDFRectLocator inner(0, { 10, 10, 10, 10 });
    // Borrows the locator, which must outlive the event, and owns the edge. The unique pointer
    // makes events movable but not copyable, which sorting allows.
    struct Event
    {
        const VKTLocator *locator;
        bool start;
        std::unique_ptr<VKTLocatorEdge> edge;
    };
    std::vector<Event> events;
    // The inner rectangle goes in first, so the expected order can't come about merely by keeping
    // the order of insertion.
    for (const VKTLocator *locator :
         { static_cast<const VKTLocator *>(&inner), static_cast<const VKTLocator *>(&outer) }) {
        events.push_back({ locator, true, locator->startEdge() });
        events.push_back({ locator, false, locator->endEdge() });
    }
    std::stable_sort(events.begin(), events.end(), [](const Event &a, const Event &b) {
        const int order = a.edge->compare(*b.edge);
        // At equal edges a start goes before an end, so a stretch whose own two edges tie is
        // opened before it is closed. Two starts or two ends compare as equivalent and keep their
        // insertion order through the stable sort.
        return order != 0 ? order < 0 : (a.start && !b.start);
    });
    // Reduced to pairs of pointer and flag, which compare by value, so the whole sequence can be
    // checked at once.
    std::vector<std::pair<const VKTLocator *, bool>> order;
    for (const Event &event : events)
        order.emplace_back(event.locator, event.start);
    const std::vector<std::pair<const VKTLocator *, bool>> expected {
        { &outer, true }, { &inner, true }, { &inner, false }, { &outer, false }
    };
    EXPECT_EQ(order, expected);
}
