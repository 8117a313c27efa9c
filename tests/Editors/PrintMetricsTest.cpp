// Printing's arithmetic: the settings' limits, margins from the printer's border, the columns at
// a zoom, where a fixed page stands on the sheet and how a text is cut into pages between lines.

#include "Editors/VKTPrintMetrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace VKTPrintMetrics;

namespace {

TEST(PrintMetrics, SettingsLimits)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double value;
        double marginWidth;
        double zoom;
    };
    const Case cases[] = {
        { 0.25, 0.25, 0.25 }, { 0.95, 0.9, 0.95 }, { -0.1, 0, 1.0 },  { nan, 0.9, 1.0 },
        { 0, 0, 1.0 },        { inf, 0.9, 1.0 },   { 2.0, 0.9, 2.0 },
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(clampedRelativeMarginWidth(c.value), c.marginWidth) << c.value;
        EXPECT_DOUBLE_EQ(sanitizedDocumentZoom(c.value), c.zoom) << c.value;
    }
}

TEST(PrintMetrics, MarginsAreThePrintersBorder)
{
    const Platform::Size a4(595, 842);
    EXPECT_EQ(marginsForImageableBounds(a4, Platform::Rect(18, 20, 559, 800)),
              (Margins { 18, 18, 20, 22 }));
    // An imageable area larger than the paper counts as the whole paper.
    EXPECT_EQ(marginsForImageableBounds(a4, Platform::Rect(-5, 10, 700, 900)),
              (Margins { 0, 0, 0, 0 }));
    EXPECT_EQ(contentRect(a4, Margins { 18, 18, 20, 22 }), Platform::Rect(18, 20, 559, 800));
}

TEST(PrintMetrics, ColumnsAtAZoom)
{
    const Platform::Rect content(20, 30, 560, 800);
    const Columns normal = columnsFor(content, 1.0, 0.25);
    EXPECT_EQ(normal.scaledContentRect, content);
    EXPECT_EQ(normal.marginWidth, 140);
    EXPECT_EQ(normal.documentWidth, 420);

    // Twice the zoom: half of everything.
    const Columns doubled = columnsFor(content, 2.0, 0.25);
    EXPECT_EQ(doubled.scaledContentRect, Platform::Rect(10, 15, 280, 400));
    EXPECT_EQ(doubled.marginWidth, 70);
    EXPECT_EQ(doubled.documentWidth, 210);

    // Whole numbers, halves away from zero; a share beyond 0.9 keeps a tenth for the text.
    const Columns odd = columnsFor(Platform::Rect(0, 0, 101, 100), 1.0, 0.25);
    EXPECT_EQ(odd.marginWidth, 25);
    EXPECT_EQ(odd.documentWidth, 76);
    const Columns wide = columnsFor(content, 1.0, 0.95);
    EXPECT_EQ(wide.marginWidth, 504);
    EXPECT_EQ(wide.documentWidth, 56);
    // A zoom that is no positive number prints at 100 %.
    EXPECT_EQ(columnsFor(content, std::nan(""), 0.25).documentWidth, 420);
    EXPECT_EQ(columnsFor(content, -2, 0.25).documentWidth, 420);
}

TEST(PrintMetrics, AFixedPageFitsTheDocumentColumn)
{
    const Platform::Rect sheet(0, 0, 600, 800);
    const Margins margins { 50, 50, 100, 100 };
    struct Case
    {
        const char *name;
        Platform::Rect box;
        bool landscape;
        double scalingFactor;
        double scale;
    };
    // Printable 500 × 600 in portrait (400 × 700 in landscape); the document gets 75 % of the
    // width.
    const Case cases[] = {
        { "a wide page is held by three quarters of the width", { 0, 0, 750, 100 }, false, 1, 0.5 },
        { "a tall page is held by the printable height", { 0, 0, 100, 1200 }, false, 1, 0.5 },
        { "the panel's scale multiplies", { 0, 0, 750, 100 }, false, 0.5, 0.25 },
        { "landscape swaps the margins", { 0, 0, 100, 1400 }, true, 1, 0.5 },
        { "a page without area is not drawn", { 0, 0, 0, 0 }, false, 1, 0 },
    };
    for (const Case &c : cases) {
        const PagePlacement placed
            = placePage(sheet, margins, c.landscape, 0.25, c.box, c.scalingFactor);
        EXPECT_DOUBLE_EQ(placed.scale, c.scale) << c.name;
        EXPECT_DOUBLE_EQ(placed.freeHeight,
                         placed.printableHeight - c.box.size.height * placed.scale)
            << c.name;
    }
    const PagePlacement landscape = placePage(sheet, margins, true, 0.25, { 0, 0, 1, 1 }, 1);
    EXPECT_EQ(landscape.horizontalMargins, 200);
    EXPECT_EQ(landscape.verticalMargins, 100);
    EXPECT_EQ(landscape.printableHeight, 700);
}

