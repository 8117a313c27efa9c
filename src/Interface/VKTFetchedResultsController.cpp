#include "Interface/VKTFetchedResultsController.h"

#include "Interface/InterfaceLogging.h"
#include "Interface/NSArray+VKTGrouping.h"
#include "Interface/NSIndexPath+VKTAdditions.h"
#include "Interface/VKTDiffAlgorithm.h"
#include "Interface/VKTGroupingValue_p.h"

#include "Externals/WZFoundation/Observations/WZBlocks.h"
#include "Externals/WZFoundation/Observations/WZEqual.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Object.h"
#include "Platform/ObjectStore/KeyValueAccess.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

// Shared with the blocks that carry notifications to the main thread: cleared when the
// controller goes away, so a late block finds no controller.
struct VKTFetchedResultsController::Guard
{
    VKTFetchedResultsController *controller = nullptr;
};

namespace {

// The largest list the difference routine compares; longer ones are replaced wholesale.
constexpr qsizetype fetchedResultsDifferenceLimit = 999;

// The last path component of the object identifier's URI ("p42").
QString fetchedResultsIdentifierKey(const Platform::ManagedObject *object)
{
    const QString path = object->objectID().uriRepresentation().path();
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QVariantList objectVariants(const QList<Platform::ManagedObject *> &objects)
{
    QVariantList variants;
    variants.reserve(objects.size());
    for (Platform::ManagedObject *object : objects)
        variants.append(Platform::objectVariant(object));
    return variants;
}

QVariantList groupVariants(const QList<VKTFetchedResultsGroup> &groups)
{
    QVariantList variants;
    variants.reserve(groups.size());
    for (const VKTFetchedResultsGroup &group : groups)
        variants.append(QVariant::fromValue(group));
    return variants;
}

QVariantList elementVariants(const QList<Platform::ManagedObject *> &objects)
{
    return objectVariants(objects);
}

QVariantList elementVariants(const QList<VKTFetchedResultsGroup> &groups)
{
    return groupVariants(groups);
}

// Returns the changes of one common run: (elements of the new list, B location, B length,
// A location, A length).
template<class T>
using FetchedResultsUpdateBlock = std::function<QList<VKTFetchedResultsObjectChange>(
    const QList<T> &, qint64, qint64, qint64, qint64)>;

// One comparison of an old list \a prior with a new list \a objects; every change carries the
// group index NotFound.
template<class T>
QList<VKTFetchedResultsObjectChange>
calculateChangesForObjects(const QList<T> &objects, const QList<T> &prior,
                           const VKTComparator<T> &comparator,
                           const FetchedResultsUpdateBlock<T> &updateBlock)
{
    QList<VKTFetchedResultsObjectChange> changes;
    if (prior.size() > fetchedResultsDifferenceLimit
        || objects.size() > fetchedResultsDifferenceLimit) {
        if (!prior.isEmpty())
            changes.append(VKTFetchedResultsObjectChange::deletionChangeWithObjects(
                elementVariants(prior), Platform::NotFound, Platform::Range(0, prior.size())));
        if (!objects.isEmpty())
            changes.append(VKTFetchedResultsObjectChange::insertionChangeWithObjects(
                elementVariants(objects), Platform::NotFound, Platform::Range(0, objects.size())));
        return changes;
    }
    qint64 offset = 0;
    VKTFindDifference<T>(
        prior, objects, comparator,
        [&](qint64 operation, qint64 aLocation, qint64 aLength, qint64 bLocation, qint64 bLength) {
            if (operation < 0) {
                changes.append(VKTFetchedResultsObjectChange::deletionChangeWithObjects(
                    elementVariants(prior.mid(aLocation, aLength)), Platform::NotFound,
                    Platform::Range(aLocation + offset, aLength)));
                offset -= aLength;
            } else if (operation > 0) {
                changes.append(VKTFetchedResultsObjectChange::insertionChangeWithObjects(
                    elementVariants(objects.mid(bLocation, bLength)), Platform::NotFound,
                    Platform::Range(aLocation + offset, bLength)));
                offset += bLength;
            } else if (updateBlock) {
                changes.append(updateBlock(objects.mid(bLocation, bLength), bLocation, bLength,
                                           aLocation, aLength));
            }
        });
    return changes;
}

} // namespace

VKTFetchedResultsController::VKTFetchedResultsController(
    const Platform::FetchRequest &fetchRequest,
    std::shared_ptr<Platform::ManagedObjectContext> context)
    : m_fetchRequest(fetchRequest)
    , m_context(std::move(context))
    , m_guard(std::make_shared<Guard>())
{
    TAVREL_ASSERT(!fetchRequest.entityName.isEmpty(),
                  Platform::invalidParameterMessage("fetchRequest"));
    TAVREL_ASSERT(m_context != nullptr, Platform::invalidParameterMessage("context"));
    m_guard->controller = this;
    const std::weak_ptr<Guard> weakGuard = m_guard;
    m_observerToken = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::NSManagedObjectContextObjectsDidChangeNotification, m_context.get(),
        [weakGuard](const Platform::Notification &notification) {
            WZBlocks::performBlockOnMainThread(
                [weakGuard, notification] {
                    const std::shared_ptr<Guard> guard = weakGuard.lock();
                    if (guard && guard->controller)
                        guard->controller->contextDidChange(notification);
                },
                0);
        });
}

