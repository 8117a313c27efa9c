// The co-occurrence table against an oracle on fifty seeded random projects: 2–8 documents,
// 10–200 quotations at random, nested, identical and touching ranges, 2–10 codes, and in every
// second project a quotation filter (the quotations coded with some of the codes). The oracle
// reads the codings and the quotations' documents back from the saved store with SQLite and
// takes each quotation's range from the generator's record; two quotations co-occur when they
// lie in one document and each starts before the other ends (a quotation with itself, nested
// and identical ranges co-occur; touching ones do not). Every cell's P, A and B must agree.

#include "TestSupport/TavrelTest.h"

#include "CooccurrenceFixture.h"
#include "StoredCodings.h"

#include "AnalysisTables/VKTTagCooccurrenceMeasures.h"
#include "Query/VKTEphemeralQueryTerm+VKTFilters.h"

#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {

namespace Measures = VKTTagCooccurrenceMeasures;

class CooccurrenceOracle : public AnalysisTablesTest::CooccurrenceFixture,
                           public ::testing::WithParamInterface<int>
{
};

struct OracleRange
{
    qint64 start, end;
};

TEST_P(CooccurrenceOracle, PairsAndQuotationsOfEveryCell)
{
    QRandomGenerator random(quint32(GetParam()) * 104729u + 3u);
    const int documents = 2 + int(random.bounded(7));
    const int codes = 2 + int(random.bounded(9));
    const QString names = u"ABCDEFGHIJ"_s.left(codes);
    QList<VKTLayer *> layers;
    for (int d = 0; d < documents; ++d)
        layers.append(document());
    QHash<qint64, OracleRange> ranges;
    QList<OracleRange> placed;
    for (int q = 0, count = 10 + int(random.bounded(191)); q < count; ++q) {
        OracleRange range;
        const quint32 shape = random.bounded(4);
        if (shape == 0 || placed.isEmpty()) {
            range.start = random.bounded(400);
            range.end = range.start + 1 + random.bounded(40);
        } else {
            // Identical to, nested in or touching a range placed before.
            const OracleRange &other = placed.at(random.bounded(placed.size()));
            if (shape == 1) {
                range = other;
            } else if (shape == 2) {
                range.start = other.start + random.bounded(other.end - other.start);
                range.end = range.start + 1 + random.bounded(other.end - range.start);
            } else {
                range.start = other.end;
                range.end = range.start + 1 + random.bounded(20);
            }
        }
        placed.append(range);
        QString coded;
        for (const QChar name : names)
            if (random.bounded(4) == 0)
                coded.append(name);
        VKTQuotation *quotation
            = quote(layers.at(random.bounded(documents)), range.start, range.end - range.start);
        codeWith(quotation, coded);
        ranges.insert(quotation->objectID().key(), range);
    }
    for (const QChar name : names)
        tag(name);
    QString first, second, filterCodes;
    for (const QChar name : names) {
        if (random.bounded(3) != 0)
            first.append(name);
        if (random.bounded(3) != 0)
            second.append(name);
        if (random.bounded(2))
            filterCodes.append(name);
    }
    const bool filtered = GetParam() % 2 == 1;
    save();

    VKTEphemeralQueryTerms terms;
    if (filtered)
        terms.append(VKTEphemeralQueryTermFilters::quotationFilterByTags(tags(filterCodes),
                                                                         VKTEntityFilterModeAny));
    const auto result = table(first, second, terms);
    ASSERT_TRUE(result);

    const AnalysisTablesTest::StoredCodings stored
        = AnalysisTablesTest::readStoredCodings(stores.projectStorePath());
    QSet<qint64> filterKeys;
    for (const QChar name : filterCodes)
        filterKeys.insert(tag(name)->objectID().key());
    // The quotations of a code, as the store has them, restricted by the filter.
    const auto quotationsOf = [&](QChar name) {
        const qint64 code = tag(name)->objectID().key();
        QList<qint64> quotations;
        for (auto it = stored.codesOfQuotation.cbegin(); it != stored.codesOfQuotation.cend();
             ++it) {
            if (!it->contains(code))
                continue;
            if (filtered && !it->intersects(filterKeys))
                continue;
            quotations.append(it.key());
        }
        return quotations;
    };
    const auto cooccur = [&](qint64 p, qint64 q) {
        if (stored.documentOfQuotation.value(p, -1) != stored.documentOfQuotation.value(q, -2))
            return false;
        const OracleRange a = ranges.value(p);
        const OracleRange b = ranges.value(q);
        return a.start < b.end && b.start < a.end;
    };
    for (qint64 column = 0; column < first.size(); ++column) {
        for (qint64 row = 0; row < second.size(); ++row) {
            const QList<qint64> columnQuotations = quotationsOf(first.at(column));
            const QList<qint64> rowQuotations = quotationsOf(second.at(row));
            qint64 pairs = 0;
            if (first.at(column) != second.at(row)) {
                for (const qint64 q : rowQuotations)
                    for (const qint64 p : columnQuotations)
                        pairs += cooccur(p, q);
            }
            const auto cell = result->resultForColumn(column, row, 0);
            const bool self = first.at(column) == second.at(row);
            const auto where = [&] {
                return ::testing::Message()
                    << "seed " << GetParam() << " cell " << first.at(column).toLatin1() << "/"
                    << second.at(row).toLatin1();
            };
            EXPECT_EQ(Measures::numberOfPairs(cell.get()), pairs) << where();
            if (cell) {
                EXPECT_FALSE(self) << where();
                EXPECT_EQ(Measures::numberOfColumnQuotations(cell.get()), columnQuotations.size())
                    << where();
                EXPECT_EQ(Measures::numberOfRowQuotations(cell.get()), rowQuotations.size())
                    << where();
            } else {
                // Only a code meeting itself, or a side without quotations, has no result.
                EXPECT_TRUE(self || columnQuotations.isEmpty() || rowQuotations.isEmpty())
                    << where();
            }
            // Transposed, the same result object.
            EXPECT_EQ(result->resultForColumn(row, column, 1), cell) << where();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, CooccurrenceOracle, ::testing::Range(0, 50));

} // namespace
