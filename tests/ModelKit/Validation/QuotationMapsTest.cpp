// The quotation maps of a context: quotations of a layer by locator, and the co-occurrence of
// quotations within a document (the edge sweep), both read from the stored state and checked
// against the live objects; quotations without a readable locator, layer or document and
// locators of different kinds in one document; the map a child context asks for over its parent's
// pending changes.

#include "TestSupport/TavrelTest.h"

#include "../ModelStores.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/Validation/VKTQuotationLocatorMap.h"
#include "ModelKit/Validation/VKTQuotationQuotationRelationMap.h"
#include "Platform/Foundation/MediaTimeRange.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTCodeUnitTextLocator.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"

using namespace Qt::StringLiterals;

namespace {

// Builds the text locator used by most cases here. The second argument is a length, not an end:
// span(5, 10) covers 5 to 15, so two spans touch when one's location equals the other's location
// plus length.
std::unique_ptr<VKTLocator> span(qint64 location, qint64 length)
{
    return VKTCodeUnitTextLocator::locatorWithCodeUnitRange({ location, length });
}

class QuotationMaps : public ::testing::Test
{
protected:
    // Makes a new document for each call, so two layers from here lie in different documents and
    // their quotations are not expected to co-occur. A case that needs two layers in one document
    // inserts the second layer itself and gives it the first one's document.
    VKTLayer *newLayer(quint64 documentNumber)
    {
        auto *document = VKTDocument::insertInManagedObjectContext(context());
        document->setNumberValue(documentNumber);
        VKTLayer *layer = VKTLayer::insertInManagedObjectContext(context());
        layer->setDocument(document);
        return layer;
    }
    // Callers pass temporaries such as *span(0, 10), which die at the end of the calling
    // statement, so the address handed on here must not be relied on after that. Cases that need a
    // bad or missing layer or locator start from a complete quotation and overwrite the one
    // property.
    VKTQuotation *quote(VKTLayer *layer, const VKTLocator &locator)
    {
        VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(context());
        quotation->setLayer(layer);
        quotation->setLocatorObject(&locator);
        return quotation;
    }
    // Keeps two answers apart: an empty list means that the map knows the locator but no live
    // quotation still has it, while a list holding one null pointer means that the map has no
    // entry. A check for an empty list therefore fails when the entry itself is missing. The map
    // is asked for anew on each call, so a call after a save gets the map current then.
    QList<VKTQuotation *> atLocator(VKTLayer *layer, const VKTLocator &locator)
    {
        return VKTQuotationLocatorMap::quotationLocatorMapForLayer(layer)
            ->quotationsByLocator(&locator, context())
            .value_or(QList<VKTQuotation *> { nullptr });
    }
    // Tells whether the map has an entry at all, even when the entry's quotations have since moved
    // or been deleted and atLocator would give an empty list.
    bool mapped(VKTLayer *layer, const VKTLocator &locator)
    {
        return VKTQuotationLocatorMap::quotationLocatorMapForLayer(layer)
            ->quotationsByLocator(&locator, context())
            .has_value();
    }
    // No value means that the quotation is not in the map. A quotation that is in the map but
    // overlaps nothing gives a set holding just itself.
    std::optional<QSet<VKTQuotation *>> cooccurring(const VKTQuotation *quotation)
    {
        return VKTQuotationQuotationRelationMap::quotationQuotationRelationMap(context())
            ->cooccurringQuotationsByQuotation(quotation, context());
    }
    // Goes through the stores on each call, so after stores.emplace() it gives the new project
    // context. Objects taken from the earlier context must not be used past that point.
    VKTManagedObjectContext *context() const { return stores->project(); }

