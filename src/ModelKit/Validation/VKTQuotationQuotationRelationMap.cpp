#include "ModelKit/Validation/VKTQuotationQuotationRelationMap.h"

#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/ModelLogging.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/Validation/VKTObjectUUIDMap.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString layerKey = u"layer"_s;
const QString storedMapKey = u"VKTQuotationQuotationRelationMap"_s;
const QString documentKey = u"document"_s;

struct LocatedQuotation
{
    Platform::ObjectID quotationID;
    VKTLocatorPtr locator;
};

QString describe(const Platform::ObjectID &id)
{
    return id.uriRepresentation().toString();
}

// Whether the closing quotation's locator lies together with the open one's. Locators of
// different kinds never do, and a relation that raises counts as none.
bool cooccur(const VKTLocator &closing, const VKTLocator &open)
{
    if (!closing.isOfReceiverClass(&open) || !open.isOfReceiverClass(&closing))
        return false;
    try {
        return closing.cooccursLocator(&open);
    } catch (const Platform::Exception &exception) {
        TAVREL_LOG(lcModel, Warning).noquote() << u"Cannot relate %1 and %2: %3"_s.arg(
            closing.className(), open.className(), exception.reason());
        return false;
    }
}

} // namespace

VKTQuotationLocatorEvent::VKTQuotationLocatorEvent(
    const Platform::ObjectID &quotationID, VKTLocatorPtr locator, bool start,
    std::shared_ptr<const VKTLocatorEdge> locatorEdge)
    : m_quotationID(quotationID)
    , m_locator(std::move(locator))
    , m_start(start)
    , m_locatorEdge(std::move(locatorEdge))
{ }

int VKTQuotationLocatorEvent::compare(const VKTQuotationLocatorEvent &other) const
{
    const int edges = m_locatorEdge->compare(*other.m_locatorEdge);
    if (edges != 0)
        return edges;
    if (m_start == other.m_start)
        return 0;
    return m_start ? -1 : 1;
}

VKTQuotationQuotationRelationMap::VKTQuotationQuotationRelationMap(
    Platform::ManagedObjectContext *context, bool includingPendingChanges)
{
    TAVREL_PARAMETER_ASSERT(context);
    // Plain columns, each table read once: the key path "layer.document" would make the store
    // read every quotation's whole row and keep it.
    const auto fetch
        = [&](VKTEntityType type, const QStringList &properties, Platform::Error *error) {
              Platform::FetchRequest request(VKTEntityNameFromEntityType(type));
              request.includesPendingChanges = includingPendingChanges;
              request.propertiesToFetch = properties;
              return includingPendingChanges
                  ? context->fetchDictionariesIncludingPendingChanges(request, error)
                  : context->fetchDictionaries(request, error);
          };
    Platform::Error error;
    const std::optional<QList<Platform::StoreRow>> rows
        = fetch(VKTEntityTypeQuotation, { VKTQuotationAttributes::locator(), layerKey }, &error);
    const std::optional<QList<Platform::StoreRow>> layers
        = rows ? fetch(VKTEntityTypeLayer, { documentKey }, &error) : std::nullopt;
    if (!rows || !layers) {
        TAVREL_LOG(lcModel, Warning).noquote()
            << (u"Unable to fetch quotations: %1"_s.arg(error.localizedDescription()));
        return;
    }
    QHash<Platform::ObjectID, Platform::ObjectID> documentOfLayer;
    documentOfLayer.reserve(layers->size());
    for (const Platform::StoreRow &row : *layers)
        documentOfLayer.insert(row.objectID,
                               row.values.value(documentKey).value<Platform::ObjectID>());

    QHash<Platform::ObjectID, QList<LocatedQuotation>> byDocument;
    byDocument.reserve(200);
    for (const Platform::StoreRow &row : *rows) {
        const auto document
            = documentOfLayer.value(row.values.value(layerKey).value<Platform::ObjectID>());
        VKTLocatorPtr locator
            = VKTQuotation::locatorFromRecord(row.values.value(VKTQuotationAttributes::locator()));
        if (document.isNull() || !locator) {
            TAVREL_LOG(lcModel, Warning).noquote()
                << u"Left out of the co-occurrences, without %1: %2"_s.arg(
                       document.isNull() ? u"document"_s : u"locator"_s, describe(row.objectID));
            continue;
        }
        QList<LocatedQuotation> &quotations = byDocument[document];
        if (quotations.isEmpty())
            quotations.reserve(100);
        quotations.append({ row.objectID, std::move(locator) });
    }

    m_cooccurring.reserve(rows->size());
    QList<VKTQuotationLocatorEvent> events;
    for (const QList<LocatedQuotation> &quotations : std::as_const(byDocument)) {
        events.clear();
        events.reserve(quotations.size() * 2);
        for (const LocatedQuotation &quotation : quotations) {
            std::shared_ptr<const VKTLocatorEdge> startEdge(quotation.locator->startEdge());
            std::shared_ptr<const VKTLocatorEdge> endEdge(quotation.locator->endEdge());
            // A stored locator may end before it starts (a negative duration, a PDF range whose
            // end page comes first): it is opened at its earlier edge, so that it is closed again
            // and tested against every quotation its span meets.
            if (endEdge->compare(*startEdge) < 0)
                std::swap(startEdge, endEdge);
            events.append({ quotation.quotationID, quotation.locator, true, std::move(startEdge) });
            events.append({ quotation.quotationID, quotation.locator, false, std::move(endEdge) });
            m_cooccurring.insert(quotation.quotationID, { quotation.quotationID });
        }
        std::stable_sort(events.begin(), events.end(),
                         [](const VKTQuotationLocatorEvent &a, const VKTQuotationLocatorEvent &b) {
                             return a.compare(b) < 0;
                         });
        QHash<Platform::ObjectID, const VKTQuotationLocatorEvent *> open;
        open.reserve(10);
        for (const VKTQuotationLocatorEvent &event : std::as_const(events)) {
            if (event.start()) {
                open.insert(event.quotationID(), &event);
                continue;
            }
            open.remove(event.quotationID());
            for (auto it = open.cbegin(); it != open.cend(); ++it) {
                if (!cooccur(*event.locator(), *it.value()->locator()))
                    continue;
                m_cooccurring[event.quotationID()].insert(it.key());
                m_cooccurring[it.key()].insert(event.quotationID());
            }
        }
    }
}

