#pragma once

#include "Interface/VKTFetchedResultsGroup.h"
#include "Interface/VKTFetchedResultsObjectChange.h"
#include "Interface/VKTIndexPath.h"

#include "Platform/Foundation/IndexSet.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class VKTFetchedResultsController;

namespace Platform {
class EntityDescription;
class Error;
class ManagedObject;
class ManagedObjectContext;
struct Notification;
} // namespace Platform

using VKTManagedObjectSet = QSet<Platform::ManagedObject *>;

/*!
    \brief What a fetched-results controller reports. Every member is optional (empty bodies).

    A delegate that overrides none of the four change reports answers false from
    wantsChangeReports(): the controller then computes no differences at all.
*/
class VKTFetchedResultsControllerDelegate
{
public:
    virtual ~VKTFetchedResultsControllerDelegate() = default;

    // On a context change, before the refetch: further objects to treat as updated.
    virtual VKTManagedObjectSet relatedObjectsForInsertedObjects(const VKTManagedObjectSet &,
                                                                 const VKTManagedObjectSet &,
                                                                 const VKTManagedObjectSet &)
    {
        return {};
    }
    virtual void controllerWillChangeContent(VKTFetchedResultsController *) { }
    // One change of the group list: the groups concerned, the range in the group list.
    virtual void didChangeGroups(VKTFetchedResultsController *,
                                 const QList<VKTFetchedResultsGroup> &, Platform::Range,
                                 VKTFetchedResultsChangeType)
    { }
    // One change of the objects of one group: the objects, the group index, the range within
    // the group.
    virtual void didChangeObjects(VKTFetchedResultsController *,
                                  const QList<Platform::ManagedObject *> &, qint64, Platform::Range,
                                  VKTFetchedResultsChangeType)
    { }
    virtual void controllerDidChangeContent(VKTFetchedResultsController *) { }

    virtual bool wantsChangeReports() const { return true; }
};

/*!
    \brief Keeps a list of stored objects current: a fetch request run in one object context,
    filtered and sorted in memory, optionally split into groups by a key path, and run again on
    every objects-did-change notification of the context. After each refetch the new groups and
    objects are compared with the previous ones (VKTFindDifference) and the differences reported
    to the delegate as insertions, deletions and updates of groups and of objects within groups,
    bracketed by will-change and did-change.

    Index paths are (group, item) (NSIndexPath+VKTAdditions.h). Groups are numbered from 0, empty
    groups included. After every refetch the groups' ranges tile groupedFetchedObjects() in
    order; without a groups key path there is one group without a grouping value covering every
    object, and groupedFetchedObjects() equals fetchedObjects().

    Order: the sort descriptors (or the fetch request's when none are set), then the last path
    component of each object's object-identifier URI compared as text, so that the order is
    total and repeatable ("p10" before "p9").

    A refetch that changes no group and no group's objects reports only will-change and
    did-change and keeps the groups and the grouped list; fetchedObjects() still takes the new
    order.

    Changes are reported as the rows that changed. Each listed object's sort keys, grouping
    values and membership are read once and kept; a context notification is applied to the list
    in place: the objects it names (and those the delegate adds) are read again, taken out where
    they left or moved and put in at their sorted positions, and the rest stays where it was. A
    change to an object of another entity that a key path of the order, the groups or the filter
    reads (declared dependencies of derived keys included) reads every pristine object again, one
    that the fetch request's predicate reads refetches; both still report only what moved. Lists
    of up to 999 elements are compared whole by the difference routine; in longer ones the
    unchanged rows stay common and only the gaps between them are compared, a gap of 1000 or
    more changed rows being replaced wholesale (one deletion and one insertion, no updates),
    which bounds the routine's quadratic worst case.

    A setter of the filter predicate or the sort descriptors that changes the value runs the
    update again on pristineFetchedObjects() without fetching; the groups key path, the group
    sort descriptors and the fetch request take effect at the next refetch.

    Bursts coalesce: notifications that arrive while a report is running, or that other threads
    post before the main thread takes them, are applied together in one bracket of reports.

    \note Main thread only. Notifications posted on other threads are moved to the main thread
    before the refetch. The context is held strongly; the delegate is not owned and must be
    cleared (setDelegate(nullptr)) before it goes away.
*/
class VKTFetchedResultsController
{
public:
    // Hard parameter assertions: \a fetchRequest names an entity ("fetchRequest"), \a context is
    // set ("context"). Nothing is fetched yet.
    VKTFetchedResultsController(const Platform::FetchRequest &fetchRequest,
                                std::shared_ptr<Platform::ManagedObjectContext> context);
    ~VKTFetchedResultsController();
    VKTFetchedResultsController(const VKTFetchedResultsController &) = delete;
    VKTFetchedResultsController &operator=(const VKTFetchedResultsController &) = delete;

