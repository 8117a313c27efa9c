// The co-occurrence table on small stores. Cells of one shape (codes A as the first code and B
// as the second over a few quotations) are a table: the pair counts the overlap rule gives for
// pairs with themselves, enclosing, identical, nested, touching and other-document ranges, and
// the coefficient where the pairs reach or pass A + B. Then the table's shape: a code on both
// axes, transposition, indexes out of range, the three kinds of filter terms, an unfetchable
// code, cancellation, and a quotation not yet saved. Last, a property test against the pair
// loop written out literally, over seeded random projects.

#include "TestSupport/TavrelTest.h"

#include "CooccurrenceFixture.h"

#include "AnalysisTables/VKTTagCooccurrenceMeasures.h"
#include "AnalysisTables/VKTTagCooccurrenceTableOptions.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Validation/VKTQuotationQuotationRelationMap.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Query/VKTTag+VKTQueries.h"

#include <QRandomGenerator>

#include <algorithm>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

namespace Measures = VKTTagCooccurrenceMeasures;

struct PlacedQuotation
{
    int document;
    qint64 location, length;
    const char *codes;
};

struct CellCase
{
    const char *name;
    std::vector<PlacedQuotation> quotations;
    qint64 pairs, columnQuotations, rowQuotations;
    double coefficient;
};

class CooccurrenceCells : public AnalysisTablesTest::CooccurrenceFixture,
                          public ::testing::WithParamInterface<CellCase>
{
};

TEST_P(CooccurrenceCells, CountPairsQuotationsAndCoefficient)
{
    const CellCase &c = GetParam();
    QList<VKTLayer *> layers { document(), document() };
    for (const PlacedQuotation &placed : c.quotations)
        codeWith(quote(layers.at(placed.document), placed.location, placed.length),
                 QString::fromUtf8(placed.codes));
    tag(u"A"_s);
    tag(u"B"_s);
    save();

    const auto result = table(u"A"_s, u"B"_s);
    ASSERT_TRUE(result);
    const VKTTagCooccurrenceTableResultPointer cell = result->resultForColumn(0, 0, 0);
    EXPECT_EQ(Measures::numberOfPairs(cell.get()), c.pairs);
    EXPECT_EQ(Measures::numberOfColumnQuotations(cell.get()), c.columnQuotations);
    EXPECT_EQ(Measures::numberOfRowQuotations(cell.get()), c.rowQuotations);
    EXPECT_DOUBLE_EQ(Measures::coefficientOfResult(cell.get()), c.coefficient);
}

const CellCase cellCases[] = {
    { "OneQuotationWithBothCodes", { { 0, 0, 10, "AB" } }, 1, 1, 1, 1.0 },
    { "TwoOverlappingWithBothCodes", { { 0, 0, 10, "AB" }, { 0, 5, 10, "AB" } }, 4, 2, 2, 4.0 },
    { "ThreeMutuallyOverlappingWithBothCodes",
      { { 0, 0, 10, "AB" }, { 0, 2, 10, "AB" }, { 0, 4, 10, "AB" } },
      9,
      3,
      3,
      9.0 },
    { "ColumnQuotationEnclosingTwo",
      { { 0, 0, 20, "A" }, { 0, 2, 3, "B" }, { 0, 8, 4, "B" } },
      2,
      1,
      2,
      2.0 },
    { "IdenticalRanges", { { 0, 0, 10, "A" }, { 0, 0, 10, "B" } }, 1, 1, 1, 1.0 },
    { "NestedRanges", { { 0, 0, 10, "A" }, { 0, 2, 2, "B" } }, 1, 1, 1, 1.0 },
    { "TouchingRanges", { { 0, 0, 5, "A" }, { 0, 5, 5, "B" } }, 0, 1, 1, 0.0 },
    { "OtherDocument", { { 0, 0, 10, "A" }, { 1, 0, 10, "B" } }, 0, 1, 1, 0.0 },
    { "ApartInOneDocument", { { 0, 0, 10, "A" }, { 0, 20, 10, "B" } }, 0, 1, 1, 0.0 },
};

INSTANTIATE_TEST_SUITE_P(Cases, CooccurrenceCells, ::testing::ValuesIn(cellCases),
                         [](const auto &info) { return std::string(info.param.name); });

