// The position operations (30 to 35) over many quotations of one document, against the
// locators' own relations asked pair by pair: ties of starts and ends, empty stretches (also at
// one place), overlapping and nested stretches, touching ones, a quotation in both operands and
// in one only, and distances from 0 up. Both text kinds (code units, natural positions).

#include "TestSupport/TavrelTest.h"

#include "../ModelKit/ModelStores.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Positions/VKTCodeUnitTextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTComputationQueryOperation.h"
#include "Query/VKTComputationQueryTerm.h"

#include <QList>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>

namespace {

// Stretches as {location, length}.
const std::pair<quint64, quint64> sweepStretches[] = {
    { 0, 5 },  { 0, 5 },  { 0, 10 }, { 2, 0 },  { 2, 0 },  { 5, 0 },  { 5, 5 },
    { 3, 4 },  { 4, 2 },  { 10, 3 }, { 13, 0 }, { 13, 4 }, { 20, 1 }, { 1, 30 },
    { 25, 5 }, { 30, 0 }, { 9, 1 },  { 10, 0 }, { 17, 3 },
};

// One parameter set, run through both tests below. Its operation and distance go to the query term
// and to expected() alike, so the two sides answer the same question.
struct SweepCase
{
    // Becomes the suffix of the test's name through the generator at the end, so it must be unique
    // and hold only characters googletest accepts in names.
    const char *name;
    quint64 operation;
    // The largest distance that still counts, read only for Follows and Precedes; the other
    // operations carry 0. It is compared as an unsigned number, so it must not be negative.
    qint64 distance;
    bool naturalPositions; // VKTTextLocator instead of VKTCodeUnitTextLocator
};

class PositionSweep : public ::testing::TestWithParam<SweepCase>
{
protected:
    // Runs anew for each test, as googletest makes a fresh fixture every time. The quotations are
    // added in the order of sweepStretches, so a quotation's index is also its place in that
    // table; the operand { 13 } below relies on this.
    PositionSweep()
    {
        auto *document = VKTDocument::insertInManagedObjectContext(context());
        document->setNumberValue(1);
        auto *layer = VKTLayer::insertInManagedObjectContext(context());
        layer->setDocument(document);
        for (const auto &[location, length] : sweepStretches)
            addQuotation(layer, location, length);
        // EXPECT and not ASSERT, because googletest's fatal assertions return from the function,
        // which a constructor does not allow.
        EXPECT_TRUE(context()->save());
    }

    // Appends one quotation, whose index then stands for it in operands and results. The layer
    // must already have its document, since expected() relates only quotations whose layers share
    // one.
    void addQuotation(VKTLayer *layer, quint64 location, quint64 length)
    {
        auto *quotation = VKTQuotation::insertInManagedObjectContext(context());
        quotation->setLayer(layer);
        if (GetParam().naturalPositions) {
            // The text offsets are given as start and end, the natural range as location and
            // length: the stretch { 3, 4 } becomes offsets 3 and 7, but a range of 3 and 4.
            const auto locator = VKTTextLocator::locatorWithHTMLRange(
                VKTHTMLRangeMakeWithTextOffsetsInElement(1, quint32(location),
                                                         quint32(location + length)),
                VKTNaturalRangeMake(location, length));
            quotation->setLocatorObject(locator.get());
        } else {
            const VKTCodeUnitTextLocator locator(
                Platform::Range { qint64(location), qint64(length) });
            quotation->setLocatorObject(&locator);
        }
        quotations.append(quotation);
    }

    // Follows and Precedes take their distance as the single argument; the others are made without
    // arguments.
    VKTQueryArguments argumentsOf(const SweepCase &c) const
    {
        return c.operation == VKTComputationQueryOperationQuotationFollows
                || c.operation == VKTComputationQueryOperationQuotationPrecedes
            ? VKTQueryArguments { VKTQueryArgument::number(c.distance) }
            : VKTQueryArguments {};
    }

    VKTManagedObjectContext *context() const { return stores.project(); }

    // The union of the identities of \a members (indexes into quotations).
    VKTComputationQueryTermPointer operand(const QList<int> &members)
    {
        const VKTResultType type = VKTResultTypeWithEntityType(VKTEntityTypeQuotation);
        VKTComputationQueryTerms identities;
        for (int index : members) {
            const auto identity = VKTComputationQueries::queryTermWithResultType(
                context(), type, VKTComputationQueryOperationIdentity,
                { VKTQueryArgument::objectID(quotations.at(index)->objectID()) });
            // No pass runs here, so the inputs' results are put into the map by hand. An
            // identity's result is known beforehand: the quotation itself.
            preliminary.insert(identity, VKTResultIDs::single(quotations.at(index)->objectID()));
            identities.append(identity);
        }
        // A single member, such as the operand { 13 }, is passed as its bare identity, so the
        // position operation also meets an operand that is no union.
        if (identities.size() == 1)
            return identities.first();
        const auto term = VKTComputationQueries::queryTermWithResultType(
            context(), type, VKTComputationQueryOperationSetUnion, {}, identities);
        // Computed from the identities' entries, so it has to come after the loop. The union's own
        // entry is what the position term is then calculated from.
        preliminary.insert(term, term->calculateResultIDsInContext(context(), {}, preliminary));
        return term;
    }