    const Platform::FetchRequest &fetchRequest() const { return m_fetchRequest; }
    void setFetchRequest(const Platform::FetchRequest &fetchRequest);
    Platform::ManagedObjectContext *managedObjectContext() const { return m_context.get(); }

    // The objects of the last fetch, before filtering and sorting. The list's order is total
    // (its keys, then the identifiers), so a fetch without a limit or an offset asks the store
    // for them unordered: they come in the store's order, not in the fetch request's.
    const QList<Platform::ManagedObject *> &pristineFetchedObjects() const { return m_pristine; }
    const QList<VKTFetchedResultsGroup> &groups() const { return m_groups; }
    const QList<Platform::ManagedObject *> &fetchedObjects() const { return m_fetchedObjects; }
    const QList<Platform::ManagedObject *> &groupedFetchedObjects() const { return m_grouped; }
    // The three index maps, built on first use after a change (the lookups below answer
    // without them).
    const QHash<Platform::ObjectID, QList<VKTIndexPath>> &indexPathsForObjectMap() const;
    const QHash<VKTIndexPath, qint64> &objectIndexesForIndexPath() const;
    const QHash<qint64, VKTIndexPath> &indexPathsForObjectIndex() const;

    // A null predicate: no filter.
    const Platform::Predicate &filterPredicate() const { return m_filterPredicate; }
    void setFilterPredicate(const Platform::Predicate &predicate);
    // None: the fetch request's.
    const std::optional<QList<Platform::SortDescriptor>> &sortDescriptors() const
    {
        return m_sortDescriptors;
    }
    void setSortDescriptors(const std::optional<QList<Platform::SortDescriptor>> &descriptors);
    // Empty: no grouping.
    const QString &groupsKeyPath() const { return m_groupsKeyPath; }
    void setGroupsKeyPath(const QString &keyPath);
    const QList<Platform::SortDescriptor> &groupSortDescriptors() const
    {
        return m_groupSortDescriptors;
    }
    void setGroupSortDescriptors(const QList<Platform::SortDescriptor> &descriptors);
    VKTFetchedResultsControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTFetchedResultsControllerDelegate *delegate) { m_delegate = delegate; }
    // Off by default: a context notification posted on the main thread is applied before the
    // post returns. On: it is applied on the next pass of the event loop, with every other
    // notification of that pass in one bracket (the updated objects united), so observers
    // registered after the controller hear of a change before its report and a burst of
    // saves refetches once. A reset is applied at once either way.
    void setDefersChangesToNextPass(bool defers);
    bool defersChangesToNextPass() const;

    // Refetches; false on failure, with \a error filled, or logged ("Failed to fetch: %@", Info)
    // when \a error is null. A failure changes nothing and reports nothing.
    bool performFetchWithError(Platform::Error *error = nullptr);
    // The same, reporting \a updatedObjects as updated where they stay in place.
    bool performFetchWithUpdatedObjects(const VKTManagedObjectSet &updatedObjects,
                                        Platform::Error *error = nullptr);

    // The object at \a indexPath; null for a path that names none.
    Platform::ManagedObject *objectAtIndexPath(const VKTIndexPath &indexPath) const;
    // Its position in groupedFetchedObjects(); Platform::NotFound for a path that names none.
    qint64 objectIndexAtIndexPath(const VKTIndexPath &indexPath) const;
    // None for Platform::NotFound or a position outside the list.
    std::optional<VKTIndexPath> indexPathForObjectIndex(qint64 index) const;
    // In ascending order; every position must be a current one (hard assertion).
    QList<VKTIndexPath> indexPathsForObjectIndexes(const Platform::IndexSet &indexes) const;
    // One per group the object is in, in group order; none when it is not listed. Hard
    // parameter assertion on \a object.
    std::optional<QList<VKTIndexPath>> indexPathsForObject(Platform::ManagedObject *object) const;

    std::optional<VKTFetchedResultsGroup> groupForObject(const QVariant &object) const;
    // The first group of \a groups whose grouping value equals \a object (WZEqual).
    static std::optional<VKTFetchedResultsGroup>
    groupForObject(const QVariant &object, const QList<VKTFetchedResultsGroup> &groups);
    // The index of the group of \a groups whose grouping value equals \a object (the last one
    // when several do); Platform::NotFound when none.
    static qint64 groupIndexForObject(const QVariant &object,
                                      const QList<VKTFetchedResultsGroup> &groups);

    // --- The steps of a refetch, in order of use -----------------------------------------

    std::optional<QList<Platform::ManagedObject *>> fetchObjects(Platform::Error *error);
    void updateFetchedObjects(const QList<Platform::ManagedObject *> &objects,
                              const VKTManagedObjectSet &updatedObjects);
    QList<Platform::ManagedObject *>
    filterFetchedObjects(const QList<Platform::ManagedObject *> &objects) const;
    QList<Platform::ManagedObject *>
    sortFetchedObjects(const QList<Platform::ManagedObject *> &objects) const;
    void calculateGroups(QList<VKTFetchedResultsGroup> *groups,
                         QList<Platform::ManagedObject *> *groupedFetchedObjects,
                         const QList<Platform::ManagedObject *> &fetchedObjects) const;
    QList<VKTFetchedResultsObjectChange>
    calculateChangesWithGroupedFetchedObjects(const QList<Platform::ManagedObject *> &grouped,
                                              const QList<VKTFetchedResultsGroup> &groups,
                                              const VKTManagedObjectSet &updatedObjects) const;
    // Marks the index maps for rebuilding on their next use.
    void calculateIndexes();
    // Handles one objects-did-change notification of the context (main thread): applies it,
    // with any that arrive meanwhile, to the fetched list in place.
    void contextDidChange(const Platform::Notification &notification);