class CooccurrenceTable : public AnalysisTablesTest::CooccurrenceFixture
{
protected:
    // A and B overlapping, C apart in the same document.
    void makeThreeCodes()
    {
        VKTLayer *layer = document();
        codeWith(quote(layer, 0, 10), u"A"_s);
        codeWith(quote(layer, 5, 10), u"B"_s);
        codeWith(quote(layer, 40, 10), u"C"_s);
        save();
    }

    static QList<std::pair<qint64, qint64>> keyPairs(const VKTTagCooccurrenceTableResult &result)
    {
        QList<std::pair<qint64, qint64>> list;
        for (const VKTTagCooccurrence &pair : result.cooccurrences())
            list.append({ pair.columnQuotationID().key(), pair.rowQuotationID().key() });
        std::sort(list.begin(), list.end());
        return list;
    }
};

TEST_F(CooccurrenceTable, CodeOnBothAxesHasNoSelfCellAndMirrorsItsPairs)
{
    makeThreeCodes();
    const auto result = table(u"AB"_s, u"AB"_s);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->resultForColumn(0, 0, 0));
    EXPECT_FALSE(result->resultForColumn(1, 1, 0));
    const auto ab = result->resultForColumn(0, 1, 0); // first A, second B
    const auto ba = result->resultForColumn(1, 0, 0); // first B, second A
    ASSERT_TRUE(ab && ba);
    EXPECT_EQ(ab->firstTagID(), tag(u"A"_s)->objectID());
    EXPECT_EQ(ba->firstTagID(), tag(u"B"_s)->objectID());
    EXPECT_EQ(ab->columnQuotationIDs(), ba->rowQuotationIDs());
    EXPECT_EQ(ab->rowQuotationIDs(), ba->columnQuotationIDs());
    QList<std::pair<qint64, qint64>> exchanged;
    for (const auto &[column, row] : keyPairs(*ab))
        exchanged.append({ row, column });
    std::sort(exchanged.begin(), exchanged.end());
    EXPECT_EQ(keyPairs(*ba), exchanged);
    EXPECT_EQ(ab->numberOfCooccurrences(), 1);
}

// A cell handed out lives on after its table (a view may hold the chosen cell longer), and a
// cell made on its own keeps what it was given.
TEST_F(CooccurrenceTable, ResultsOutliveTheirTable)
{
    makeThreeCodes();
    auto result = table(u"AB"_s, u"AB"_s);
    ASSERT_TRUE(result);
    const VKTTagCooccurrenceTableResultPointer ab = result->resultForColumn(0, 1, 0);
    const VKTTagCooccurrenceTableResultPointer ba = result->resultForColumn(1, 0, 0);
    ASSERT_TRUE(ab && ba);
    const QList<std::pair<qint64, qint64>> pairs = keyPairs(*ba);
    result.reset();
    EXPECT_EQ(ab->firstTagID(), tag(u"A"_s)->objectID());
    EXPECT_EQ(ab->secondTagID(), tag(u"B"_s)->objectID());
    EXPECT_EQ(ab->columnQuotationIDs().size(), 1);
    EXPECT_EQ(keyPairs(*ba), pairs);
    EXPECT_EQ(pairs.size(), 1);

    const QList<VKTTagCooccurrence> given = ab->cooccurrences();
    const VKTTagCooccurrenceTableResult own(ab->firstTagID(), ab->secondTagID(),
                                            ab->columnQuotationIDs(), ab->rowQuotationIDs(), given);
    EXPECT_EQ(own.firstTagID(), ab->firstTagID());
    EXPECT_EQ(own.secondTagID(), ab->secondTagID());
    EXPECT_EQ(own.columnQuotationIDs(), ab->columnQuotationIDs());
    EXPECT_EQ(own.rowQuotationIDs(), ab->rowQuotationIDs());
    EXPECT_EQ(own.cooccurrences(), given);
    EXPECT_EQ(own.numberOfCooccurrences(), 1);
}

TEST_F(CooccurrenceTable, TranspositionSwapsCountsAndAnswersTheSameResults)
{
    makeThreeCodes();
    const auto result = table(u"ABC"_s, u"BC"_s);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->numberOfColumnsWithOrientation(0), 3);
    EXPECT_EQ(result->numberOfRowsWithOrientation(0), 2);
    EXPECT_EQ(result->numberOfColumnsWithOrientation(1), 2);
    EXPECT_EQ(result->numberOfRowsWithOrientation(1), 3);
    for (qint64 i = 0; i < 3; ++i)
        for (qint64 j = 0; j < 2; ++j)
            EXPECT_EQ(result->resultForColumn(j, i, 1), result->resultForColumn(i, j, 0))
                << i << "," << j;
    EXPECT_EQ(result->rowTagsWithOrientation(1, project()), tags(u"ABC"_s));
    EXPECT_EQ(result->columnTagsWithOrientation(1, project()), tags(u"BC"_s));
}

