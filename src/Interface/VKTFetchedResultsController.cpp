#include "Interface/VKTFetchedResultsController.h"
#include "Interface/VKTFetchedResultsController_p.h"

#include "Interface/InterfaceLogging.h"
#include "Interface/NSIndexPath+VKTAdditions.h"

#include "Externals/WZFoundation/Observations/WZBlocks.h"
#include "Externals/WZFoundation/Observations/WZEqual.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/KeyValueAccess.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ManagedObjectContextChanges.h"
#include "Platform/ObjectStore/ObjectModel.h"
#include "Platform/ObjectStore/RelationshipDescription.h"
#include "Platform/ObjectStore/RelationshipPrefetch.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;
using namespace VKTFetchedResultsInternal;

VKTFetchedResultsController::VKTFetchedResultsController(
    const Platform::FetchRequest &fetchRequest,
    std::shared_ptr<Platform::ManagedObjectContext> context)
    : m_fetchRequest(fetchRequest)
    , m_context(std::move(context))
    , m_state(std::make_unique<State>())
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
            const std::shared_ptr<Guard> queue = weakGuard.lock();
            if (!queue)
                return;
            bool schedule = false;
            {
                const std::lock_guard lock(queue->mutex);
                queue->queued.append(notification);
                schedule = !std::exchange(queue->scheduled, true);
            }
            const auto take = [weakGuard] {
                const std::shared_ptr<Guard> guard = weakGuard.lock();
                if (!guard)
                    return;
                QList<Platform::Notification> taken;
                {
                    const std::lock_guard lock(guard->mutex);
                    taken = std::exchange(guard->queued, {});
                    guard->scheduled = false;
                }
                if (!guard->controller)
                    return;
                VKTFetchedResultsController *controller = guard->controller;
                controller->takeNotifications(taken);
                controller->drainPendingChanges();
            };
            // A reset frees the objects once its post has returned: it is never deferred.
            const bool deferred = queue->defersToNextPass
                && !notification.userInfo.contains(Platform::NSInvalidatedAllObjectsKey);
            if (deferred && Platform::isMainThread() && QCoreApplication::instance()) {
                // One pass of the event loop takes the whole burst, in one bracket.
                if (schedule)
                    QMetaObject::invokeMethod(QCoreApplication::instance(), take,
                                              Qt::QueuedConnection);
                return;
            }
            // Otherwise, on the main thread a notification is handled before the post
            // returns, with whatever other threads queued before it.
            if (!schedule && !Platform::isMainThread())
                return;
            WZBlocks::performBlockOnMainThread(take, 0);
        });
    observeContextSaves();
}

void VKTFetchedResultsController::observeContextSaves()
{
    const std::weak_ptr<Guard> weakGuard = m_guard;
    const auto observe = [&](const QString &name, bool didSave) {
        return Platform::NotificationCenter::defaultCenter().addObserver(
            name, m_context.get(), [weakGuard, didSave](const Platform::Notification &) {
                const std::shared_ptr<Guard> guard = weakGuard.lock();
                if (guard && guard->controller && Platform::isMainThread())
                    guard->controller->noteContextSave(didSave);
            });
    };
    m_state->saveObserverTokens[0]
        = observe(Platform::NSManagedObjectContextWillSaveNotification, false);
    m_state->saveObserverTokens[1]
        = observe(Platform::NSManagedObjectContextDidSaveNotification, true);
}

void VKTFetchedResultsController::setDefersChangesToNextPass(bool defers)
{
    m_guard->defersToNextPass = defers;
}

bool VKTFetchedResultsController::defersChangesToNextPass() const
{
    return m_guard->defersToNextPass;
}

VKTFetchedResultsController::~VKTFetchedResultsController()
{
    Platform::NotificationCenter::defaultCenter().removeObserver(m_observerToken);
    for (const quint64 token : m_state->saveObserverTokens)
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    m_guard->controller = nullptr;
}

void VKTFetchedResultsController::setFetchRequest(const Platform::FetchRequest &fetchRequest)
{
    TAVREL_ASSERT(!fetchRequest.entityName.isEmpty(),
                  Platform::invalidParameterMessage("fetchRequest"));
    m_fetchRequest = fetchRequest;
    m_state->configurationChanged = true;
    m_state->dependenciesKnown = false;
}

