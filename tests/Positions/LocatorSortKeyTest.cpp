// The locators' and edges' sort keys against their comparisons: for every pair of a mixed set of
// kinds (text kinds, times of other timescales, points, rectangles on pages, PDF runs, the legacy
// composite) the key's byte order is the order compare() gives.

#include "TestSupport/TavrelTest.h"

#include "Positions/VKTCodeUnitTextLocator.h"
#include "Positions/VKTCodeUnitTextLocatorEdge.h"
#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTGeoLocatorEdge.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTImageRectLocatorEdge.h"
#include "Positions/VKTLegacyPDFLocator.h"
#include "Positions/VKTLegacyPDFRectLocator.h"
#include "Positions/VKTLegacyPDFTextLocator.h"
#include "Positions/VKTLocatorSortKey.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFRectLocatorEdge.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTPDFTextLocatorEdge.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTQHTML1TextLocatorEdge.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTextLocatorEdge.h"
#include "Positions/VKTTimeLocator.h"
#include "Positions/VKTTimeLocatorEdge.h"

#include <limits>
#include <memory>
#include <vector>

namespace {

using Platform::MediaTime;
using Platform::Rect;

std::unique_ptr<VKTLocator> text(quint64 location, quint64 length)
{
    return std::make_unique<VKTTextLocator>(VKTNaturalRange { location, length });
}
std::unique_ptr<VKTLocator> time(MediaTime start, MediaTime duration)
{
    return std::make_unique<VKTTimeLocator>(Platform::MediaTimeRange(start, duration));
}
std::unique_ptr<VKTLocator> geo(double latitude, double longitude)
{
    return std::make_unique<VKTGeoLocator>(latitude, longitude, 0, 0, 0, 0, 0);
}

std::vector<std::unique_ptr<VKTLocator>> mixedLocators()
{
    std::vector<std::unique_ptr<VKTLocator>> all;
    // Stretches: by start, then by end; a wrapped end compares as it wraps.
    for (auto [location, length] : { std::pair<quint64, quint64> { 0, 5 },
                                     { 0, 3 },
                                     { 2, 1 },
                                     { 2, 0 },
                                     { 10, 0 },
                                     { 1ull << 40, 1 },
                                     { ~0ull, 2 } })
        all.push_back(text(location, length));
    all.push_back(std::make_unique<VKTCodeUnitTextLocator>(Platform::Range(3, 4)));
    all.push_back(std::make_unique<VKTCodeUnitTextLocator>(Platform::Range(3, 2)));
    all.push_back(std::make_unique<VKTQHTML1TextLocator>(VKTNaturalRange { 0, 9 }));
    all.push_back(std::make_unique<VKTQHTML1TextLocator>(VKTNaturalRange { 1, 0 }));
    // Times: equal fractions of other timescales, close fractions, negative starts, huge
    // values, a start with an invalid timescale (0 s).
    all.push_back(time(MediaTime::make(1, 2), MediaTime::make(1, 1)));
    all.push_back(time(MediaTime::make(5, 10), MediaTime::make(3, 3)));
    all.push_back(time(MediaTime::make(1, 3), MediaTime::make(0, 1)));
    all.push_back(time(MediaTime::make(333333, 1000000), MediaTime::make(0, 1)));
    all.push_back(time(MediaTime::make(-1, 3), MediaTime::make(2, 3)));
    all.push_back(time(MediaTime::make(-1, 2), MediaTime::make(1, 7)));
    all.push_back(time(MediaTime::make(std::numeric_limits<qint64>::max(), 2147483647),
                       MediaTime::make(1, 2147483646)));
    all.push_back(
        time(MediaTime::make(std::numeric_limits<qint64>::min(), 1), MediaTime::make(0, 1)));
    all.push_back(time(MediaTime::make(7, 0), MediaTime::make(1, 3)));
    // Points: latitude, then longitude; -0 is 0.
    all.push_back(geo(-12.5, 3));
    all.push_back(geo(0.0, 1));
    all.push_back(geo(-0.0, 1));
    all.push_back(geo(0.0, -1));
    all.push_back(geo(48.1, -122.25));
    // Rectangles: page, top edge, left edge, then bottom edge, right edge.
    for (auto [page, rect] : { std::pair<quint64, Rect> { 0, Rect(10, 10, 5, 5) },
                               { 0, Rect(10, 10, 5, 2) },
                               { 0, Rect(2, 13, 8, 2) },
                               { 0, Rect(10, 10, 8, 5) },
                               { 0, Rect(-3, -4, 2, 1) },
                               { 1, Rect(0, 0, 1, 1) } }) {
        all.push_back(std::make_unique<VKTImageRectLocator>(page, rect));
        all.push_back(std::make_unique<VKTPDFRectLocator>(page, rect));
        all.push_back(std::make_unique<VKTLegacyPDFRectLocator>(page, rect));
    }
    // PDF runs: start page and location, then end page and location.
    all.push_back(std::make_unique<VKTPDFTextLocator>(0, 5, 1, 2));
    all.push_back(std::make_unique<VKTPDFTextLocator>(0, 5, 0, 9));
    all.push_back(std::make_unique<VKTPDFTextLocator>(0, 4, 3, 0));
    all.push_back(std::make_unique<VKTPDFTextLocator>(2, 0, 2, 1));
    all.push_back(std::make_unique<VKTLegacyPDFTextLocator>(0, Platform::Range(5, 3)));
    all.push_back(std::make_unique<VKTLegacyPDFTextLocator>(0, Platform::Range(5, 1)));
    all.push_back(std::make_unique<VKTLegacyPDFTextLocator>(1, Platform::Range(0, 1)));
    // The composite has no position order: its locators tie.
    all.push_back(std::make_unique<VKTLegacyPDFLocator>(
        VKTLegacyPDFLocator::TextLocators { VKTLegacyPDFTextLocator(0, Platform::Range(1, 2)) },
        std::nullopt));
    all.push_back(std::make_unique<VKTLegacyPDFLocator>(
        std::nullopt,
        VKTLegacyPDFLocator::RectLocators { VKTLegacyPDFRectLocator(3, Rect(0, 0, 1, 1)) }));
    return all;
}

int sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// For every pair: the keys' byte order is compare()'s answer.
template<class T> void expectKeysOrderAsCompare(const std::vector<std::unique_ptr<T>> &all)
{
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = 0; j < all.size(); ++j) {
            const QByteArray a = VKTLocatorSortKey::sortKey(*all[i]);
            const QByteArray b = VKTLocatorSortKey::sortKey(*all[j]);
            EXPECT_EQ(sign(a.compare(b)), all[i]->compare(*all[j]))
                << all[i]->className().toStdString() << " #" << i << " against "
                << all[j]->className().toStdString() << " #" << j;
        }
}