    // Renewed for each case of a table.
    std::optional<ModelKitTest::ModelStores> stores { std::in_place };
};

// The near misses are a span that differs in length alone (3 to 8 instead of 3 to 7) and an equal
// span in another layer. Both must stay out of the answer.
TEST_F(QuotationMaps, EqualLocatorsOfOneLayerAreFoundTogether)
{
    VKTLayer *layer = newLayer(1);
    VKTLayer *other = newLayer(2);
    VKTQuotation *first = quote(layer, *span(3, 4));
    VKTQuotation *second = quote(layer, *span(3, 4));
    quote(layer, *span(3, 5));
    quote(other, *span(3, 4));
    ASSERT_TRUE(context()->save());

    // Compared as sets, because the case does not fix the order of the quotations found.
    const QList<VKTQuotation *> found = atLocator(layer, *span(3, 4));
    EXPECT_EQ(QSet<VKTQuotation *>(found.cbegin(), found.cend()),
              (QSet<VKTQuotation *> { first, second }));
    // Neither locator was stored in the layer: the first is a text span no quotation has, the
    // second is of a kind the layer does not contain. Both must come back as no entry rather than
    // as an empty list.
    EXPECT_FALSE(mapped(layer, *span(9, 1)));
    EXPECT_FALSE(mapped(layer, VKTTimeLocator(Platform::MediaTimeRange::zero())));
}

TEST_F(QuotationMaps, TheLocatorMapIsConfirmedAgainstTheLiveQuotationsUntilTheSave)
{
    VKTLayer *layer = newLayer(1);
    VKTQuotation *moved = quote(layer, *span(0, 10));
    VKTQuotation *deleted = quote(layer, *span(20, 5));
    ASSERT_TRUE(context()->save());
    // Asking before the changes makes sure that a map of the saved state exists, so the checks
    // below cover a map that has become older than the objects.
    ASSERT_EQ(atLocator(layer, *span(0, 10)), QList<VKTQuotation *> { moved });

    // The old locators stay known to the map, but the live check drops the moved and the deleted
    // quotation, which leaves empty lists. The new spans at 1 and 40 have no entry until the save.
    moved->setLocatorObject(span(1, 10).get());
    context()->deleteObject(deleted);
    quote(layer, *span(40, 2));
    EXPECT_EQ(atLocator(layer, *span(0, 10)), QList<VKTQuotation *>());
    EXPECT_EQ(atLocator(layer, *span(20, 5)), QList<VKTQuotation *>());
    EXPECT_FALSE(mapped(layer, *span(1, 10)));
    EXPECT_FALSE(mapped(layer, *span(40, 2)));

    ASSERT_TRUE(context()->save());
    EXPECT_EQ(atLocator(layer, *span(1, 10)), QList<VKTQuotation *> { moved });
    // After the save the old span is gone from the map altogether, where before the save it still
    // gave an empty list.
    EXPECT_FALSE(mapped(layer, *span(0, 10)));
    EXPECT_EQ(atLocator(layer, *span(40, 2)).size(), 1);
}

TEST_F(QuotationMaps, RecordsThatAreNoLocatorAreLeftOut)
{
    VKTLayer *layer = newLayer(1);
    // quote() first stores a good locator, then the raw bytes replace it. The unreadable row thus
    // sits in the same layer as the good one and must neither be found nor keep the good one from
    // being found.
    quote(layer, *span(0, 10))->setLocator("loc\x01"_ba);
    VKTQuotation *good = quote(layer, *span(0, 10));
    ASSERT_TRUE(context()->save());
    EXPECT_EQ(atLocator(layer, *span(0, 10)), QList<VKTQuotation *> { good });
}

// The spans come in separate groups: a 0 to 10 with b 5 to 15, outer 20 to 30 around inner 22 to
// 25, and alone 40 to 50 touching the span 50 to 55. The quotation elsewhere has the same span as
// a but lies in another document.
TEST_F(QuotationMaps, QuotationsCooccurWhenTheyOverlapOrNestInOneDocument)
{
    VKTLayer *layer = newLayer(1);
    VKTLayer *secondLayer = VKTLayer::insertInManagedObjectContext(context());
    // Two layers share one document here, so a and b show that co-occurrence goes by document and
    // not by layer.
    secondLayer->setDocument(layer->document());
    VKTLayer *otherDocument = newLayer(2);
    VKTQuotation *a = quote(layer, *span(0, 10));
    VKTQuotation *b = quote(secondLayer, *span(5, 10));
    VKTQuotation *outer = quote(layer, *span(20, 10));
    VKTQuotation *inner = quote(layer, *span(22, 3));
    VKTQuotation *alone = quote(layer, *span(40, 10));
    VKTQuotation *touching = quote(layer, *span(50, 5));
    VKTQuotation *elsewhere = quote(otherDocument, *span(0, 10));
    ASSERT_TRUE(context()->save());

    using Set = QSet<VKTQuotation *>;
    EXPECT_EQ(cooccurring(a), (Set { a, b }));
    EXPECT_EQ(cooccurring(b), (Set { a, b }));
    EXPECT_EQ(cooccurring(outer), (Set { outer, inner }));
    EXPECT_EQ(cooccurring(inner), (Set { outer, inner }));
    EXPECT_EQ(cooccurring(elsewhere), (Set { elsewhere }));
    // Ending where the other starts: tested, and decided by the locators' own rule.
    const bool touch = alone->locatorObject()->cooccursLocator(touching->locatorObject().get());
    EXPECT_EQ(cooccurring(alone), (touch ? Set { alone, touching } : Set { alone }));
    EXPECT_EQ(cooccurring(touching), (touch ? Set { alone, touching } : Set { touching }));

    // The variant that works on object IDs must agree with the one on objects, including that the
    // quotation's own ID is in its set.
    const auto ids = VKTQuotationQuotationRelationMap::quotationQuotationRelationMap(context())
                         ->cooccurringQuotationIDsByQuotationID(elsewhere->objectID());
    ASSERT_TRUE(ids.has_value());
    EXPECT_EQ(*ids, QSet<Platform::ObjectID> { elsewhere->objectID() });
}

// Compares the map with a plain test of each pair. The formulas scatter 40 different starts over 0
// to 52 with lengths of 1 to 17: i = 1 gives 7 to 19 and i = 2 gives 14 to 20, which overlap.
// Starts are not in insertion order, so an answer that depended on that order would show.
TEST_F(QuotationMaps, TheSweepMatchesAllPairsOverManyOverlappingLocators)
{
    VKTLayer *layer = newLayer(1);
    QList<VKTQuotation *> quotations;
    for (qint64 i = 0; i < 40; ++i)
        quotations.append(quote(layer, *span((i * 7) % 53, 1 + (i * 11) % 17)));
    ASSERT_TRUE(context()->save());
    const auto map = VKTQuotationQuotationRelationMap::quotationQuotationRelationMap(context());
    EXPECT_EQ(map->quotationIDs().size(), std::size_t(quotations.size()));
    for (VKTQuotation *quotation : quotations) {
        // Seeded with the quotation itself, since the map counts each quotation as co-occurring
        // with itself whatever its locator answers about itself.
        QSet<VKTQuotation *> expected { quotation };
        for (VKTQuotation *other : quotations) {
            if (other->locatorObject()->cooccursLocator(quotation->locatorObject().get()))
                expected.insert(other);
        }
        EXPECT_EQ(cooccurring(quotation), expected);
        // The run of IDs: the quotation's own first, each of the set once.
        const std::span<const Platform::ObjectID> run = map->cooccurringIDs(quotation->objectID());
        // Must stop the test here, because front() on an empty span is undefined.
        ASSERT_FALSE(run.empty());
        EXPECT_EQ(run.front(), quotation->objectID());
        QSet<Platform::ObjectID> expectedIDs;
        for (VKTQuotation *other : std::as_const(expected))
            expectedIDs.insert(other->objectID());
        // The length is checked beside the contents because turning the run into a set would hide
        // an ID listed twice.
        EXPECT_EQ(run.size(), std::size_t(expectedIDs.size()));
        EXPECT_EQ(QSet<Platform::ObjectID>(run.begin(), run.end()), expectedIDs);
    }
    // An ID the map does not hold gives an empty run, not an error. A run that is not empty has
    // the quotation's own ID at its front, so emptiness alone tells that a quotation is missing.
    EXPECT_TRUE(map->cooccurringIDs(Platform::ObjectID()).empty());
}

// Thousands of stored rows over several documents are decoded in runs and swept document by
// document on several threads: every run and document counts, and a row left out stays out.
TEST_F(QuotationMaps, ALargeMapHoldsEveryDocumentsClustersAndNothingElse)
{
    // Per document, clusters of three mutually overlapping spans far apart from each other; some
    // quotations have a record that is no locator.
    struct Placed
    {
        VKTQuotation *quotation;
        // Counted on through all documents, not restarted for each, so that it identifies one
        // group of three across the whole project.
        int cluster;
        bool readable;
    };
    std::vector<Placed> placed;
    int cluster = 0;
    // Six documents with 300 clusters of three give 5400 quotations.
    for (quint64 document = 1; document <= 6; ++document) {
        VKTLayer *layer = newLayer(document);
        for (int c = 0; c < 300; ++c, ++cluster) {
            for (const auto &[location, length] :
                 { std::pair<qint64, qint64> { 0, 10 }, { 5, 10 }, { 8, 4 } }) {
                // Each cluster covers 0 to 10, 5 to 15 and 8 to 12 from its own base, so the three
                // share 8 to 10, and the next cluster starts 1000 further on. The positions start
                // again at 0 in each document, so a sweep that mixed documents would join clusters
                // and give runs that are too long.
                VKTQuotation *quotation = quote(layer, *span(c * 1000 + location, length));
                // The count is taken before the append, so the rows at 700, 1401, 2102 and so on
                // up to 4906 are spoiled, seven in total. As 701 is not a multiple of 3, the
                // spoiled row is not the same member of its cluster each time, and each of the six
                // documents has at least one.
                const bool readable = placed.size() % 701 != 700;
                if (!readable)
                    quotation->setLocator("xyz"_ba);
                placed.push_back({ quotation, cluster, readable });
            }
        }
    }
    ASSERT_TRUE(context()->save());
    const auto map = VKTQuotationQuotationRelationMap::quotationQuotationRelationMap(context());
    // Expected members by cluster, filled from readable rows alone. A cluster with a spoiled row
    // therefore expects runs of two instead of three.
    QHash<int, QSet<Platform::ObjectID>> readableOfCluster;
    qsizetype readable = 0;
    for (const Placed &one : placed) {
        if (one.readable) {
            readableOfCluster[one.cluster].insert(one.quotation->objectID());
            ++readable;
        }
    }
    // The total catches extra IDs in the map, which the loop below could not see because it looks
    // up just the quotations placed here.
    EXPECT_EQ(qsizetype(map->quotationIDs().size()), readable);
    for (const Placed &one : placed) {
        const std::span<const Platform::ObjectID> run
            = map->cooccurringIDs(one.quotation->objectID());
        if (!one.readable) {
            EXPECT_TRUE(run.empty());
            continue;
        }
        ASSERT_FALSE(run.empty());
        EXPECT_EQ(run.front(), one.quotation->objectID());
        EXPECT_EQ(run.size(), std::size_t(readableOfCluster.value(one.cluster).size()));
        EXPECT_EQ(QSet<Platform::ObjectID>(run.begin(), run.end()),
                  readableOfCluster.value(one.cluster));
    }
}

// Puts locators of several kinds and awkward shapes into one document and compares the map with
// what the locators themselves answer for each pair. The order in which the locators are appended
// matters, since the last checks pick quotations by index.
TEST_F(QuotationMaps, TheSweepMatchesAllPairsOnEdgeCases)
{
    // Takes a start and a duration, not an end. A negative duration is passed on as it is:
    // seconds(20, -15) runs from 20 back to 5.
    const auto seconds = [](qint64 start, qint64 duration) {
        return std::make_unique<VKTTimeLocator>(Platform::MediaTimeRange(
            Platform::MediaTime::make(start, 1), Platform::MediaTime::make(duration, 1)));
    };
    std::vector<std::unique_ptr<VKTLocator>> locators;
    // Equal, empty, touching and nested text ranges of three kinds.
    for (const auto &[location, length] : std::vector<std::pair<qint64, qint64>> { { 0, 5 },
                                                                                   { 5, 3 },
                                                                                   { 0, 5 },
                                                                                   { 5, 0 },
                                                                                   { 5, 0 },
                                                                                   { 3, 0 },
                                                                                   { 0, 8 },
                                                                                   { 8, 0 },
                                                                                   { 2, 1 } }) {
        // Each range adds three locators, so range r of kind k has index 3 * r + k, with k = 0 for
        // code units, 1 for text and 2 for the first dialect. The nine ranges fill indices 0 to
        // 26.
        locators.push_back(span(location, length));
        locators.push_back(std::make_unique<VKTTextLocator>(
            VKTNaturalRange { quint64(location), quint64(length) }));
        locators.push_back(std::make_unique<VKTQHTML1TextLocator>(
            VKTNaturalRange { quint64(location), quint64(length) }));
    }
    // Nested, touching and side-by-side rectangles, and a reversed PDF text range.
    for (const Platform::Rect &rect :
         { Platform::Rect(0, 0, 100, 100), Platform::Rect(10, 10, 20, 20),
           Platform::Rect(10, 10, 20, 20), Platform::Rect(50, 100, 10, 10),
           Platform::Rect(200, 10, 5, 5), Platform::Rect(10.5, 10.2, 0.3, 0.3),
           Platform::Rect(10, -30, 5, 50) }) {
        // The rectangles follow from index 27, with the PDF and the image locator of each
        // alternating, so the PDF one of rectangle r has index 27 + 2 * r. The rectangle at x =
        // 200 shares part of its y extent with others but none of its x extent, which tells true
        // overlap from overlap on one axis.
        locators.push_back(std::make_unique<VKTPDFRectLocator>(0, rect));
        locators.push_back(std::make_unique<VKTImageRectLocator>(0, rect));
    }
    locators.push_back(std::make_unique<VKTPDFTextLocator>(0, 0, 0, 10));
    locators.push_back(std::make_unique<VKTPDFTextLocator>(0, 5, 1, 0));
    locators.push_back(std::make_unique<VKTPDFTextLocator>(1, 5, 0, 2));
    locators.push_back(seconds(0, 10));
    locators.push_back(seconds(10, 5));
    locators.push_back(seconds(3, 0));
    locators.push_back(seconds(20, -15));

    VKTLayer *layer = newLayer(1);
    QList<VKTQuotation *> quotations;
    for (const auto &locator : locators)
        quotations.append(quote(layer, *locator));
    ASSERT_TRUE(context()->save());
    for (VKTQuotation *quotation : quotations) {
        const VKTLocatorPtr locator = quotation->locatorObject();
        // The expected sets are computed from this locator, so it has to be there. The message
        // shows the stored bytes to tell which of the many records failed.
        ASSERT_TRUE(locator) << quotation->locator().toHex().constData();
        QSet<VKTQuotation *> expected { quotation };
        for (VKTQuotation *other : quotations) {
            const VKTLocatorPtr otherLocator = other->locatorObject();
            bool together = false;
            // Locators are asked about each other only when each accepts the other's class. Pairs
            // of different kinds that fail this are expected apart, without calling
            // cooccursLocator on them.
            if (locator->isOfReceiverClass(otherLocator.get())
                && otherLocator->isOfReceiverClass(locator.get())) {
                try {
                    // A yes from either side is enough, so the expectation is symmetric even where
                    // empty or reversed ranges answer differently by direction. If a call throws,
                    // the assignment does not happen and the pair counts as not co-occurring.
                    together = locator->cooccursLocator(otherLocator.get())
                        || otherLocator->cooccursLocator(locator.get());
                } catch (const Platform::Exception &) { }
            }
            if (together)
                expected.insert(other);
        }
        EXPECT_EQ(cooccurring(quotation), expected) << quotation->locator().toHex().constData();
    }
    // Text ranges that only touch do not co-occur, nested PDF rectangles do, and a text locator
    // beside a first-dialect one at the same range does not.
    const qsizetype text = 1, firstDialect = 2, touching = 4, outerRect = 27, innerRect = 29;
    // The loop above shows that the map agrees with the locators, but not what they answer, so a
    // few results are fixed here. Index 1 is the text range 0 to 5, index 4 the text range 5 to 8,
    // index 2 the first-dialect range 0 to 5, and 27 and 29 are the first two PDF rectangles.
    EXPECT_FALSE(cooccurring(quotations[text])->contains(quotations[touching]));
    EXPECT_FALSE(cooccurring(quotations[text])->contains(quotations[firstDialect]));
    EXPECT_TRUE(cooccurring(quotations[outerRect])->contains(quotations[innerRect]));
    EXPECT_TRUE(cooccurring(quotations[innerRect])->contains(quotations[outerRect]));
}

// Both locators run from 0 to 10 in their own units, so comparing bare numbers would join them.
// Each must still be in the map with itself as its one member.
TEST_F(QuotationMaps, LocatorsOfAnotherKindInTheSameDocumentDoNotCooccur)
{
    VKTLayer *layer = newLayer(1);
    VKTQuotation *text = quote(layer, *span(0, 10));
    VKTQuotation *time
        = quote(layer,
                VKTTimeLocator(Platform::MediaTimeRange(Platform::MediaTime::make(0, 1),
                                                        Platform::MediaTime::make(10, 1))));
    ASSERT_TRUE(context()->save());
    EXPECT_EQ(cooccurring(text), QSet<VKTQuotation *> { text });
    EXPECT_EQ(cooccurring(time), QSet<VKTQuotation *> { time });
}

// Each of the quotations to be left out has, or first had, the same span as the one kept. One let
// in by mistake would thus appear in the set of the kept quotation as well as have an entry of its
// own.
TEST_F(QuotationMaps, QuotationsWithoutLocatorLayerOrDocumentAreLeftOut)
{
    VKTLayer *layer = newLayer(1);
    VKTQuotation *kept = quote(layer, *span(0, 10));
    VKTQuotation *garbage = quote(layer, *span(0, 10));
    garbage->setLocator("xyz"_ba);
    VKTQuotation *noLocator = quote(layer, *span(0, 10));
    noLocator->setLocatorObject(nullptr);
    VKTQuotation *noLayer = quote(layer, *span(0, 10));
    noLayer->setLayer(nullptr);
    // Has a layer, but one that was never given a document.
    VKTQuotation *noDocument
        = quote(VKTLayer::insertInManagedObjectContext(context()), *span(0, 10));
    ASSERT_TRUE(context()->save());

    EXPECT_EQ(cooccurring(kept), QSet<VKTQuotation *> { kept });
    for (VKTQuotation *left : { garbage, noLocator, noLayer, noDocument })
        EXPECT_FALSE(cooccurring(left).has_value());
}

TEST_F(QuotationMaps, TheCooccurrenceMapSkipsDeletedQuotationsAndIsRebuiltAfterASave)
{
    VKTLayer *layer = newLayer(1);
    VKTQuotation *a = quote(layer, *span(0, 10));
    VKTQuotation *b = quote(layer, *span(5, 10));
    ASSERT_TRUE(context()->save());
    ASSERT_EQ(cooccurring(a), (QSet<VKTQuotation *> { a, b }));
    // The deletion is not saved, so the map still stems from rows that include b. The live check
    // must take b out of the answer for a.
    context()->deleteObject(b);
    EXPECT_EQ(cooccurring(a), QSet<VKTQuotation *> { a });
    VKTQuotation *c = quote(layer, *span(8, 1));
    // The span 8 to 9 lies inside a, yet an unsaved quotation has no entry. The save below brings
    // it in, and b, deleted in the same save, is gone.
    EXPECT_FALSE(cooccurring(c).has_value());
    ASSERT_TRUE(context()->save());
    EXPECT_EQ(cooccurring(c), (QSet<VKTQuotation *> { a, c }));
}

// The map over the pending changes sees the quotations as the context does: inserted into a new
// layer, moved to another document's layer, gone with a deleted quotation, layer or document, and
// found in the document a layer was moved to; no change gives the stored co-occurrences.
TEST_F(QuotationMaps, TheMapOverPendingChangesFollowsLayersAndDocuments)
{
    struct Project
    {
        VKTLayer *first = nullptr, *second = nullptr, *other = nullptr;
        QHash<char, VKTQuotation *> quotations;
    };
    const struct
    {
        const char *name;
        // Makes one unsaved change to a project that setUp has just saved. A change that adds a
        // quotation must enter it under 'n', because the answers are read from that table.
        std::function<void(Project &)> change;
        // Each quotation's co-occurring ones (itself included), "-" when it is not in the map.
        QStringList expected; // a, b, c, n
    } cases[] = {
        { "no change", [](Project &) {}, { u"ab"_s, u"ab"_s, u"c"_s, u"-"_s } },
        { "inserted in a new layer",
          [&](Project &p) {
              // The new span 2 to 5 lies within c's 0 to 10 in the other document, hence "cn" for
              // both. The layer and the quotation are both unsaved, so neither can be found from
              // stored rows.
              VKTLayer *layer = VKTLayer::insertInManagedObjectContext(context());
              layer->setDocument(p.other->document());
              p.quotations.insert('n', quote(layer, *span(2, 3)));
          },
          { u"ab"_s, u"ab"_s, u"cn"_s, u"cn"_s } },
        { "moved to another document's layer",
          [](Project &p) { p.quotations['a']->setLayer(p.other); },
          { u"ac"_s, u"b"_s, u"ac"_s, u"-"_s } },
        { "quotation deleted",
          [&](Project &p) { context()->deleteObject(p.quotations['b']); },
          { u"a"_s, u"-"_s, u"c"_s, u"-"_s } },
        { "layer deleted",
          [&](Project &p) { context()->deleteObject(p.second); },
          { u"a"_s, u"-"_s, u"c"_s, u"-"_s } },
        { "document deleted",
          [&](Project &p) { context()->deleteObject(p.other->document()); },
          { u"ab"_s, u"ab"_s, u"-"_s, u"-"_s } },
        { "layer moved to another document",
          [](Project &p) { p.second->setDocument(p.other->document()); },
          { u"a"_s, u"bc"_s, u"bc"_s, u"-"_s } },
    };
    // In the first document a (0 to 10) and b (5 to 15) overlap from two different layers. In the
    // second, c has the same span as a. Moving a layer or a quotation between the documents
    // therefore always produces a new overlap: a with c, or b with c.
    const auto setUp = [&](Project &p) {
        p.first = newLayer(1);
        p.second = VKTLayer::insertInManagedObjectContext(context());
        p.second->setDocument(p.first->document());
        p.other = newLayer(2);
        p.quotations = { { 'a', quote(p.first, *span(0, 10)) },
                         { 'b', quote(p.second, *span(5, 10)) },
                         { 'c', quote(p.other, *span(0, 10)) } };
        return context()->save();
    };
    // The answers of the map over the pending changes in the context itself, in a new child
    // and in a new child of that child: each level sees the changes of its ancestors.
    const auto answers = [&](const Project &p) {
        // Gives one string each for a, b, c and n, in the order of the expected lists. Quotations
        // are looked up by object ID, since the same question is put to child contexts while the
        // objects belong to the project context.
        const auto answer = [&](Platform::ManagedObjectContext *in) {
            const auto map = VKTQuotationQuotationRelationMap::
                quotationQuotationRelationMapIncludingPendingChanges(in);
            QStringList found;
            for (const char name : { 'a', 'b', 'c', 'n' }) {
                VKTQuotation *quotation = p.quotations.value(name);
                const auto ids = quotation
                    ? map->cooccurringQuotationIDsByQuotationID(quotation->objectID())
                    : std::nullopt;
                QString names;
                for (auto it = p.quotations.cbegin(); ids && it != p.quotations.cend(); ++it)
                    if (ids->contains(it.value()->objectID()))
                        names += QLatin1Char(it.key());
                // A QHash has no fixed order, so the letters are sorted to match strings such as
                // "ab".
                std::sort(names.begin(), names.end());
                found.append(ids ? names : u"-"_s);
            }
            return found;
        };
        QList<QStringList> levels { answer(context()) };
        // Child and grandchild are made anew for each call and so carry nothing over from an
        // earlier change. Each is asked inside its own performAndWait, and because that waits, the
        // blocks may use local variables by reference.
        auto child = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        child->setParentContext(context()->shared_from_this());
        auto grandchild = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        grandchild->setParentContext(child);
        child->performAndWait([&] { levels.append(answer(child.get())); });
        grandchild->performAndWait([&] { levels.append(answer(grandchild.get())); });
        return levels;
    };
    // Relies on "no change" staying the first entry of the table.
    const QStringList unchanged = cases[0].expected;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the whole project, which ends the life of the previous case's objects. The
        // Project below must therefore be filled after this line.
        stores.emplace();
        Project p;
        ASSERT_TRUE(setUp(p));
        c.change(p);
        context()->processPendingChanges();
        // The list of three equal entries stands for the context, its child and its grandchild,
        // which must agree.
        EXPECT_EQ(answers(p), QList<QStringList>(3, c.expected));
    }
    // Each change undone, before and after a save of it: the positions are as they were.
    for (const bool saved : { false, true }) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (saved ? ", saved and undone" : ", undone"));
            stores.emplace();
            Project p;
            ASSERT_TRUE(setUp(p));
            Platform::UndoManager undo;
            // Turns off automatic grouping, so the group opened and closed by hand below is what
            // undo() takes back as one step. The undo manager is set after setUp, which keeps the
            // creation of the project out of it.
            undo.setGroupsByEvent(false);
            context()->setUndoManager(&undo);
            undo.beginUndoGrouping();
            c.change(p);
            // Has to come before the group is closed, so that whatever processing the changes
            // registers for undo is part of the group.
            context()->processPendingChanges();
            undo.endUndoGrouping();
            if (saved) {
                // With a save in between, the stored rows hold the changed state and the undo
                // becomes a pending change on top of them. The map must then work its way back to
                // the first positions, not just find that nothing is pending.
                ASSERT_TRUE(context()->save());
            }
            undo.undo();
            context()->processPendingChanges();
            // The undo took back the insertion, so the quotation must not be asked for its ID any
            // more. With the key removed, its answer is "-", as in the unchanged list.
            p.quotations.remove('n');
            EXPECT_EQ(answers(p), QList<QStringList>(3, unchanged));
            // The undo manager is local to this pass of the loop while the context lives on until
            // the next emplace(), so the context has to let go of it first.
            context()->setUndoManager(nullptr);
        }
    }
}

