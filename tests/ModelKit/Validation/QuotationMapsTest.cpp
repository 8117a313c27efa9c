// The quotation maps of a context: quotations of a layer by locator, and the co-occurrence of
// quotations within a document (the edge sweep), both read from the stored state and checked
// against the live objects; quotations without a readable locator, layer or document and
// locators of different kinds in one document.

#include "TestSupport/TavrelTest.h"

#include "../ModelStores.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Validation/VKTQuotationLocatorMap.h"
#include "ModelKit/Validation/VKTQuotationQuotationRelationMap.h"
#include "Platform/Foundation/MediaTimeRange.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTCodeUnitTextLocator.h"
#include "Positions/VKTTimeLocator.h"

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<VKTLocator> span(qint64 location, qint64 length)
{
    return VKTCodeUnitTextLocator::locatorWithCodeUnitRange({ location, length });
}

class QuotationMaps : public ::testing::Test
{
protected:
    VKTLayer *newLayer(quint64 documentNumber)
    {
        auto *document = VKTDocument::insertInManagedObjectContext(context());
        document->setNumberValue(documentNumber);
        VKTLayer *layer = VKTLayer::insertInManagedObjectContext(context());
        layer->setDocument(document);
        return layer;
    }
    VKTQuotation *quote(VKTLayer *layer, const VKTLocator &locator)
    {
        VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(context());
        quotation->setLayer(layer);
        quotation->setLocatorObject(&locator);
        return quotation;
    }
    QList<VKTQuotation *> atLocator(VKTLayer *layer, const VKTLocator &locator)
    {
        return VKTQuotationLocatorMap::quotationLocatorMapForLayer(layer)
            ->quotationsByLocator(&locator, context())
            .value_or(QList<VKTQuotation *> { nullptr });
    }
    bool mapped(VKTLayer *layer, const VKTLocator &locator)
    {
        return VKTQuotationLocatorMap::quotationLocatorMapForLayer(layer)
            ->quotationsByLocator(&locator, context())
            .has_value();
    }
    std::optional<QSet<VKTQuotation *>> cooccurring(const VKTQuotation *quotation)
    {
        return VKTQuotationQuotationRelationMap::quotationQuotationRelationMap(context())
            ->cooccurringQuotationsByQuotation(quotation, context());
    }
    VKTManagedObjectContext *context() const { return stores.project(); }

    ModelKitTest::ModelStores stores;
};

TEST_F(QuotationMaps, EqualLocatorsOfOneLayerAreFoundTogether)
{
    VKTLayer *layer = newLayer(1);
    VKTLayer *other = newLayer(2);
    VKTQuotation *first = quote(layer, *span(3, 4));
    VKTQuotation *second = quote(layer, *span(3, 4));
    quote(layer, *span(3, 5));
    quote(other, *span(3, 4));
    ASSERT_TRUE(context()->save());

    const QList<VKTQuotation *> found = atLocator(layer, *span(3, 4));
    EXPECT_EQ(QSet<VKTQuotation *>(found.cbegin(), found.cend()),
              (QSet<VKTQuotation *> { first, second }));
    EXPECT_FALSE(mapped(layer, *span(9, 1)));
    EXPECT_FALSE(mapped(layer, VKTTimeLocator(Platform::MediaTimeRange::zero())));
}

TEST_F(QuotationMaps, TheLocatorMapIsConfirmedAgainstTheLiveQuotationsUntilTheSave)
{
    VKTLayer *layer = newLayer(1);
    VKTQuotation *moved = quote(layer, *span(0, 10));
    VKTQuotation *deleted = quote(layer, *span(20, 5));
    ASSERT_TRUE(context()->save());
    ASSERT_EQ(atLocator(layer, *span(0, 10)), QList<VKTQuotation *> { moved });

    moved->setLocatorObject(span(1, 10).get());
    context()->deleteObject(deleted);
    quote(layer, *span(40, 2));
    EXPECT_EQ(atLocator(layer, *span(0, 10)), QList<VKTQuotation *>());
    EXPECT_EQ(atLocator(layer, *span(20, 5)), QList<VKTQuotation *>());
    EXPECT_FALSE(mapped(layer, *span(1, 10)));
    EXPECT_FALSE(mapped(layer, *span(40, 2)));

    ASSERT_TRUE(context()->save());
    EXPECT_EQ(atLocator(layer, *span(1, 10)), QList<VKTQuotation *> { moved });
    EXPECT_FALSE(mapped(layer, *span(0, 10)));
    EXPECT_EQ(atLocator(layer, *span(40, 2)).size(), 1);
}

TEST_F(QuotationMaps, RecordsThatAreNoLocatorAreLeftOut)
{
    VKTLayer *layer = newLayer(1);
    quote(layer, *span(0, 10))->setLocator("loc\x01"_ba);
    VKTQuotation *good = quote(layer, *span(0, 10));
    ASSERT_TRUE(context()->save());
    EXPECT_EQ(atLocator(layer, *span(0, 10)), QList<VKTQuotation *> { good });
}

TEST_F(QuotationMaps, QuotationsCooccurWhenTheyOverlapOrNestInOneDocument)
{
    VKTLayer *layer = newLayer(1);
    VKTLayer *secondLayer = VKTLayer::insertInManagedObjectContext(context());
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

    const auto ids = VKTQuotationQuotationRelationMap::quotationQuotationRelationMap(context())
                         ->cooccurringQuotationIDsByQuotationID(elsewhere->objectID());
    ASSERT_TRUE(ids.has_value());
    EXPECT_EQ(*ids, QSet<Platform::ObjectID> { elsewhere->objectID() });
}

TEST_F(QuotationMaps, TheSweepMatchesAllPairsOverManyOverlappingLocators)
{
    VKTLayer *layer = newLayer(1);
    QList<VKTQuotation *> quotations;
    for (qint64 i = 0; i < 40; ++i)
        quotations.append(quote(layer, *span((i * 7) % 53, 1 + (i * 11) % 17)));
    ASSERT_TRUE(context()->save());
    for (VKTQuotation *quotation : quotations) {
        QSet<VKTQuotation *> expected { quotation };
        for (VKTQuotation *other : quotations) {
            if (other->locatorObject()->cooccursLocator(quotation->locatorObject().get()))
                expected.insert(other);
        }
        EXPECT_EQ(cooccurring(quotation), expected);
    }
}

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
    context()->deleteObject(b);
    EXPECT_EQ(cooccurring(a), QSet<VKTQuotation *> { a });
    VKTQuotation *c = quote(layer, *span(8, 1));
    EXPECT_FALSE(cooccurring(c).has_value());
    ASSERT_TRUE(context()->save());
    EXPECT_EQ(cooccurring(c), (QSet<VKTQuotation *> { a, c }));
}

TEST(QuotationLocatorEvents, StartsComeBeforeEndsAtEqualEdges)
{
    const VKTLocatorPtr first(span(0, 5));
    const VKTLocatorPtr second(span(5, 5));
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
    EXPECT_EQ(firstStart.compare(end), -1);
}

} // namespace