    // What the operation selects, asked of the locators pair by pair within each document.
    QList<int> expected(quint64 operation, qint64 distance, const QList<int> &a,
                        const QList<int> &b) const
    {
        // Filled in the order of a, which callers list in ascending order; indexesOf() ascends
        // too, so the two lists can be compared directly.
        QList<int> out;
        // A quotation in both operands may select itself only through the two enclosing
        // operations. This concerns the same quotation, not the same stretch: indexes 0 and 1 both
        // cover { 0, 5 } and are still compared with each other.
        const bool mayBeItself = operation == VKTComputationQueryOperationQuotationEncloses
            || operation == VKTComputationQueryOperationQuotationIsEnclosedBy;
        for (int i : a) {
            const VKTLocatorPtr aLocator = quotations.at(i)->locatorObject();
            // One fitting partner in b is enough to select i, and further ones add nothing.
            const bool holds = std::any_of(b.cbegin(), b.cend(), [&](int j) {
                if (i == j && !mayBeItself)
                    return false;
                // Quotations of different documents never relate.
                if (quotations.at(i)->layer()->document() != quotations.at(j)->layer()->document())
                    return false;
                const VKTLocatorPtr bLocator = quotations.at(j)->locatorObject();
                // The answer lists members of a, yet each relation is asked of b's locator with
                // a's as the argument, so the wording turns round: a encloses b where b is
                // enclosed by a.
                switch (operation) {
                case VKTComputationQueryOperationQuotationEncloses:
                    // Equivalence is asked separately so that equal stretches count as enclosing
                    // each other.
                    return bLocator->isEnclosedByLocator(aLocator.get())
                        || bLocator->isEquivalentToLocator(aLocator.get());
                case VKTComputationQueryOperationQuotationIsEnclosedBy:
                    return bLocator->enclosesLocator(aLocator.get())
                        || bLocator->isEquivalentToLocator(aLocator.get());
                case VKTComputationQueryOperationQuotationOverlapAtStart:
                    return bLocator->overlapsAtLocatorStart(aLocator.get());
                case VKTComputationQueryOperationQuotationOverlapAtEnd:
                    return bLocator->overlapsAtLocatorEnd(aLocator.get());
                case VKTComputationQueryOperationQuotationFollows: {
                    const VKTComparisonResult r = bLocator->distanceToLocator(aLocator.get());
                    // Order -1 puts b before a, so a follows. The limit is inclusive: with 3, a
                    // distance of 3 is selected and 4 is not.
                    return r.order == -1 && r.distance <= quint64(distance);
                }
                // Stands for Precedes, the mirror of the case above. An operation added to the
                // suite needs a case of its own, or it would be judged as Precedes.
                default: {
                    const VKTComparisonResult r = bLocator->distanceToLocator(aLocator.get());
                    return r.order == 1 && r.distance <= quint64(distance);
                }
                }
            });
            if (holds)
                out.append(i);
        }
        return out;
    }

    QList<int> indexesOf(const VKTResultIDs &ids) const
    {
        QList<int> out;
        for (int i = 0; i < quotations.size(); ++i)
            if (ids.contains(quotations.at(i)->objectID()))
                out.append(i);
        return out;
    }