// A worker's child context asks for the map over the pending changes: while its parent has
// changed no position (a coding, a renamed document) that is the map of the stored rows itself;
// a quotation moved or added in the parent is seen.
TEST_F(QuotationMaps, AChildSeesItsParentsPendingPositionsAndElseTheStoredMap)
{
    // a covers 0 to 10 and b 20 to 25. They do not overlap, so each run has length 1, the
    // quotation itself.
    VKTLayer *layer = newLayer(1);
    VKTQuotation *a = quote(layer, *span(0, 10));
    VKTQuotation *b = quote(layer, *span(20, 5));
    ASSERT_TRUE(context()->save());
    // Each function's co-occurring quotations of a and b, as keys, in a fresh child.
    const auto inChild = [&](bool expectStored) {
        auto child = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        child->setParentContext(context()->shared_from_this());
        QList<qsizetype> sizes;
        child->performAndWait([&] {
            const auto map = VKTQuotationQuotationRelationMap::
                quotationQuotationRelationMapIncludingPendingChanges(child.get());
            // Compares the maps themselves, not their answers. This shows whether the stored map
            // was handed out or a separate one was made for the pending changes.
            EXPECT_EQ(
                map == VKTQuotationQuotationRelationMap::quotationQuotationRelationMap(child.get()),
                expectStored);
            for (const VKTQuotation *q : { a, b })
                sizes.append(qsizetype(map->cooccurringIDs(q->objectID()).size()));
        });
        return sizes;
    };
    EXPECT_EQ(inChild(true), (QList<qsizetype> { 1, 1 }));

    // A link to b and a new document name are pending changes near the quotations that alter no
    // span, layer or document, so the stored map must still serve.
    Platform::ManagedObject *coding
        = context()->insertNewObject(VKTEntityNameFromLinkType(VKTLinkTypeTagQuotation));
    coding->setToOne(u"target"_s, b);
    layer->document()->setName(u"renamed"_s);
    context()->processPendingChanges();
    EXPECT_EQ(inChild(true), (QList<qsizetype> { 1, 1 }));

    // Moves b to 5 to 10, inside a, so both runs grow to 2.
    b->setLocatorObject(span(5, 5).get());
    context()->processPendingChanges();
    EXPECT_EQ(inChild(false), (QList<qsizetype> { 2, 2 }));
    // Takes back the move as well as the link and the name, so the next step starts from the saved
    // spans again.
    context()->rollback();

    // The span 22 to 23 lies inside b and away from a: the run of b grows to 2 and that of a stays
    // at 1.
    VKTQuotation *added = quote(layer, *span(22, 1));
    context()->processPendingChanges();
    EXPECT_EQ(inChild(false), (QList<qsizetype> { 1, 2 }));
    // Deleting a quotation that was never saved leaves no changed position, and the child must get
    // the stored map again, not another map with equal answers.
    context()->deleteObject(added);
    context()->processPendingChanges();
    EXPECT_EQ(inChild(true), (QList<qsizetype> { 1, 1 }));
}