QList<double> tops(const QList<Platform::Rect> &pages)
{
    QList<double> result;
    for (const Platform::Rect &page : pages)
        result.append(page.origin.y);
    return result;
}

QList<double> heights(const QList<Platform::Rect> &pages)
{
    QList<double> result;
    for (const Platform::Rect &page : pages)
        result.append(page.size.height);
    return result;
}

// Lines of 12 points from \a top, one after another.
QList<VKTVerticalExtent> lines(int count, double top = 0, double height = 12)
{
    QList<VKTVerticalExtent> result;
    for (int i = 0; i < count; ++i)
        result.append({ top + i * height, top + (i + 1) * height });
    return result;
}

TEST(PrintMetrics, PagesNeverCutALine)
{
    // A text shorter than one page: one page.
    EXPECT_EQ(heights(paginate(lines(3), 36, 100, 300)), QList<double>({ 36 }));
    // Breaks at 100 and 200 fall through lines 8 (96–108) and 16 (192–204): each page ends
    // above that line and the line starts the next page.
    const QList<Platform::Rect> pages = paginate(lines(25), 300, 100, 300);
    EXPECT_EQ(tops(pages), QList<double>({ 0, 96, 192, 288 }));
    EXPECT_EQ(heights(pages), QList<double>({ 96, 96, 96, 12 }));
    EXPECT_EQ(pages.first().size.width, 300);
    // A break that falls between two lines stays.
    EXPECT_EQ(tops(paginate(lines(20, 0, 10), 200, 100, 300)), QList<double>({ 0, 100 }));
    // A final slice thinner than half a point is no page.
    EXPECT_EQ(paginate(lines(10, 0, 10), 100.4, 100, 300).size(), 1);
    // No page height, no pages.
    EXPECT_TRUE(paginate(lines(3), 36, 0, 300).isEmpty());
    // A line taller than a page is cut at the page's edge, and every page moves on.
    const QList<VKTVerticalExtent> tall { { 0, 10 }, { 10, 250 }, { 250, 260 } };
    EXPECT_EQ(tops(paginate(tall, 260, 100, 300)), QList<double>({ 0, 10, 110, 210 }));
}

TEST(PrintMetrics, EqualExtentsCountOnce)
{
    const QList<VKTVerticalExtent> extents
        = normalizedExtents({ { 90, 110 }, { 0, 10 }, { 0, 10 }, { 0, 12 } });
    ASSERT_EQ(extents.size(), 3);
    EXPECT_EQ(extents.first().bottom(), 10) << "by top, then by bottom";
    const QList<Platform::Rect> pages = paginate(extents, 120, 100, 300);
    EXPECT_EQ(tops(pages), QList<double>({ 0, 90 }));
}

TEST(PrintMetrics, AWidenedPageEndsBelowTheLineThatCrossesTheCut)
{
    // Two columns side by side: 80–99 (left) and 90–110 (right). The edge at 100 cuts only the
    // right line, so the page would end at 90, which cuts the left line: the page reaches down
    // to the left line's bottom, and the next page still starts at 90.
    const QList<VKTVerticalExtent> extents = normalizedExtents({ { 80, 99 }, { 90, 110 } });
    const QList<Platform::Rect> pages = paginate(extents, 110, 100, 300);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages.at(0).size.height, 99);
    EXPECT_EQ(pages.at(1).origin.y, 90);
}

} // namespace