VKTFetchedResultsController::~VKTFetchedResultsController()
{
    Platform::NotificationCenter::defaultCenter().removeObserver(m_observerToken);
    m_guard->controller = nullptr;
}

void VKTFetchedResultsController::setFetchRequest(const Platform::FetchRequest &fetchRequest)
{
    TAVREL_ASSERT(!fetchRequest.entityName.isEmpty(),
                  Platform::invalidParameterMessage("fetchRequest"));
    m_fetchRequest = fetchRequest;
}

void VKTFetchedResultsController::setFilterPredicate(const Platform::Predicate &predicate)
{
    if (predicate == m_filterPredicate)
        return;
    m_filterPredicate = predicate;
    updateFetchedObjects(m_pristine, {});
}

void VKTFetchedResultsController::setSortDescriptors(
    const std::optional<QList<Platform::SortDescriptor>> &descriptors)
{
    if (descriptors == m_sortDescriptors)
        return;
    m_sortDescriptors = descriptors;
    updateFetchedObjects(m_pristine, {});
}

bool VKTFetchedResultsController::performFetchWithError(Platform::Error *error)
{
    return performFetchWithUpdatedObjects({}, error);
}

bool VKTFetchedResultsController::performFetchWithUpdatedObjects(
    const VKTManagedObjectSet &updatedObjects, Platform::Error *error)
{
    Platform::Error fetchError;
    const std::optional<QList<Platform::ManagedObject *>> objects = fetchObjects(&fetchError);
    if (!objects) {
        if (error)
            *error = fetchError;
        else
            TAVREL_LOG(lcInterface, Info).noquote()
                << u"Failed to fetch: %1"_s.arg(fetchError.debugDescription());
        return false;
    }
    m_pristine = *objects;
    updateFetchedObjects(*objects, updatedObjects);
    return true;
}

std::optional<QList<Platform::ManagedObject *>>
VKTFetchedResultsController::fetchObjects(Platform::Error *error)
{
    return m_context->fetch(m_fetchRequest, error);
}

