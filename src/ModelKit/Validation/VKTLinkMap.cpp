#include "ModelKit/Validation/VKTLinkMap.h"

#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/ModelLogging.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/Validation/VKTObjectUUIDMap.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/Expression.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"

using namespace Qt::StringLiterals;

namespace {

const QString sourceKey = u"source"_s;
const QString targetKey = u"target"_s;

} // namespace

VKTLinkMap::VKTLinkMap(Platform::ManagedObjectContext *context, VKTLinkType linkType)
    : m_context(context)
    , m_entityName(VKTEntityNameFromLinkType(linkType))
{
    TAVREL_PARAMETER_ASSERT(context);
    // The ends a save validates: those of the links of this type inserted or changed here. Both
    // ends are keys, so that the reverse pair of each link is known as well.
    QSet<Platform::ObjectID> ends;
    const Platform::EntityDescription *linkEntity = context->model().entityNamed(m_entityName);
    for (const QList<Platform::ManagedObject *> &objects :
         { context->insertedObjects(), context->updatedObjects() }) {
        for (Platform::ManagedObject *object : objects) {
            if (object->isDeleted() || !linkEntity || !object->entity().isKindOfEntity(linkEntity))
                continue;
            for (const QString *key : { &sourceKey, &targetKey }) {
                const Platform::ObjectID end = object->toOneObjectID(*key);
                if (!end.isNull())
                    ends.insert(end);
            }
        }
    }
    m_lookedUp.emplace();
    lookUp(ends);
}

void VKTLinkMap::lookUp(const QSet<Platform::ObjectID> &sources) const
{
    if (!m_lookedUp)
        return;
    m_lookedUp->unite(sources);
    if (sources.isEmpty())
        return;
    const QList<Platform::ObjectID> keys(sources.cbegin(), sources.cend());
    Platform::FetchRequest request(
        m_entityName,
        Platform::Predicate::comparison(Platform::Expression::keyPath(sourceKey),
                                        Platform::Predicate::Operator::In,
                                        Platform::Expression::constant(QVariant::fromValue(keys))));
    request.propertiesToFetch = { sourceKey, targetKey };
    Platform::Error error;
    const std::optional<QList<Platform::StoreRow>> rows
        = m_context->fetchDictionariesIncludingPendingChanges(request, &error);
    if (!rows) {
        TAVREL_LOG(lcModel, Warning).noquote()
            << (u"Unable to fetch links: %1"_s.arg(error.localizedDescription()));
        // Nothing more is looked up: a failed map answers no duplicates rather than some.
        m_lookedUp.reset();
        m_linksBySource.clear();
        m_pairOfLink.clear();
        return;
    }
    for (const Platform::StoreRow &row : *rows) {
        const auto source = row.values.value(sourceKey).value<Platform::ObjectID>();
        const auto target = row.values.value(targetKey).value<Platform::ObjectID>();
        // A link missing an end joins nothing; it must not become a null key.
        if (source.isNull() || target.isNull())
            continue;
        QList<Platform::ObjectID> &links = m_linksBySource[source][target];
        if (links.isEmpty())
            links.reserve(1);
        links.append(row.objectID);
        m_pairOfLink.insert(row.objectID, { source, target });
    }
}

void VKTLinkMap::ensureLookedUp(const Platform::ObjectID &source) const
{
    if (m_lookedUp && !source.isNull() && !m_lookedUp->contains(source))
        lookUp({ source });
}

void VKTLinkMap::noteInsertedLink(const VKTLink &link)
{
    if (link.entity().name() != m_entityName)
        return;
    const Platform::ObjectID source = link.toOneObjectID(sourceKey);
    const Platform::ObjectID target = link.toOneObjectID(targetKey);
    if (source.isNull() || target.isNull())
        return;
    // A source not read yet needs no note: reading it lays the context's pending links over
    // the stored ones, this one among them. So noting many links costs no fetch each.
    if (m_lookedUp && !m_lookedUp->contains(source))
        return;
    QList<Platform::ObjectID> &links = m_linksBySource[source][target];
    if (!links.contains(link.objectID())) {
        links.append(link.objectID());
        m_pairOfLink.insert(link.objectID(), { source, target });
    }
}

void VKTLinkMap::noteDeletedLink(const VKTLink &link)
{
    // Found through the pair it is listed under, so a run deleting many links stays linear.
    const auto listed = m_pairOfLink.constFind(link.objectID());
    if (listed == m_pairOfLink.cend())
        return;
    const auto targets = m_linksBySource.find(listed->first);
    if (targets != m_linksBySource.end()) {
        const auto links = targets->find(listed->second);
        if (links != targets->end())
            links->removeAll(link.objectID());
    }
    m_pairOfLink.erase(listed);
}

std::shared_ptr<VKTLinkMap> VKTLinkMap::linkMapForLinkType(VKTLinkType linkType,
                                                           Platform::ManagedObjectContext *context)
{
    return VKTModel::transientCacheMapValue<VKTLinkMap>(context, u"VKTLinkMap"_s, linkType, [&] {
        return std::make_shared<VKTLinkMap>(context, linkType);
    });
}

std::optional<QList<VKTLink *>>
VKTLinkMap::linksForSource(const Platform::ManagedObject *source,
                           const Platform::ManagedObject *target) const
{
    TAVREL_PARAMETER_ASSERT(source);
    TAVREL_PARAMETER_ASSERT(target);
    ensureLookedUp(source->objectID());
    const auto targets = m_linksBySource.constFind(source->objectID());
    if (targets == m_linksBySource.cend())
        return std::nullopt;
    const auto ids = targets->constFind(target->objectID());
    if (ids == targets->cend() || ids->isEmpty())
        return std::nullopt;
    Platform::ManagedObjectContext *context = source->managedObjectContext();
    QList<VKTLink *> links;
    if (!context)
        return links; // a source outside any context reaches no link
    links.reserve(ids->size());
    for (const Platform::ObjectID &id : *ids) {
        // A link deleted here is skipped without a Warning line.
        const Platform::ManagedObject *registered = context->objectRegisteredForID(id);
        if (registered && registered->isDeleted())
            continue;
        auto *link = dynamic_cast<VKTLink *>(VKTObjectUUIDMap::existingObject(context, id));
        if (link && !link->isDeleted() && link->sourceEntity() == source
            && link->targetEntity() == target)
            links.append(link);
    }
    return links;
}