TEST_F(CooccurrenceTable, IndexesOutsideTheListsAnswerNone)
{
    makeThreeCodes();
    const auto result = table(u"AB"_s, u"C"_s);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->tagIDForColumn(-1, 0).isNull());
    EXPECT_TRUE(result->tagIDForColumn(2, 0).isNull());
    EXPECT_TRUE(result->tagIDForRow(1, 0).isNull());
    EXPECT_FALSE(result->tagForColumn(-1, 0, project()));
    EXPECT_FALSE(result->resultForColumn(-1, 0, 0));
    EXPECT_FALSE(result->resultForColumn(2, 0, 0));
    EXPECT_FALSE(result->resultForColumn(0, 1, 0));
    EXPECT_FALSE(result->resultForColumn(std::numeric_limits<qint64>::max(), 0, 0));
    EXPECT_EQ(result->tagForColumn(1, 0, project()), tag(u"B"_s));
}

TEST_F(CooccurrenceTable, FilterTermsRestrictQuotationsAndCodesOnly)
{
    VKTLayer *layer = document();
    VKTQuotation *first = quote(layer, 0, 10);
    VKTQuotation *second = quote(layer, 5, 10);
    VKTQuotation *uncoded = quote(layer, 100, 10);
    codeWith(first, u"AB"_s);
    codeWith(second, u"AB"_s);
    save();
    namespace Types = VKTEphemeralResultTypes;
    const auto identity = [](VKTEntity *entity, VKTEntityType type) {
        auto term = VKTEphemeralQueryTerm::make();
        term->setResultType(Types::entitiesOf(type));
        term->setOperation(VKTComputationQueryOperationIdentity);
        term->setEntity(entity);
        return term;
    };

    // One quotation allowed: both codes keep only it, one self pair.
    auto result = table(u"A"_s, u"B"_s, { identity(first, VKTEntityTypeQuotation) });
    ASSERT_TRUE(result);
    EXPECT_EQ(Measures::numberOfPairs(result->resultForColumn(0, 0, 0).get()), 1);

    // A quotation filter without coded results: rows and columns stay, no cell has a result.
    result = table(u"AB"_s, u"AB"_s, { identity(uncoded, VKTEntityTypeQuotation) });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->numberOfColumnsWithOrientation(0), 2);
    EXPECT_TRUE(result->resultsForSecondTagID().isEmpty());
    for (qint64 column = 0; column < 2; ++column)
        for (qint64 row = 0; row < 2; ++row)
            EXPECT_FALSE(result->resultForColumn(column, row, 0)) << column << "," << row;

    // A code filter that leaves no first code: an empty table.
    result = table(u"A"_s, u"AB"_s, { identity(tag(u"B"_s), VKTEntityTypeTag) });
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isEmpty());
    EXPECT_EQ(result->secondTagIDs(), QList<Platform::ObjectID> { tag(u"B"_s)->objectID() });

    // A document filter restricts nothing.
    result = table(u"A"_s, u"B"_s, { identity(layer->document(), VKTEntityTypeDocument) });
    ASSERT_TRUE(result);
    EXPECT_EQ(Measures::numberOfPairs(result->resultForColumn(0, 0, 0).get()), 4);
}

TEST_F(CooccurrenceTable, DeletedCodeYieldsNoTableAndIsLeftOutOfLookups)
{
    makeThreeCodes();
    const auto result = table(u"AB"_s, u"C"_s);
    ASSERT_TRUE(result);
    VKTTag *deleted = tag(u"B"_s);
    project()->deleteObject(deleted);
    save();

    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    EXPECT_EQ(result->firstTagsInContext(project()), tags(u"A"_s));
    EXPECT_FALSE(result->tagForColumn(1, 0, project()));
    const auto lines = sink.lines();
    const bool logged = std::any_of(lines.begin(), lines.end(), [](const auto &line) {
        return line.message.startsWith(u"Cannot fetch object with ID "_s);
    });
    EXPECT_TRUE(logged);

    EXPECT_FALSE(VKTTagCooccurrenceTable::makeWithFirstTags({ tag(u"A"_s), deleted }, tags(u"C"_s),
                                                            {}, project()));
}