void VKTFetchedResultsController::setGroupsKeyPath(const QString &keyPath)
{
    m_groupsKeyPath = keyPath;
    m_state->configurationChanged = true;
    m_state->groupingChanged = true;
    m_state->dependenciesKnown = false;
    m_state->kept.reset();
}

void VKTFetchedResultsController::setGroupSortDescriptors(
    const QList<Platform::SortDescriptor> &descriptors)
{
    m_groupSortDescriptors = descriptors;
    m_state->configurationChanged = true;
    m_state->groupingChanged = true;
    m_state->kept.reset();
}

void VKTFetchedResultsController::setFilterPredicate(const Platform::Predicate &predicate)
{
    if (predicate == m_filterPredicate)
        return;
    m_filterPredicate = predicate;
    m_state->dependenciesKnown = false;
    m_state->kept.reset();
    updateFetchedObjects(m_pristine, {});
}

void VKTFetchedResultsController::setSortDescriptors(
    const std::optional<QList<Platform::SortDescriptor>> &descriptors)
{
    if (descriptors == m_sortDescriptors)
        return;
    m_sortDescriptors = descriptors;
    m_state->dependenciesKnown = false;
    m_state->kept.reset();
    m_state->keysStayCurrent = heldKeysAreCurrent();
    updateFetchedObjects(m_pristine, {});
    m_state->keysStayCurrent = false;
}

bool VKTFetchedResultsController::heldKeysAreCurrent()
{
    State &state = *m_state;
    // As for a fetch answered from the list: every change is announced and applied, and the keys
    // are values of stored properties (derived keys through the key paths they declare), which
    // change only with a notification.
    if (state.readsStore || state.draining || state.configurationChanged || state.invalidated
        || state.entries.isEmpty() || !state.pending.isEmpty()
        || Platform::hasUnprocessedChanges(*m_context)
        || Platform::unannouncedChangeCount(*m_context) != state.unannouncedAtFetch)
        return false;
    {
        const std::lock_guard lock(m_guard->mutex);
        if (!m_guard->queued.isEmpty())
            return false;
    }
    const Platform::EntityDescription *entity
        = m_context->model().entityNamed(m_fetchRequest.entityName);
    if (!entity)
        return false;
    knowDependencies(entity, m_fetchedObjects.isEmpty() ? nullptr : m_fetchedObjects.constFirst());
    return !state.listReads.anything && !state.listReads.undeclared && !state.listReads.provisional;
}

bool VKTFetchedResultsController::performFetchWithError(Platform::Error *error)
{
    return performFetchWithUpdatedObjects({}, error);
}

bool VKTFetchedResultsController::performFetchWithUpdatedObjects(
    const VKTManagedObjectSet &updatedObjects, Platform::Error *error)
{
    if (refetchInPlace(updatedObjects) || narrowInPlace(updatedObjects))
        return true;
    State &state = *m_state;
    state.kept.reset();
    // Read before the fetch: a write meanwhile leaves the count behind, which only costs the
    // next fetch its store read.
    state.storeCounter = Platform::fetchedStoreChangeCounter(*m_context);
    const std::optional<quint64> countBefore
        = state.storeCounter ? std::optional<quint64>(state.storeCounter->load()) : std::nullopt;
    state.knownStoreCount.reset();
    const quint64 unannouncedBefore = Platform::unannouncedChangeCount(*m_context);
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
    m_state->configurationChanged = false;
    m_state->groupingChanged = false;
    m_state->fetchedRequest = m_fetchRequest;
    m_state->dependenciesKnown = false;
    m_state->knownStoreCount = countBefore;
    m_state->unannouncedAtFetch = unannouncedBefore;
    updateFetchedObjects(*objects, updatedObjects);
    return true;
}

bool VKTFetchedResultsController::listIsCurrent()
{
    State &state = *m_state;
    if (state.readsStore || state.draining || state.invalidated || !state.knownStoreCount
        || !state.storeCounter || state.storeCounter->load() != *state.knownStoreCount
        || state.storeCounter != Platform::fetchedStoreChangeCounter(*m_context))
        return false;
    // Every change is announced and applied: none waits in the context or in the queue.
    if (!state.pending.isEmpty() || Platform::hasUnprocessedChanges(*m_context)
        || Platform::unannouncedChangeCount(*m_context) != state.unannouncedAtFetch)
        return false;
    const std::lock_guard lock(m_guard->mutex);
    return m_guard->queued.isEmpty();
}