void VKTFetchedResultsController::updateFetchedObjects(
    const QList<Platform::ManagedObject *> &objects, const VKTManagedObjectSet &updatedObjects)
{
    const QList<Platform::ManagedObject *> sorted
        = sortFetchedObjects(filterFetchedObjects(objects));
    QList<VKTFetchedResultsGroup> groups;
    QList<Platform::ManagedObject *> grouped;
    calculateGroups(&groups, &grouped, sorted);

    VKTFetchedResultsControllerDelegate *delegate = m_delegate;
    if (!delegate || !delegate->wantsChangeReports()) {
        m_groups = groups;
        m_fetchedObjects = sorted;
        m_grouped = grouped;
        calculateIndexes();
        return;
    }
    const QList<VKTFetchedResultsObjectChange> changes
        = calculateChangesWithGroupedFetchedObjects(grouped, groups, updatedObjects);
    delegate->controllerWillChangeContent(this);
    if (changes.isEmpty()) {
        // The groups and their objects are as they were, but the sorted list may not be (an
        // order that only moved objects between groups' positions in it): it stays current.
        if (m_fetchedObjects != sorted)
            m_fetchedObjects = sorted;
    } else {
        m_groups = groups;
        m_fetchedObjects = sorted;
        m_grouped = grouped;
        calculateIndexes();
        for (const VKTFetchedResultsObjectChange &change : changes) {
            // The delegate may be cleared by a report.
            if (m_delegate != delegate)
                return;
            if (change.groupIndex() == Platform::NotFound) {
                QList<VKTFetchedResultsGroup> changedGroups;
                for (const QVariant &group : change.objects())
                    changedGroups.append(group.value<VKTFetchedResultsGroup>());
                delegate->didChangeGroups(this, changedGroups, change.range(), change.changeType());
            } else {
                QList<Platform::ManagedObject *> changedObjects;
                for (const QVariant &object : change.objects())
                    changedObjects.append(Platform::objectCast<Platform::ManagedObject>(object));
                delegate->didChangeObjects(this, changedObjects, change.groupIndex(),
                                           change.range(), change.changeType());
            }
        }
    }
    if (m_delegate == delegate)
        delegate->controllerDidChangeContent(this);
}

QList<Platform::ManagedObject *> VKTFetchedResultsController::filterFetchedObjects(
    const QList<Platform::ManagedObject *> &objects) const
{
    if (m_filterPredicate.isNull())
        return objects;
    QList<Platform::ManagedObject *> kept;
    for (Platform::ManagedObject *object : objects) {
        if (m_filterPredicate.evaluate(Platform::objectVariant(object),
                                       VKTGroupingValue::objectKeyValueAccess()))
            kept.append(object);
    }
    return kept;
}

QList<Platform::ManagedObject *> VKTFetchedResultsController::sortFetchedObjects(
    const QList<Platform::ManagedObject *> &objects) const
{
    const QList<Platform::SortDescriptor> descriptors
        = m_sortDescriptors.value_or(m_fetchRequest.sortDescriptors);
    struct Entry
    {
        Platform::ManagedObject *object;
        QVariant variant;
        QString identifierKey;
    };
    QList<Entry> entries;
    entries.reserve(objects.size());
    for (Platform::ManagedObject *object : objects)
        entries.append(
            { object, Platform::objectVariant(object), fetchedResultsIdentifierKey(object) });
    const Platform::KeyValueAccess &access = VKTGroupingValue::objectKeyValueAccess();
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
        for (const Platform::SortDescriptor &descriptor : descriptors) {
            const int order = descriptor.compareObjects(a.variant, b.variant, access);
            if (order != 0)
                return order < 0;
        }
        return a.identifierKey.compare(b.identifierKey, Qt::CaseSensitive) < 0;
    });
    QList<Platform::ManagedObject *> sorted;
    sorted.reserve(entries.size());
    for (const Entry &entry : std::as_const(entries))
        sorted.append(entry.object);
    return sorted;
}