TEST_F(CooccurrenceTable, CancelledRunYieldsNoTable)
{
    makeThreeCodes();
    VKTProgressMonitor monitor;
    monitor.cancel();
    std::shared_ptr<VKTTagCooccurrenceTable> result;
    monitor.performBlock([&] { result = table(u"AB"_s, u"BC"_s); });
    EXPECT_FALSE(result);

    VKTProgressMonitor running;
    running.performBlock([&] { result = table(u"AB"_s, u"BC"_s); });
    EXPECT_TRUE(result);
}

// The stored rows lag behind the context: a quotation coded and placed but not saved yet still
// co-occurs with the saved one, before and after the save.
TEST_F(CooccurrenceTable, UnsavedQuotationCountsAsTheContextSeesIt)
{
    VKTLayer *layer = document();
    codeWith(quote(layer, 0, 10), u"AB"_s);
    save();
    codeWith(quote(layer, 5, 10), u"AB"_s);

    auto result = table(u"A"_s, u"B"_s);
    ASSERT_TRUE(result);
    EXPECT_EQ(Measures::numberOfPairs(result->resultForColumn(0, 0, 0).get()), 4);
    save();
    result = table(u"A"_s, u"B"_s);
    ASSERT_TRUE(result);
    EXPECT_EQ(Measures::numberOfPairs(result->resultForColumn(0, 0, 0).get()), 4);

    // A second unsaved change in the same context after a table was computed over the first:
    // three mutually overlapping quotations, each with both codes.
    codeWith(quote(layer, 0, 10), u"AB"_s);
    project()->processPendingChanges();
    result = table(u"A"_s, u"B"_s);
    ASSERT_TRUE(result);
    codeWith(quote(layer, 8, 4), u"AB"_s);
    project()->processPendingChanges();
    result = table(u"A"_s, u"B"_s);
    ASSERT_TRUE(result);
    const VKTTagCooccurrenceTableResult *cell = result->resultForColumn(0, 0, 0).get();
    EXPECT_EQ(Measures::numberOfColumnQuotations(cell), 4);
    EXPECT_EQ(Measures::numberOfPairs(cell), 16);
}

TEST(CooccurrenceTableOptions, KeepCountsOrCoefficientsShownAndCopyEqual)
{
    VKTTagCooccurrenceTableOptions options;
    EXPECT_TRUE(options.showsExtendedHeaders());
    EXPECT_TRUE(options.showsCounts());
    EXPECT_FALSE(options.showsCoefficients());
    EXPECT_EQ(options.orientation(), 0u);

    options.setShowsCounts(false);
    EXPECT_TRUE(options.showsCoefficients());
    options.setShowsCoefficients(true);
    options.setShowsCounts(false);
    options.setShowsCoefficients(false);
    EXPECT_TRUE(options.showsCounts());
    EXPECT_FALSE(options.showsCoefficients());

    options.setOrientation(1);
    options.setShowsExtendedHeaders(false);
    const auto copy = options.copy();
    EXPECT_TRUE(copy->isEqual(&options));
    EXPECT_EQ(copy->hash(), options.hash());
    copy->setOrientation(2);
    EXPECT_FALSE(copy->isEqual(&options));
    EXPECT_EQ(options.valueForKey(u"orientation"_s).toULongLong(), 1u);
}

// The pair loop as written: per second code, per first code, each quotation of the second code
// looked up in the relation map and intersected with the first code's quotations; cells met the
// other way round earlier read the earlier cell exchanged.
class CooccurrenceTableProperty : public AnalysisTablesTest::CooccurrenceFixture,
                                  public ::testing::WithParamInterface<int>
{
};