bool VKTFetchedResultsController::refetchInPlace(const VKTManagedObjectSet &updatedObjects)
{
    State &state = *m_state;
    if (state.configurationChanged || !listIsCurrent())
        return false;
    // The members follow the context's notifications in place, as applyBatch() does; a fetch
    // limit or offset, or a fetch that leaves out pending changes, is answered by the store.
    const Platform::EntityDescription *entity
        = m_context->model().entityNamed(m_fetchRequest.entityName);
    if (!entity || m_fetchRequest.fetchLimit > 0 || m_fetchRequest.fetchOffset > 0
        || !m_fetchRequest.includesPendingChanges)
        return false;
    ManagedObject *sample = m_fetchedObjects.isEmpty()
        ? (m_pristine.isEmpty() ? nullptr : m_pristine.constFirst())
        : m_fetchedObjects.constFirst();
    knowDependencies(entity, sample);
    // A fetch predicate that reads what no notification announces (a derived key without
    // declared key paths) may answer otherwise now.
    if (state.fetchReads.anything || state.fetchReads.undeclared)
        return false;
    // Sort keys, groups and the filter are values of stored properties (derived keys through
    // the key paths they declare), which change only with a notification already applied;
    // otherwise every listed object is read again, as a fetch from the store reads it.
    const bool readAll = state.listReads.anything || state.listReads.undeclared;
    VKTManagedObjectSet candidates;
    if (readAll) {
        candidates = state.pristine;
        state.kept.reset();
    }
    applyToList(candidates, {}, updatedObjects, readAll);
    return true;
}

namespace {

// The conditions \a predicate joins by AND (itself when it joins none); none for no predicate.
QList<Platform::Predicate> conjunctsOf(const Platform::Predicate &predicate)
{
    if (predicate.isNull())
        return {};
    if (predicate.kind() == Platform::Predicate::Kind::And)
        return predicate.subpredicates();
    return { predicate };
}

// What \a narrow adds to \a wide when it holds every condition of \a wide and more, joined by
// AND: the further conditions (a null predicate for none). Nothing when \a narrow may match an
// object \a wide does not.
std::optional<Platform::Predicate> furtherConditions(const Platform::Predicate &wide,
                                                     const Platform::Predicate &narrow)
{
    if (narrow == wide)
        return Platform::Predicate();
    QList<Platform::Predicate> further = conjunctsOf(narrow);
    for (const Platform::Predicate &condition : conjunctsOf(wide)) {
        const qsizetype at = further.indexOf(condition);
        if (at < 0)
            return std::nullopt;
        further.removeAt(at);
    }
    if (further.isEmpty())
        return Platform::Predicate();
    for (const Platform::Predicate &condition : std::as_const(further)) {
        if (condition.kind() == Platform::Predicate::Kind::False)
            return condition;
    }
    return further.size() == 1 ? further.constFirst() : Platform::Predicate::andPredicate(further);
}

// Whether \a a and \a b ask for the same objects in the same form, whatever their predicates.
bool sameRequestBesidesPredicate(const Platform::FetchRequest &a, const Platform::FetchRequest &b)
{
    return a.entityName == b.entityName && a.sortDescriptors == b.sortDescriptors
        && a.fetchLimit == b.fetchLimit && a.fetchOffset == b.fetchOffset
        && a.includesSubentities == b.includesSubentities
        && a.propertiesToFetch == b.propertiesToFetch && a.evaluation == b.evaluation
        && a.returnsObjectsAsFaults == b.returnsObjectsAsFaults
        && a.includesPendingChanges == b.includesPendingChanges;
}

} // namespace