void VKTFetchedResultsController::calculateGroups(
    QList<VKTFetchedResultsGroup> *groups, QList<Platform::ManagedObject *> *groupedFetchedObjects,
    const QList<Platform::ManagedObject *> &fetchedObjects) const
{
    groups->clear();
    groupedFetchedObjects->clear();
    if (m_groupsKeyPath.isEmpty()) {
        groups->append(
            VKTFetchedResultsGroup(QVariant(), Platform::Range(0, fetchedObjects.size())));
        *groupedFetchedObjects = fetchedObjects;
        return;
    }
    const QList<Platform::Object *> members(fetchedObjects.begin(), fetchedObjects.end());
    const QList<VKTObjectGroup> objectGroups
        = VKTGrouping::groupsByKeyPath(members, m_groupsKeyPath, m_groupSortDescriptors);
    for (const VKTObjectGroup &objectGroup : objectGroups) {
        groups->append(VKTFetchedResultsGroup(
            objectGroup.object,
            Platform::Range(groupedFetchedObjects->size(), objectGroup.objects.size())));
        for (Platform::Object *object : objectGroup.objects)
            groupedFetchedObjects->append(static_cast<Platform::ManagedObject *>(object));
    }
}

QList<VKTFetchedResultsObjectChange>
VKTFetchedResultsController::calculateChangesWithGroupedFetchedObjects(
    const QList<Platform::ManagedObject *> &grouped, const QList<VKTFetchedResultsGroup> &groups,
    const VKTManagedObjectSet &updatedObjects) const
{
    const QList<VKTFetchedResultsGroup> &priorGroups = m_groups;
    const QList<Platform::ManagedObject *> &priorGrouped = m_grouped;

    const FetchedResultsUpdateBlock<Platform::ManagedObject *> objectUpdates =
        [&](const QList<Platform::ManagedObject *> &run, qint64 bLocation, qint64, qint64, qint64) {
            QList<VKTFetchedResultsObjectChange> updates;
            qint64 start = -1;
            const auto flush = [&](qint64 end) {
                if (start < 0)
                    return;
                updates.append(VKTFetchedResultsObjectChange::updateChangeWithObjects(
                    objectVariants(run.mid(start, end - start)), Platform::NotFound,
                    Platform::Range(bLocation + start, end - start)));
                start = -1;
            };
            for (qint64 i = 0; i < run.size(); ++i) {
                if (updatedObjects.contains(run.at(i))) {
                    if (start < 0)
                        start = i;
                } else {
                    flush(i);
                }
            }
            flush(run.size());
            return updates;
        };

    const FetchedResultsUpdateBlock<VKTFetchedResultsGroup> groupRuns
        = [&](const QList<VKTFetchedResultsGroup> &, qint64 bLocation, qint64 bLength,
              qint64 aLocation, qint64) {
              QList<VKTFetchedResultsObjectChange> changes;
              for (qint64 i = 0; i < bLength; ++i) {
                  const VKTFetchedResultsGroup &prior = priorGroups.at(aLocation + i);
                  const VKTFetchedResultsGroup &group = groups.at(bLocation + i);
                  const qint64 groupIndex = bLocation + i;
                  QList<VKTFetchedResultsObjectChange> objectChanges
                      = calculateChangesForObjects<Platform::ManagedObject *>(
                          grouped.mid(group.range().location, group.range().length),
                          priorGrouped.mid(prior.range().location, prior.range().length), {},
                          objectUpdates);
                  for (VKTFetchedResultsObjectChange &change : objectChanges) {
                      change.setGroupIndex(groupIndex);
                      changes.append(change);
                  }
                  auto *groupingObject
                      = Platform::objectCast<Platform::ManagedObject>(group.object());
                  if (groupingObject && updatedObjects.contains(groupingObject))
                      changes.append(VKTFetchedResultsObjectChange::updateChangeWithObjects(
                          { QVariant::fromValue(group) }, Platform::NotFound,
                          Platform::Range(groupIndex, 1)));
              }
              return changes;
          };

    const VKTComparator<VKTFetchedResultsGroup> sameGroup
        = [](const VKTFetchedResultsGroup &a, const VKTFetchedResultsGroup &b) {
              return VKTGroupingValue::isSame(a.object(), b.object());
          };
    return calculateChangesForObjects<VKTFetchedResultsGroup>(groups, priorGroups, sameGroup,
                                                              groupRuns);
}