    // Declared first and therefore destroyed last, after the map and the list of pointers to
    // objects in its context.
    ModelKitTest::ModelStores stores;
    QList<VKTQuotation *> quotations;
    // Grows over all operands of a test. Inserting a term again replaces its entry, so repeated
    // members do no harm.
    VKTQueryTermMap preliminary;
};

TEST_P(PositionSweep, SelectsWhatThePairwiseRelationsSelect)
{
    const SweepCase &c = GetParam();
    QList<int> all;
    QList<int> even;
    QList<int> odd;
    for (int i = 0; i < quotations.size(); ++i) {
        all.append(i);
        (i % 2 ? odd : even).append(i);
    }
    // In turn: every quotation in both operands, none in both, some in both, and a single partner,
    // { 1, 30 }, which spans most of the others.
    const std::pair<QList<int>, QList<int>> operands[]
        = { { all, all }, { even, odd }, { odd, all }, { all, { 13 } } };
    for (const auto &[a, b] : operands) {
        const VKTQueryArguments arguments = argumentsOf(c);
        const auto term = VKTComputationQueries::queryTermWithResultType(
            context(), VKTResultTypeWithEntityType(VKTEntityTypeQuotation), c.operation, arguments,
            { operand(a), operand(b) });
        const VKTResultIDs result = term->calculateResultIDsInContext(context(), {}, preliminary);
        // An empty selection is a valid answer, a null result is not.
        ASSERT_FALSE(result.isNull());
        EXPECT_EQ(indexesOf(result), expected(c.operation, c.distance, a, b))
            << "a=" << a.size() << " b=" << b.size();
    }
}

// Random short stretches in a second document with two layers (many ties, touching and empty
// stretches) and random operands drawn from both documents.
TEST_P(PositionSweep, SelectsWhatThePairwiseRelationsSelectOnRandomStretches)
{
    const SweepCase &c = GetParam();
    // Indexes from here on, 19 and up, belong to the second document.
    const qsizetype fixed = quotations.size();
    auto *document = VKTDocument::insertInManagedObjectContext(context());
    document->setNumberValue(2);
    VKTLayer *layers[2];
    // Both layers share the document, so quotations are also related across layers.
    for (VKTLayer *&layer : layers) {
        layer = VKTLayer::insertInManagedObjectContext(context());
        layer->setDocument(document);
    }
    // The fixed seed repeats the same draws on each run, so a failing round can be reproduced by
    // its number.
    std::mt19937 random(7);
    for (int i = 0; i < 24; ++i)
        addQuotation(layers[random() % 2], random() % 12, random() % 5 == 0 ? 0 : random() % 6);
    ASSERT_TRUE(context()->save());

    for (int round = 0; round < 60; ++round) {
        QList<int> a;
        QList<int> b;
        for (int i = 0; i < quotations.size(); ++i) {
            // Mostly the random document; now and then a quotation of the first one.
            const bool ofRandomDocument = i >= fixed;
            // The two operands are drawn independently, so a quotation can land in both, one or
            // neither. On average a gets about 14 members (24 / 2 + 19 / 8) and b about 10.
            if (random() % (ofRandomDocument ? 2 : 8) == 0)
                a.append(i);
            if (random() % (ofRandomDocument ? 3 : 8) == 0)
                b.append(i);
        }
        // Operands must not be empty: operand() would build a union without sub-terms.
        if (a.isEmpty() || b.isEmpty())
            continue;
        const auto term = VKTComputationQueries::queryTermWithResultType(
            context(), VKTResultTypeWithEntityType(VKTEntityTypeQuotation), c.operation,
            argumentsOf(c), { operand(a), operand(b) });
        const VKTResultIDs result = term->calculateResultIDsInContext(context(), {}, preliminary);
        ASSERT_FALSE(result.isNull());
        // Stops at the first differing round, whereas the test above goes on through its four
        // operand pairs.
        ASSERT_EQ(indexesOf(result), expected(c.operation, c.distance, a, b))
            << "round " << round << " a=" << a.size() << " b=" << b.size();
    }
}

// Distance 0 tests the lower limit, 3 a limit amid the data, and 1000 exceeds every gap, as no
// stretch reaches past 31. Natural positions repeat four of the operations.
INSTANTIATE_TEST_SUITE_P(
    Operations, PositionSweep,
    ::testing::Values(
        SweepCase { "Encloses", VKTComputationQueryOperationQuotationEncloses, 0, false },
        SweepCase { "IsEnclosedBy", VKTComputationQueryOperationQuotationIsEnclosedBy, 0, false },
        SweepCase { "OverlapAtStart", VKTComputationQueryOperationQuotationOverlapAtStart, 0,
                    false },
        SweepCase { "OverlapAtEnd", VKTComputationQueryOperationQuotationOverlapAtEnd, 0, false },
        SweepCase { "FollowsAtZero", VKTComputationQueryOperationQuotationFollows, 0, false },
        SweepCase { "FollowsWithin3", VKTComputationQueryOperationQuotationFollows, 3, false },
        SweepCase { "FollowsAnywhere", VKTComputationQueryOperationQuotationFollows, 1000, false },
        SweepCase { "PrecedesAtZero", VKTComputationQueryOperationQuotationPrecedes, 0, false },
        SweepCase { "PrecedesWithin3", VKTComputationQueryOperationQuotationPrecedes, 3, false },
        SweepCase { "PrecedesAnywhere", VKTComputationQueryOperationQuotationPrecedes, 1000,
                    false },
        SweepCase { "EnclosesNatural", VKTComputationQueryOperationQuotationEncloses, 0, true },
        SweepCase { "OverlapAtEndNatural", VKTComputationQueryOperationQuotationOverlapAtEnd, 0,
                    true },
        SweepCase { "FollowsNatural", VKTComputationQueryOperationQuotationFollows, 2, true },
        SweepCase { "PrecedesNatural", VKTComputationQueryOperationQuotationPrecedes, 2, true }),
    [](const ::testing::TestParamInfo<SweepCase> &info) { return std::string(info.param.name); });

} // namespace