TEST(LocatorSortKey, OrdersAsTheLocatorsCompare)
{
    expectKeysOrderAsCompare(mixedLocators());
}

std::vector<std::unique_ptr<VKTLocatorEdge>> mixedEdges()
{
    std::vector<std::unique_ptr<VKTLocatorEdge>> all;
    for (quint64 location : { 0ull, 7ull, 12ull, ~0ull }) {
        all.push_back(std::make_unique<VKTTextLocatorEdge>(location));
        all.push_back(std::make_unique<VKTCodeUnitTextLocatorEdge>(location));
        all.push_back(std::make_unique<VKTQHTML1TextLocatorEdge>(location));
    }
    for (auto [value, scale] : { std::pair<qint64, qint32> { 1, 2 },
                                 { 5, 10 },
                                 { -1, 3 },
                                 { 2, 3 },
                                 { std::numeric_limits<qint64>::max(), 3 } })
        all.push_back(std::make_unique<VKTTimeLocatorEdge>(MediaTime::make(value, scale)));
    all.push_back(std::make_unique<VKTTimeLocatorEdge>(MediaTime::positiveInfinity()));
    all.push_back(std::make_unique<VKTTimeLocatorEdge>(MediaTime::invalid()));
    // Points by latitude alone.
    for (auto [latitude, longitude] :
         { std::pair<double, double> { 1, 5 }, { 1, -5 }, { -0.0, 0 }, { 0.0, 3 }, { -40, 2 } })
        all.push_back(std::make_unique<VKTGeoLocatorEdge>(latitude, longitude));
    // Rectangle edges: page, then height (the PDF one truncated and from the top down).
    for (auto [page, y] : { std::pair<quint64, double> { 0, 10.2 },
                            { 0, 10.7 },
                            { 0, -3.5 },
                            { 0, -3.2 },
                            { 1, 0 },
                            { 0, 1e30 } }) {
        all.push_back(std::make_unique<VKTImageRectLocatorEdge>(page, Platform::Point(4, y)));
        all.push_back(std::make_unique<VKTPDFRectLocatorEdge>(page, Platform::Point(4, y)));
    }
    // PDF text edges: page, then the location as a double (two locations past 2^53 tie).
    for (auto [page, location] : { std::pair<quint64, quint64> { 0, 5 },
                                   { 0, 9 },
                                   { 1, 0 },
                                   { 0, (1ull << 53) },
                                   { 0, (1ull << 53) + 1 } })
        all.push_back(std::make_unique<VKTPDFTextLocatorEdge>(page, location));
    return all;
}

TEST(LocatorSortKey, EdgesOrderAsTheyCompare)
{
    expectKeysOrderAsCompare(mixedEdges());
}

} // namespace