void VKTFetchedResultsController::calculateIndexes()
{
    m_indexPathsForObject.clear();
    m_objectIndexesForIndexPath.clear();
    m_indexPathsForObjectIndex.clear();
    qint64 position = 0;
    for (qint64 g = 0; g < m_groups.size(); ++g) {
        const qint64 length = m_groups.at(g).range().length;
        for (qint64 j = 0; j < length && position + j < m_grouped.size(); ++j) {
            const qint64 k = position + j;
            const VKTIndexPath path = VKTAdditions::indexPathForItem(j, g);
            m_indexPathsForObject[m_grouped.at(k)->objectID()].append(path);
            m_objectIndexesForIndexPath.insert(path, k);
            m_indexPathsForObjectIndex.insert(k, path);
        }
        position += length;
    }
}

void VKTFetchedResultsController::contextDidChange(const Platform::Notification &notification)
{
    const auto setOf = [&](const QString &key) {
        const QList<Platform::ManagedObject *> objects
            = Platform::objectsInNotification(notification, key);
        return VKTManagedObjectSet(objects.begin(), objects.end());
    };
    VKTManagedObjectSet updated = setOf(Platform::NSUpdatedObjectsKey);
    if (m_delegate) {
        const VKTManagedObjectSet related = m_delegate->relatedObjectsForInsertedObjects(
            setOf(Platform::NSInsertedObjectsKey), updated, setOf(Platform::NSDeletedObjectsKey));
        if (!related.isEmpty())
            updated.unite(related);
    }
    performFetchWithUpdatedObjects(updated, nullptr);
}

Platform::ManagedObject *
VKTFetchedResultsController::objectAtIndexPath(const VKTIndexPath &indexPath) const
{
    const qint64 index = objectIndexAtIndexPath(indexPath);
    if (index == Platform::NotFound || index < 0 || index >= m_grouped.size())
        return nullptr;
    return m_grouped.at(index);
}

qint64 VKTFetchedResultsController::objectIndexAtIndexPath(const VKTIndexPath &indexPath) const
{
    return m_objectIndexesForIndexPath.value(indexPath, Platform::NotFound);
}

std::optional<VKTIndexPath> VKTFetchedResultsController::indexPathForObjectIndex(qint64 index) const
{
    const auto found = m_indexPathsForObjectIndex.constFind(index);
    if (found == m_indexPathsForObjectIndex.constEnd())
        return std::nullopt;
    return *found;
}

QList<VKTIndexPath>
VKTFetchedResultsController::indexPathsForObjectIndexes(const Platform::IndexSet &indexes) const
{
    QList<VKTIndexPath> paths;
    indexes.enumerateIndexes([&](qint64 index, bool *) {
        const auto found = m_indexPathsForObjectIndex.constFind(index);
        TAVREL_ASSERT(found != m_indexPathsForObjectIndex.constEnd(),
                      Platform::invalidParameterMessage("index < groupedFetchedObjects.count"));
        paths.append(*found);
    });
    return paths;
}

std::optional<QList<VKTIndexPath>>
VKTFetchedResultsController::indexPathsForObject(Platform::ManagedObject *object) const
{
    TAVREL_PARAMETER_ASSERT(object);
    const auto found = m_indexPathsForObject.constFind(object->objectID());
    if (found == m_indexPathsForObject.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<VKTFetchedResultsGroup>
VKTFetchedResultsController::groupForObject(const QVariant &object) const
{
    return groupForObject(object, m_groups);
}

std::optional<VKTFetchedResultsGroup>
VKTFetchedResultsController::groupForObject(const QVariant &object,
                                            const QList<VKTFetchedResultsGroup> &groups)
{
    for (const VKTFetchedResultsGroup &group : groups) {
        if (WZEqual(group.object(), object))
            return group;
    }
    return std::nullopt;
}

qint64 VKTFetchedResultsController::groupIndexForObject(const QVariant &object,
                                                        const QList<VKTFetchedResultsGroup> &groups)
{
    qint64 found = Platform::NotFound;
    for (qint64 i = 0; i < groups.size(); ++i) {
        if (WZEqual(groups.at(i).object(), object))
            found = i;
    }
    return found;
}