// The first span ends at 5, exactly where the second starts. With the start sorted first, the
// first span is still open when the second begins, so a sweep in this order gets to test the
// touching pair and can leave the decision to the locators.
TEST(QuotationLocatorEvents, StartsComeBeforeEndsAtEqualEdges)
{
    const VKTLocatorPtr first(span(0, 5));
    const VKTLocatorPtr second(span(5, 5));
    // The events share the same empty object ID, so what tells them apart here is the edge and the
    // flag, true for a start and false for an end.
    const VKTQuotationLocatorEvent end(Platform::ObjectID(), first, false,
                                       std::shared_ptr<const VKTLocatorEdge>(first->endEdge()));
    const VKTQuotationLocatorEvent start(
        Platform::ObjectID(), second, true,
        std::shared_ptr<const VKTLocatorEdge>(second->startEdge()));
    EXPECT_EQ(start.compare(end), -1);
    EXPECT_EQ(end.compare(start), 1);
    EXPECT_EQ(start.compare(start), 0);
    const VKTQuotationLocatorEvent firstStart(
        Platform::ObjectID(), first, true,
        std::shared_ptr<const VKTLocatorEdge>(first->startEdge()));
    // With different positions the edge decides: the start at 0 comes before the end at 5.
    EXPECT_EQ(firstStart.compare(end), -1);
}

} // namespace