private:
    struct Guard;
    struct State;
    struct Batch;

    // Queues \a notifications for the next bracket. A reset among them drops what was queued
    // before it, and one that comes while a bracket runs makes the controller forget its
    // objects at once, since the reset frees them before that bracket ends.
    void takeNotifications(const QList<Platform::Notification> &notifications);
    void forgetObjectsForReset();
    void drainPendingChanges();
    void applyBatch(Batch &batch);
    // Which other objects the key paths of the fetch and of the list read (kept until the
    // configuration changes).
    void knowDependencies(const Platform::EntityDescription *entity,
                          const Platform::ManagedObject *sample);
    // A fetch answered from what the list holds, when every change since the last one was
    // applied in place and nothing reached the store from elsewhere: the objects' sort keys,
    // groups and filter are read again only where a key path reads what no change announces.
    // False, having done nothing, when the store must be read.
    bool refetchInPlace(const VKTManagedObjectSet &updatedObjects);
    // A new fetch request that differs from the last one only by a predicate that narrows it
    // (further conditions joined by AND, the false predicate), answered from what the list
    // holds, or held before it was last narrowed, when nothing has changed since: the objects
    // are those of the wider list that meet the further conditions, in the order and with the
    // keys read then. False, having done nothing, when the store must be read.
    bool narrowInPlace(const VKTManagedObjectSet &updatedObjects);
    // Whether what the list holds is what a fetch would answer now: every change announced and
    // applied, none waiting, nothing written to the store by others.
    bool listIsCurrent();
    // Whether the sort keys the list holds are the objects' values as they stand.
    bool heldKeysAreCurrent();
    void observeContextSaves();
    void noteContextSave(bool didSave);
    void applyToList(const VKTManagedObjectSet &candidates, const VKTManagedObjectSet &removed,
                     const VKTManagedObjectSet &updatedObjects, bool readAll);
    // The groups after a change in place: the old ones, with the objects that left taken out
    // and those that came put in at their sorted places.
    void updateGroups(QList<VKTFetchedResultsGroup> *groups,
                      QList<Platform::ManagedObject *> *groupedFetchedObjects,
                      const QHash<Platform::ManagedObject *, QVariantList> &leavingGroups,
                      const QList<Platform::ManagedObject *> &comingObjects) const;
    void reportChanges(const QList<VKTFetchedResultsObjectChange> &changes,
                       qsizetype priorGroupCount);
    void commitState(QList<Platform::ManagedObject *> sorted, QList<VKTFetchedResultsGroup> groups,
                     QList<Platform::ManagedObject *> grouped);
    void buildIndexMaps() const;

    Platform::FetchRequest m_fetchRequest;
    std::shared_ptr<Platform::ManagedObjectContext> m_context;
    QList<Platform::ManagedObject *> m_pristine;
    QList<VKTFetchedResultsGroup> m_groups;
    QList<Platform::ManagedObject *> m_fetchedObjects;
    QList<Platform::ManagedObject *> m_grouped;
    std::unique_ptr<State> m_state;
    Platform::Predicate m_filterPredicate;
    std::optional<QList<Platform::SortDescriptor>> m_sortDescriptors;
    QString m_groupsKeyPath;
    QList<Platform::SortDescriptor> m_groupSortDescriptors;
    VKTFetchedResultsControllerDelegate *m_delegate = nullptr;
    std::shared_ptr<Guard> m_guard;
    quint64 m_observerToken = 0;
};