std::shared_ptr<VKTQuotationQuotationRelationMap>
VKTQuotationQuotationRelationMap::quotationQuotationRelationMap(
    Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context);
    return VKTModel::transientCacheValue<VKTQuotationQuotationRelationMap>(
        context, storedMapKey,
        [&] { return std::make_shared<VKTQuotationQuotationRelationMap>(context); });
}

std::shared_ptr<VKTQuotationQuotationRelationMap>
VKTQuotationQuotationRelationMap::keptQuotationQuotationRelationMap(
    Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context);
    return std::static_pointer_cast<VKTQuotationQuotationRelationMap>(
        VKTModel::transientCache(context).value(storedMapKey));
}

void VKTQuotationQuotationRelationMap::keepQuotationQuotationRelationMap(
    Platform::ManagedObjectContext *context, std::shared_ptr<VKTQuotationQuotationRelationMap> map)
{
    TAVREL_PARAMETER_ASSERT(context);
    VKTModel::TransientCache &entries = VKTModel::transientCache(context);
    if (map)
        entries.insert(storedMapKey, std::move(map));
    else
        entries.remove(storedMapKey);
}

std::shared_ptr<VKTQuotationQuotationRelationMap>
VKTQuotationQuotationRelationMap::quotationQuotationRelationMapIncludingPendingChanges(
    Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context);
    // The transient cache is emptied by saves only: a map built over unsaved changes would miss
    // every change made after it. While the context has changes of its own, build it anew.
    if (context->hasChanges())
        return std::make_shared<VKTQuotationQuotationRelationMap>(context, true);
    return VKTModel::transientCacheValue<VKTQuotationQuotationRelationMap>(
        context, u"VKTQuotationQuotationRelationMapIncludingPendingChanges"_s,
        [&] { return std::make_shared<VKTQuotationQuotationRelationMap>(context, true); });
}

std::optional<VKTQuotationQuotationRelationMap::QuotationIDs>
VKTQuotationQuotationRelationMap::cooccurringQuotationIDsByQuotationID(
    const Platform::ObjectID &id) const
{
    const auto found = m_cooccurring.constFind(id);
    if (found == m_cooccurring.cend())
        return std::nullopt;
    return *found;
}

std::optional<QSet<VKTQuotation *>>
VKTQuotationQuotationRelationMap::cooccurringQuotationsByQuotation(
    const VKTQuotation *quotation, Platform::ManagedObjectContext *context) const
{
    TAVREL_PARAMETER_ASSERT(quotation);
    TAVREL_PARAMETER_ASSERT(context);
    const auto found = m_cooccurring.constFind(quotation->objectID());
    if (found == m_cooccurring.cend())
        return std::nullopt;
    QSet<VKTQuotation *> quotations;
    quotations.reserve(found->size());
    for (const Platform::ObjectID &id : *found) {
        auto *object = dynamic_cast<VKTQuotation *>(VKTObjectUUIDMap::existingObject(context, id));
        if (object && !object->isDeleted())
            quotations.insert(object);
    }
    return quotations;
}
