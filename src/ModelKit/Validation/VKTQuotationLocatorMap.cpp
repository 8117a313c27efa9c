/*
 * Indexes a layer's stored quotations by decoded locator and answers lookups with live objects.
 * The constructor reads the rows in one fetch and passes each decoded locator to insert(), which
 * groups object IDs under equal locators. A lookup goes from locator to IDs, then to the context's
 * objects, and drops those that no longer match. The index itself is not updated by a lookup, so
 * stale entries stay in it and are filtered out each time.
 */
#include "ModelKit/Validation/VKTQuotationLocatorMap.h"

#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/ModelLogging.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/Validation/VKTObjectUUIDMap.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"

using namespace Qt::StringLiterals;

VKTQuotationLocatorMap::VKTQuotationLocatorMap(const VKTLayer *layer)
{
    TAVREL_PARAMETER_ASSERT(layer);
    Platform::ManagedObjectContext *context = layer->managedObjectContext();
    TAVREL_PARAMETER_ASSERT(context);
    Platform::FetchRequest request(VKTEntityNameFromEntityType(VKTEntityTypeQuotation));
    request.predicate = Platform::Predicate::equal(
        VKTQuotationRelationships::layer(), Platform::objectVariant(const_cast<VKTLayer *>(layer)));
    request.includesPendingChanges = false;
    request.propertiesToFetch = { VKTQuotationAttributes::locator() };
    Platform::Error error;
    const std::optional<QList<Platform::StoreRow>> rows
        = context->fetchDictionaries(request, &error);
    // After a failed fetch, lookups return nothing, just as they do for a locator that no
    // quotation holds.
    if (!rows) {
        TAVREL_LOG(lcModel, Warning).noquote()
            << (u"Unable to fetch the quotations of a layer: %1"_s.arg(
                   error.localizedDescription()));
        return;
    }
    for (const Platform::StoreRow &row : *rows) {
        VKTLocatorPtr locator
            = VKTQuotation::locatorFromRecord(row.values.value(VKTQuotationAttributes::locator()));
        if (locator)
            insert(row.objectID, std::move(locator));
    }
}

void VKTQuotationLocatorMap::insert(const Platform::ObjectID &id, VKTLocatorPtr locator)
{
    TAVREL_PARAMETER_ASSERT(locator);
    // Equal locators share one list: inserting A and then B at the same locator gives [A, B].
    QList<Platform::ObjectID> &ids = m_quotationsByLocator[VKTLocatorKey { std::move(locator) }];
    if (ids.isEmpty())
        ids.reserve(1);
    ids.append(id);
}

std::shared_ptr<VKTQuotationLocatorMap>
VKTQuotationLocatorMap::quotationLocatorMapForLayer(const VKTLayer *layer)
{
    TAVREL_PARAMETER_ASSERT(layer);
    Platform::ManagedObjectContext *context = layer->managedObjectContext();
    TAVREL_PARAMETER_ASSERT(context);
    return VKTModel::transientCacheMapValue<VKTQuotationLocatorMap>(
        context, u"VKTQuotationLocatorMap"_s, Platform::ObjectID(layer->objectID()),
        [&] { return std::make_shared<VKTQuotationLocatorMap>(layer); });
}

std::optional<QList<VKTQuotation *>>
VKTQuotationLocatorMap::quotationsByLocator(const VKTLocator *locator,
                                            Platform::ManagedObjectContext *context) const
{
    TAVREL_PARAMETER_ASSERT(context);
    // Must come before the key is built, since hashing and comparing a key dereference its
    // locator.
    if (!locator)
        return std::nullopt;
    // The key shares the asked locator without owning it.
    const VKTLocatorKey key { VKTLocatorPtr(VKTLocatorPtr(), locator) };
    // The key is valid only while the caller's locator lives, so it is used for this search and
    // not stored.
    const auto found = m_quotationsByLocator.constFind(key);
    if (found == m_quotationsByLocator.cend() || found->isEmpty())
        return std::nullopt;
    QList<VKTQuotation *> quotations;
    for (const Platform::ObjectID &id : *found) {
        auto *quotation
            = dynamic_cast<VKTQuotation *>(VKTObjectUUIDMap::existingObject(context, id));
        if (!quotation || quotation->isDeleted())
            continue;
        // The index has the locator as stored. If a quotation was moved from L1 to L2 without a
        // save, asking for L1 finds its ID but drops it here, and asking for L2 does not find it.
        const VKTLocatorPtr current = quotation->locatorObject();
        if (current && current->isEqual(locator))
            quotations.append(quotation);
    }
    return quotations;
}
