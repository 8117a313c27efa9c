// Where a coder's strip draws its units: the rectangle of a range at the strip's edges and over
// the document boundaries of a continuum of several documents, the ticks and the baseline turned
// into the view's downward coordinates, the highlight of a selected quotation, the hit test that
// takes the narrowest rectangle, and the statistics line in two locales.

#include "AgreementFixture.h"

#include "Agreement/UnitizedContinuum/VKTUnitizedContinuumStripGeometry.h"
#include "Agreement/VKTAgreementObserverStatistics.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <ostream>

using namespace Qt::StringLiterals;
using namespace AgreementTest;
namespace Strip = VKTUnitizedContinuumStripGeometry;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QRectF &rect, std::ostream *os)
{
    *os << "(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " × " << rect.height()
        << ")";
}
QT_END_NAMESPACE

namespace {

// A strip of 125 × 17 points: the continuum rectangle is (25, 0, 100 × 17).
const QRectF Bounds(0, 0, 125, 17);

struct RangeCase
{
    const char *name;
    quint64 continuumLength;
    VKTDocumentRange range;
    QRectF expected;
};

class StripRangeRect : public ::testing::TestWithParam<RangeCase>
{
};

const RangeCase RangeCases[] = {
    { "EmptyRangeAtTheStartIsOnePointWide", 1000, { 0, 0 }, { 25, 3, 1, 11 } },
    { "OneUnitOfALongContinuumIsOnePointWide", 1000, { 500, 1 }, { 75, 3, 1, 11 } },
    { "OneUnitAtTheVeryEndEndsAtTheRightEdge", 1000, { 999, 1 }, { 124, 3, 1, 11 } },
    { "EmptyRangeAtTheEndStaysInside", 1000, { 1000, 0 }, { 124, 3, 1, 11 } },
    { "TheWholeContinuumSpansTheRectangle", 1000, { 0, 1000 }, { 25, 3, 100, 11 } },
    { "EdgesGoToTheNearestWholePoint", 1000, { 104, 252 }, { 35, 3, 26, 11 } },
    { "HalvesOfAPointRoundUp", 200, { 1, 4 }, { 26, 3, 2, 11 } },
    // Documents of 600 and 400 units laid end to end.
    { "ARangeInTheSecondDocumentStartsAtItsOffset", 1000, { 600, 100 }, { 85, 3, 10, 11 } },
    { "ARangeAcrossTheDocumentBoundary", 1000, { 550, 100 }, { 80, 3, 10, 11 } },
    { "AContinuumWithoutUnitsPutsRangesAtTheLeft", 0, { 5, 5 }, { 25, 3, 1, 11 } },
};

} // namespace