TEST_P(CooccurrenceTableProperty, MatchesTheLiteralPairLoop)
{
    QRandomGenerator generator { quint32(GetParam()) };
    const QString names = u"ABCDEF"_s.left(2 + generator.bounded(5));
    QList<VKTLayer *> layers { document(), document() };
    const int count = 6 + generator.bounded(20);
    for (int i = 0; i < count; ++i) {
        const qint64 location = generator.bounded(60);
        const qint64 length = 1 + generator.bounded(20);
        QString codes;
        for (const QChar name : names)
            if (generator.bounded(3) == 0)
                codes.append(name);
        codeWith(quote(layers.at(generator.bounded(2)), location, length), codes);
    }
    for (const QChar name : names)
        tag(name);
    save();
    QString first, second;
    for (const QChar name : names) {
        if (generator.bounded(3) != 0)
            first.append(name);
        if (generator.bounded(3) != 0)
            second.append(name);
    }
    // Now and then a code twice in one list, or in both: a second code again after the others,
    // so that a cell met the other way round may itself be one read from a cell before.
    const int repeated = generator.bounded(4);
    if ((repeated == 1 || repeated == 3) && !first.isEmpty())
        first.append(first.at(0));
    if ((repeated == 2 || repeated == 3) && !second.isEmpty())
        second.append(second.at(0));

    const auto result = table(first, second);
    ASSERT_TRUE(result);
    const auto map = VKTQuotationQuotationRelationMap::quotationQuotationRelationMap(project());
    const auto quotationsOf = [](VKTTag *tag) {
        return VKTTagQueries::linkedWithQuotationsComputationQueryTerm(tag)
            ->validResultIDs()
            .toSet();
    };
    using Pairs = QList<std::pair<qint64, qint64>>;
    const auto sortedPairs = [](const VKTTagCooccurrenceTableResult &cell) {
        Pairs pairs;
        for (const VKTTagCooccurrence &pair : cell.cooccurrences())
            pairs.append({ pair.columnQuotationID().key(), pair.rowQuotationID().key() });
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    };
    QHash<Platform::ObjectID, QHash<Platform::ObjectID, Pairs>> expected;
    for (VKTTag *s : tags(second)) {
        const QSet<Platform::ObjectID> qs = quotationsOf(s);
        if (qs.isEmpty())
            continue;
        auto &inner = expected[s->objectID()];
        for (VKTTag *f : tags(first)) {
            const QSet<Platform::ObjectID> qf = quotationsOf(f);
            if (f == s || qf.isEmpty())
                continue;
            Pairs pairs;
            for (const Platform::ObjectID &q : qs) {
                QSet<Platform::ObjectID> related
                    = map->cooccurringQuotationIDsByQuotationID(q).value_or(
                        QSet<Platform::ObjectID>());
                for (const Platform::ObjectID &p : related.intersect(qf))
                    pairs.append({ p.key(), q.key() });
            }
            std::sort(pairs.begin(), pairs.end());
            inner.insert(f->objectID(), pairs);
        }
    }

    ASSERT_EQ(result->resultsForSecondTagID().size(), expected.size());
    for (auto row = expected.cbegin(); row != expected.cend(); ++row) {
        const auto found = result->resultsForSecondTagID().constFind(row.key());
        ASSERT_NE(found, result->resultsForSecondTagID().cend());
        ASSERT_EQ(found->size(), row->size());
        for (auto cell = row->cbegin(); cell != row->cend(); ++cell) {
            const VKTTagCooccurrenceTableResultPointer actual = found->value(cell.key());
            ASSERT_TRUE(actual);
            EXPECT_EQ(sortedPairs(*actual), *cell);
            EXPECT_EQ(actual->numberOfCooccurrences(), cell->size());
        }
    }

    // Every cell by its indexes, in both orientations: the dictionary's cell of its two codes,
    // with their quotation sets, and none where the dictionary has none.
    const QList<VKTTag *> firstTags = tags(first);
    const QList<VKTTag *> secondTags = tags(second);
    for (qsizetype f = 0; f < firstTags.size(); ++f) {
        for (qsizetype s = 0; s < secondTags.size(); ++s) {
            const VKTTagCooccurrenceTableResultPointer cell = result->resultForColumn(f, s, 0);
            EXPECT_EQ(result->resultForColumn(s, f, 1), cell) << f << "," << s;
            const auto row = expected.constFind(secondTags.at(s)->objectID());
            const auto pairs = row != expected.cend()
                ? row->constFind(firstTags.at(f)->objectID())
                : QHash<Platform::ObjectID, Pairs>::const_iterator();
            if (row == expected.cend() || pairs == row->cend()) {
                EXPECT_FALSE(cell) << f << "," << s;
                continue;
            }
            ASSERT_TRUE(cell) << f << "," << s;
            EXPECT_EQ(cell->firstTagID(), firstTags.at(f)->objectID());
            EXPECT_EQ(cell->secondTagID(), secondTags.at(s)->objectID());
            EXPECT_EQ(cell->columnQuotationIDs().toSet(), quotationsOf(firstTags.at(f)));
            EXPECT_EQ(cell->rowQuotationIDs().toSet(), quotationsOf(secondTags.at(s)));
            EXPECT_EQ(sortedPairs(*cell), *pairs);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, CooccurrenceTableProperty, ::testing::Range(1, 21));

} // namespace