bool VKTFetchedResultsController::narrowInPlace(const VKTManagedObjectSet &updatedObjects)
{
    State &state = *m_state;
    // Only the fetch request's predicate is new (the same request set again reads the store),
    // and the store may answer in memory; objects said to be updated are read again there.
    if (!state.configurationChanged || state.groupingChanged || !updatedObjects.isEmpty()
        || m_fetchRequest.predicate == state.fetchedRequest.predicate
        || !sameRequestBesidesPredicate(m_fetchRequest, state.fetchedRequest)
        || m_fetchRequest.evaluation == Platform::FetchRequest::Evaluation::SQLOnly
        || m_fetchRequest.fetchLimit > 0 || m_fetchRequest.fetchOffset > 0
        || !m_fetchRequest.includesPendingChanges || !listIsCurrent())
        return false;
    const Platform::EntityDescription *entity
        = m_context->model().entityNamed(m_fetchRequest.entityName);
    if (!entity)
        return false;
    ManagedObject *sample = m_fetchedObjects.isEmpty()
        ? (m_pristine.isEmpty() ? nullptr : m_pristine.constFirst())
        : m_fetchedObjects.constFirst();
    if (!sample && state.kept && !state.kept->sorted.isEmpty())
        sample = state.kept->sorted.constFirst();
    knowDependencies(entity, sample);
    // The conditions must read only what notifications announce, and so must the keys kept.
    if (state.fetchReads.anything || state.fetchReads.undeclared || state.listReads.anything
        || state.listReads.undeclared || state.listReads.provisional)
        return false;
    const QList<Platform::SortDescriptor> descriptors
        = m_sortDescriptors.value_or(m_fetchRequest.sortDescriptors);
    const bool keptFits = state.kept && state.kept->descriptors == descriptors
        && state.kept->groupsKeyPath == m_groupsKeyPath && state.kept->filter == m_filterPredicate;
    std::optional<Platform::Predicate> further;
    const QList<ManagedObject *> *wider = nullptr;
    if (keptFits)
        further = furtherConditions(state.kept->request.predicate, m_fetchRequest.predicate);
    if (further) {
        wider = &state.kept->pristine;
    } else {
        further = furtherConditions(state.fetchedRequest.predicate, m_fetchRequest.predicate);
        if (!further)
            return false;
        wider = &m_pristine;
        // What the list holds now is kept for the requests that follow, when it was read for
        // the list's order and groups.
        if (!keptFits && descriptors == state.readDescriptors
            && m_groupsKeyPath == state.readGroupsKeyPath)
            state.kept = State::Kept { state.fetchedRequest, m_pristine,  m_fetchedObjects,
                                       state.entries,        descriptors, m_groupsKeyPath,
                                       m_filterPredicate };
    }
    QList<ManagedObject *> objects;
    if (further->isNull() || further->kind() != Platform::Predicate::Kind::False) {
        const Platform::KeyValueAccess &access = VKTGroupingValue::objectKeyValueAccess();
        objects.reserve(wider->size());
        for (ManagedObject *object : *wider) {
            if (!object->isDeleted()
                && (further->isNull()
                    || further->evaluate(Platform::objectVariant(object), access)))
                objects.append(object);
        }
    }
    m_pristine = objects;
    state.configurationChanged = false;
    state.fetchedRequest = m_fetchRequest;
    // The listed objects that stay hold their current keys: only those that come are read (or
    // taken from the kept list), and those that went out of the fetch leave.
    VKTManagedObjectSet removed;
    if (objects.isEmpty()) {
        // Every listed object leaves: the old members are among the old pristine objects.
        removed = std::exchange(state.pristine, {});
    } else {
        state.pristine = QSet<ManagedObject *>(objects.cbegin(), objects.cend());
        for (auto it = state.entries.cbegin(); it != state.entries.cend(); ++it) {
            if (!state.pristine.contains(it.key()))
                removed.insert(it.key());
        }
    }
    VKTManagedObjectSet candidates;
    for (ManagedObject *object : std::as_const(objects)) {
        if (!state.entries.contains(object))
            candidates.insert(object);
    }
    state.comesFromKept = state.kept.has_value();
    const auto done = qScopeGuard([&] { state.comesFromKept = false; });
    applyToList(candidates, removed, updatedObjects, false);
    return true;
}

void VKTFetchedResultsController::noteContextSave(bool didSave)
{
    State &state = *m_state;
    if (!state.storeCounter || !state.knownStoreCount)
        return;
    const quint64 now = state.storeCounter->load();
    if (!didSave) {
        state.countAtWillSave = now;
        return;
    }
    // This context's own save writes once; anything more was written by someone else.
    if (state.countAtWillSave == *state.knownStoreCount && now == state.countAtWillSave + 1)
        state.knownStoreCount = now;
    else
        state.knownStoreCount.reset();
}