TEST_P(StripRangeRect, MapsTheRangeOntoTheContinuum)
{
    const RangeCase &row = GetParam();
    const QRectF continuum = Strip::continuumRect(Bounds);
    EXPECT_EQ(continuum, QRectF(25, 0, 100, 17));
    EXPECT_EQ(Strip::rectForDocumentRange(continuum, row.continuumLength, row.range), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StripRangeRect, ::testing::ValuesIn(RangeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StripGeometry, TicksBaselineAndHighlightInTheViewsCoordinates)
{
    const QRectF continuum = Strip::continuumRect(Bounds);
    EXPECT_EQ(Strip::baselineY(continuum), 8.0);
    // Upward y 8 of a 1-point line is downward y 17 − 8 − 1 = 8; a range 3 points in from the
    // lower edge is 3 points in from the upper edge of the view.
    EXPECT_EQ(Strip::toViewRect(QRectF(25, 8, 100, 1), 17), QRectF(25, 8, 100, 1));
    EXPECT_EQ(Strip::toViewRect(QRectF(25, 2, 10, 4), 17), QRectF(25, 11, 10, 4));
    EXPECT_EQ(Strip::fromViewPoint(QPointF(30, 4), 17), QPointF(30, 13));

    EXPECT_EQ(Strip::tickUnits({ 600, 400 }), (QList<quint64> { 0, 600, 1000 }));
    EXPECT_EQ(Strip::tickRect(continuum, 1000, 0), QRectF(25, 5, 1, 7));
    EXPECT_EQ(Strip::tickRect(continuum, 1000, 600), QRectF(85, 5, 1, 7));
    EXPECT_EQ(Strip::tickRect(continuum, 1000, 1000), QRectF(124, 5, 1, 7)) << "kept inside";

    // A quotation of the second document ({0, 100} in its own units) in the continuum over both.
    EXPECT_EQ(Strip::selectionRect(Bounds, 1000, { 0, 100 }, 600), QRectF(85, 0, 10, 17));
    EXPECT_EQ(Strip::selectionRect(Bounds, 1000, { 0, 100 }, 0), QRectF(25, 0, 10, 17));
    EXPECT_TRUE(Strip::selectionRect(Bounds, 1000, VKTDocumentRangeMakeNone(), 0).isNull());
}

namespace {

// One coder's applications of code A (0) in a continuum of 100 units drawn 100 points wide.
class StripHitTest : public ::testing::Test
{
protected:
    VKTUnitizedContinuumStripRects rectsOf(const Coder &stretches)
    {
        const auto continuum = continuumOf(ids, 100, { stretches });
        data = continuum->observerData().front();
        pairs = data->rangesForTagID(ids.tag(0));
        return VKTUnitizedContinuumStripRects(Strip::continuumRect(Bounds), 100, pairs);
    }
    // The quotation hit at \a unit, in the middle of the strip's height; -1 for none.
    qsizetype hitAt(const VKTUnitizedContinuumStripRects &rects, double unit) const
    {
        const auto *entry = rects.entryAtPoint(QPointF(25 + unit, 8.5));
        if (!entry)
            return -1;
        for (qsizetype index = 0; index < pairs.size(); ++index)
            if (pairs.at(index).quotationID == entry->quotationID)
                return index;
        return -2;
    }

    SyntheticIDs ids;
    VKTUnitizedContinuumObserverDataPointer data;
    QList<VKTUnitizedContinuumRangeQuotationIDPair> pairs;
};

} // namespace

// Two quotations starting at one position keep their own rectangles: a click inside the wide one
// only selects the wide one, inside both the narrow one.
TEST_F(StripHitTest, TwoQuotationsAtOneStartKeepTheirOwnRectangles)
{
    const auto rects = rectsOf({ { 0, 0, 10 }, { 0, 0, 40 } });
    ASSERT_EQ(data->segments().size(), 2u) << "[0,40) coded A, then the rest";
    ASSERT_EQ(rects.entries().size(), 2u);
    EXPECT_EQ(hitAt(rects, 30), 1) << "only the [0,40) quotation lies there";
    EXPECT_EQ(hitAt(rects, 5), 0) << "the narrower [0,10) quotation";
    EXPECT_EQ(hitAt(rects, 70), -1);
    EXPECT_EQ(rects.entryAtPoint(QPointF(55, 1.0)), nullptr) << "below the rectangles";
    EXPECT_EQ(rects.entryAtPoint(QPointF(10, 8.5)), nullptr) << "over the icon";
    // The marks span y 3 to 14 (upward): a click on the view's pixel row 3, the mark's top row,
    // comes as y 17 − 3 = 14 and hits; row 14, just under the mark, comes as 3 and misses.
    EXPECT_NE(rects.entryAtPoint(QPointF(55, 14.0)), nullptr) << "the top row";
    EXPECT_EQ(rects.entryAtPoint(QPointF(55, 3.0)), nullptr) << "the row under the mark";
    // Each rectangle leads to the coding it was drawn from.
    EXPECT_EQ(rects.entryAtPoint(QPointF(55, 8.5))->linkID, pairs.at(1).linkID);
}

TEST_F(StripHitTest, NarrowestWinsAndTiesGoToTheFirstRecorded)
{
    // A wide quotation over two narrow ones of equal width that overlap each other, and one
    // range recorded twice, whose later recording stands.
    const auto rects
        = rectsOf({ { 0, 0, 100 }, { 0, 20, 10 }, { 0, 25, 10 }, { 0, 60, 5 }, { 0, 60, 5 } });
    EXPECT_EQ(rects.entries().size(), 4u);
    EXPECT_EQ(hitAt(rects, 22), 1);
    EXPECT_EQ(hitAt(rects, 27), 1) << "equally narrow: the one recorded first";
    EXPECT_EQ(hitAt(rects, 33), 2);
    EXPECT_EQ(hitAt(rects, 50), 0);
    EXPECT_EQ(hitAt(rects, 61), 4) << "the later recording of the same range";
    EXPECT_EQ(hitAt(rects, 99.5), 0) << "the right edge's last point";
    EXPECT_EQ(hitAt(rects, 100), -1) << "the right edge is outside";
}

namespace {

struct StatisticsCase
{
    const char *name;
    QLocale::Language language;
    QLocale::Territory territory;
    quint64 observations;
    quint64 observed;
    quint64 total;
    double ratio;
    const char16_t *expected;
};

class StatisticsLine : public ::testing::TestWithParam<StatisticsCase>
{
};

const StatisticsCase StatisticsCases[] = {
    { "EnglishGroupsTheCounts", QLocale::English, QLocale::UnitedStates, 1234, 5678, 10000, 0.5678,
      u"1,234× · 5,678 ⧸ 10,000 · 56.8 %" },
    { "GermanWritesItsOwnSeparators", QLocale::German, QLocale::Germany, 1234, 5678, 10000, 0.5678,
      u"1.234× · 5.678 ⧸ 10.000 · 56,8 %" },
    // 1/16 is 6.25 % exactly: halves go to the even digit, 5/16 likewise.
    { "AHalfGoesDownToEven", QLocale::English, QLocale::UnitedStates, 1, 1, 16, 0.0625,
      u"1× · 1 ⧸ 16 · 6.2 %" },
    { "AHalfGoesUpToEven", QLocale::English, QLocale::UnitedStates, 3, 3, 16, 0.1875,
      u"3× · 3 ⧸ 16 · 18.8 %" },
    { "OverlappingCodingsPassAHundredWithoutGrouping", QLocale::English, QLocale::UnitedStates, 30,
      125, 10, 12.5, u"30× · 125 ⧸ 10 · 1250.0 %" },
    { "NothingObserved", QLocale::English, QLocale::UnitedStates, 0, 0, 0, 0.0,
      u"0× · 0 ⧸ 0 · 0.0 %" },
};

} // namespace

TEST_P(StatisticsLine, ReadsInTheLocale)
{
    const StatisticsCase &row = GetParam();
    VKTAgreementObserverStatistics statistics(nullptr, VKTTagID());
    statistics.setNumberOfObservations(row.observations);
    statistics.setNumberOfObservedUnits(row.observed);
    statistics.setNumberOfTotalUnits(row.total);
    statistics.setRatioOfObservedUnits(row.ratio);
    const QString expected = QString::fromUtf16(row.expected);
    EXPECT_EQ(statistics.statisticsString(QLocale(row.language, row.territory)), expected);
    if (row.language == QLocale::English) {
        EXPECT_EQ(statistics.statisticsString(), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StatisticsLine, ::testing::ValuesIn(StatisticsCases),
                         [](const auto &info) { return std::string(info.param.name); });