namespace {

// Whether each key of \a descriptors is a property the store can order \a entity by: an
// attribute or a relationship at its end, to-one relationships before it.
bool orderNamesStoredProperties(const Platform::EntityDescription *entity,
                                const QList<Platform::SortDescriptor> &descriptors)
{
    if (!entity)
        return false;
    for (const Platform::SortDescriptor &descriptor : descriptors) {
        const Platform::EntityDescription *current = entity;
        const QStringList components = descriptor.key().split(u'.');
        for (qsizetype i = 0; i < components.size(); ++i) {
            const bool last = i == components.size() - 1;
            if (current && current->attributeNamed(components.at(i)) && last)
                break;
            const Platform::RelationshipDescription *relationship
                = current ? current->relationshipNamed(components.at(i)) : nullptr;
            if (!relationship || (relationship->isToMany() && !last))
                return false;
            current = relationship->destinationEntity();
        }
    }
    return true;
}

} // namespace

std::optional<QList<Platform::ManagedObject *>>
VKTFetchedResultsController::fetchObjects(Platform::Error *error)
{
    // The list is sorted in memory in a total order (the sort keys, then the identifier), from
    // a set of the objects: the order the store would give them is never looked at. Only a limit
    // or an offset needs it, to say which objects are in the fetch at all.
    // A request that must run in the store's own language, or whose order names what the entity
    // does not hold, goes as it is, so that the store refuses it as it would any fetch.
    if (m_fetchRequest.sortDescriptors.isEmpty() || m_fetchRequest.fetchLimit > 0
        || m_fetchRequest.fetchOffset > 0
        || m_fetchRequest.evaluation == Platform::FetchRequest::Evaluation::SQLOnly
        || !orderNamesStoredProperties(m_context->model().entityNamed(m_fetchRequest.entityName),
                                       m_fetchRequest.sortDescriptors))
        return m_context->fetch(m_fetchRequest, error);
    Platform::FetchRequest unordered = m_fetchRequest;
    unordered.sortDescriptors.clear();
    return m_context->fetch(unordered, error);
}

void VKTFetchedResultsController::updateFetchedObjects(
    const QList<Platform::ManagedObject *> &objects, const VKTManagedObjectSet &updatedObjects)
{
    // Everything is read again: the given objects are the whole universe of the list.
    State &state = *m_state;
    // The pristine list given back (a new order of the same objects) has its set already.
    if (&objects != &m_pristine || state.pristine.size() != m_pristine.size())
        state.pristine = QSet<ManagedObject *>(objects.cbegin(), objects.cend());
    VKTManagedObjectSet candidates = state.pristine;
    VKTManagedObjectSet removed;
    for (auto it = state.entries.cbegin(); it != state.entries.cend(); ++it) {
        if (!state.pristine.contains(it.key()))
            removed.insert(it.key());
    }
    if (state.pristine.size() == objects.size())
        state.fetchOrder = &objects;
    const auto done = qScopeGuard([&] { state.fetchOrder = nullptr; });
    applyToList(candidates, removed, updatedObjects, true);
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

void VKTFetchedResultsInternal::prefetchKeyPathRelationships(
    const QList<ManagedObject *> &objects, const QList<Platform::SortDescriptor> &descriptors,
    const QString &groupsKeyPath)
{
    // Fewer objects read their relationships one by one as cheaply.
    if (objects.size() < 2)
        return;
    Platform::ManagedObjectContext *context = objects.first()->managedObjectContext();
    if (!context)
        return;
    const Platform::EntityDescription *entity = &objects.first()->entity();
    QStringList keyPaths;
    const auto addPrefix = [&](const QStringList &components) {
        const Platform::EntityDescription *at = entity;
        QStringList prefix;
        for (const QString &component : components) {
            const Platform::RelationshipDescription *relationship
                = at ? at->relationshipNamed(component) : nullptr;
            // The first other name (an attribute, "@count") says what is read at the end.
            if (!prefix.isEmpty() || relationship)
                prefix.append(component);
            if (!relationship)
                break;
            at = relationship->destinationEntity();
        }
        const QString keyPath = prefix.join(u'.');
        if (!keyPath.isEmpty() && !keyPaths.contains(keyPath))
            keyPaths.append(keyPath);
    };
    for (const Platform::SortDescriptor &descriptor : descriptors)
        addPrefix(descriptor.keyPathComponents());
    if (!groupsKeyPath.isEmpty())
        addPrefix(groupsKeyPath.split(u'.'));
    if (!keyPaths.isEmpty())
        Platform::RelationshipPrefetch::prefetch(*context, objects, keyPaths);
}

QList<Platform::ManagedObject *> VKTFetchedResultsController::sortFetchedObjects(
    const QList<Platform::ManagedObject *> &objects) const
{
    const QList<Platform::SortDescriptor> descriptors
        = m_sortDescriptors.value_or(m_fetchRequest.sortDescriptors);
    const Platform::KeyValueAccess &access = VKTGroupingValue::objectKeyValueAccess();
    struct Sorted
    {
        Platform::ManagedObject *object;
        FetchedEntry entry;
    };
    QList<QStringList> components;
    components.reserve(descriptors.size());
    for (const Platform::SortDescriptor &descriptor : descriptors)
        components.append(descriptor.keyPathComponents());
    prefetchKeyPathRelationships(objects, descriptors, QString());
    std::vector<Sorted> entries;
    entries.reserve(size_t(objects.size()));
    for (Platform::ManagedObject *object : objects) {
        FetchedEntry entry;
        readSortKeys(entry, Platform::objectVariant(object), access, descriptors, components);
        entry.identifierKey = fetchedResultsIdentifierKey(object);
        entries.push_back({ object, std::move(entry) });
    }
    std::stable_sort(entries.begin(), entries.end(), [&](const Sorted &a, const Sorted &b) {
        return compareEntries(a.entry, b.entry, descriptors) < 0;
    });
    QList<Platform::ManagedObject *> sorted;
    sorted.reserve(qsizetype(entries.size()));
    for (const Sorted &entry : entries)
        sorted.append(entry.object);
    return sorted;
}

void VKTFetchedResultsController::calculateIndexes()
{
    m_state->mapsValid = false;
    m_state->indexPathsForObject.clear();
    m_state->objectIndexesForIndexPath.clear();
    m_state->indexPathsForObjectIndex.clear();
}

void VKTFetchedResultsController::buildIndexMaps() const
{
    State &state = *m_state;
    if (state.mapsValid)
        return;
    state.indexPathsForObject.clear();
    state.objectIndexesForIndexPath.clear();
    state.indexPathsForObjectIndex.clear();
    qint64 position = 0;
    for (qint64 g = 0; g < m_groups.size(); ++g) {
        const qint64 length = m_groups.at(g).range().length;
        for (qint64 j = 0; j < length && position + j < m_grouped.size(); ++j) {
            const qint64 k = position + j;
            const VKTIndexPath path = VKTAdditions::indexPathForItem(j, g);
            state.indexPathsForObject[m_grouped.at(k)->objectID()].append(path);
            state.objectIndexesForIndexPath.insert(path, k);
            state.indexPathsForObjectIndex.insert(k, path);
        }
        position += length;
    }
    state.mapsValid = true;
}

const QHash<Platform::ObjectID, QList<VKTIndexPath>> &
VKTFetchedResultsController::indexPathsForObjectMap() const
{
    buildIndexMaps();
    return m_state->indexPathsForObject;
}

const QHash<VKTIndexPath, qint64> &VKTFetchedResultsController::objectIndexesForIndexPath() const
{
    buildIndexMaps();
    return m_state->objectIndexesForIndexPath;
}

const QHash<qint64, VKTIndexPath> &VKTFetchedResultsController::indexPathsForObjectIndex() const
{
    buildIndexMaps();
    return m_state->indexPathsForObjectIndex;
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
    if (indexPath.length() != 2)
        return Platform::NotFound;
    const qint64 group = indexPath.indexAtPosition(0);
    const qint64 item = indexPath.indexAtPosition(1);
    if (group < 0 || group >= m_groups.size() || item < 0
        || item >= qint64(m_groups.at(group).range().length))
        return Platform::NotFound;
    const qint64 index = qint64(m_groups.at(group).range().location) + item;
    return index < m_grouped.size() ? index : Platform::NotFound;
}

std::optional<VKTIndexPath> VKTFetchedResultsController::indexPathForObjectIndex(qint64 index) const
{
    if (index == Platform::NotFound || index < 0 || index >= m_grouped.size())
        return std::nullopt;
    // The last group starting at or before the position that covers it.
    const auto after = std::upper_bound(m_groups.cbegin(), m_groups.cend(), index,
                                        [](qint64 position, const VKTFetchedResultsGroup &group) {
                                            return position < qint64(group.range().location);
                                        });
    for (auto it = after; it != m_groups.cbegin();) {
        --it;
        const qint64 location = qint64(it->range().location);
        if (index < location)
            continue;
        if (index < location + qint64(it->range().length))
            return VKTAdditions::indexPathForItem(index - location, it - m_groups.cbegin());
        break;
    }
    return std::nullopt;
}

QList<VKTIndexPath>
VKTFetchedResultsController::indexPathsForObjectIndexes(const Platform::IndexSet &indexes) const
{
    QList<VKTIndexPath> paths;
    indexes.enumerateIndexes([&](qint64 index, bool *) {
        const std::optional<VKTIndexPath> path = indexPathForObjectIndex(index);
        TAVREL_ASSERT(path.has_value(),
                      Platform::invalidParameterMessage("index < groupedFetchedObjects.count"));
        paths.append(*path);
    });
    return paths;
}

std::optional<QList<VKTIndexPath>>
VKTFetchedResultsController::indexPathsForObject(Platform::ManagedObject *object) const
{
    TAVREL_PARAMETER_ASSERT(object);
    const State &state = *m_state;
    auto found = state.entries.constFind(object);
    if (found == state.entries.constEnd()) {
        // Another object for the same stored object: the one of this context counts.
        Platform::ManagedObject *own = m_context->objectRegisteredForID(object->objectID());
        if (!own || own == object)
            return std::nullopt;
        object = own;
        found = state.entries.constFind(object);
        if (found == state.entries.constEnd())
            return std::nullopt;
    }
    const FetchedEntry &entry = *found;
    const auto positionIn = [&](const VKTFetchedResultsGroup &group) -> qint64 {
        qint64 low = qint64(group.range().location);
        qint64 high = low + qint64(group.range().length);
        const qint64 start = low;
        const qint64 end = high;
        while (low < high) {
            const qint64 middle = low + (high - low) / 2;
            const auto at = state.entries.constFind(m_grouped.at(middle));
            if (at != state.entries.constEnd()
                && compareEntries(*at, entry, state.readDescriptors) < 0)
                low = middle + 1;
            else
                high = middle;
        }
        for (qint64 k = low; k < end; ++k) {
            if (m_grouped.at(k) == object)
                return k - start;
            const auto at = state.entries.constFind(m_grouped.at(k));
            if (at == state.entries.constEnd()
                || compareEntries(*at, entry, state.readDescriptors) != 0)
                break;
        }
        const qint64 linear = m_grouped.indexOf(object, start);
        return linear >= 0 && linear < end ? linear - start : Platform::NotFound;
    };
    QList<VKTIndexPath> paths;
    if (m_groupsKeyPath.isEmpty() || state.readGroupsKeyPath.isEmpty()) {
        for (qint64 g = 0; g < m_groups.size(); ++g) {
            const qint64 item = positionIn(m_groups.at(g));
            if (item != Platform::NotFound)
                paths.append(VKTAdditions::indexPathForItem(item, g));
        }
    } else {
        QList<qint64> groupIndexes;
        for (const QVariant &value : entry.groupValues) {
            const qsizetype g = state.groupIndexOfValue.value(VKTGroupingValue::Key { value }, -1);
            if (g >= 0 && !groupIndexes.contains(g))
                groupIndexes.append(g);
        }
        std::sort(groupIndexes.begin(), groupIndexes.end());
        for (qint64 g : std::as_const(groupIndexes)) {
            const qint64 item = positionIn(m_groups.at(g));
            if (item != Platform::NotFound)
                paths.append(VKTAdditions::indexPathForItem(item, g));
        }
    }
    if (paths.isEmpty())
        return std::nullopt;
    return paths;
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
