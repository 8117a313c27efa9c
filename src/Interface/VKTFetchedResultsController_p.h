#pragma once

// The fetched-results controller's own record of its list, shared by the files of its
// implementation.

#include "Interface/VKTFetchedResultsController.h"
#include "Interface/VKTGroupingValue_p.h"
#include "Interface/VKTNameSortKey.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/KeyValueAccess.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/SortDescriptor.h"
#include "Platform/ObjectStore/ValueComparison.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace Platform {
class EntityDescription;
class RelationshipDescription;
} // namespace Platform

namespace VKTFetchedResultsInternal {

using Platform::ManagedObject;

// What the list holds of one object: its sort keys (as the comparisons see them), the last path
// component of its object identifier's URI, and its grouping values, each read once. The first
// key lies in the entry itself, so that a list sorted by one key (most are) keeps no list per
// object: reading, moving and freeing the entries of a long list then allocates nothing beyond
// the values themselves.
struct FetchedEntry
{
    struct Key
    {
        QVariant value;
        // Of a name order (NumericCaseDiacriticInsensitive) holding a string: its sort key,
        // which orders as the comparison does at a fraction of its cost.
        std::optional<VKTNameSortKey> name;
    };

    qsizetype keyCount() const { return m_keyCount; }
    const Key &keyAt(qsizetype i) const { return i == 0 ? m_first : m_more.at(i - 1); }
    void appendKey(Key key)
    {
        if (m_keyCount++ == 0)
            m_first = std::move(key);
        else
            m_more.append(std::move(key));
    }
    void reserveKeys(qsizetype count)
    {
        if (count > 1)
            m_more.reserve(count - 1);
    }

    // The key of its object identifier, whose URI's last path component ("p42") breaks ties.
    qint64 identifierKey = 0;
    QVariantList groupValues;

private:
    Key m_first;
    QList<Key> m_more;
    qsizetype m_keyCount = 0;
};

// Reads the sort keys of \a entry: each descriptor's comparable value, and the name keys.
inline void readSortKeys(FetchedEntry &entry, const QVariant &object,
                         const Platform::KeyValueAccess &access,
                         const QList<Platform::SortDescriptor> &descriptors,
                         const QList<QStringList> &components)
{
    entry.reserveKeys(components.size());
    for (qsizetype i = 0; i < components.size(); ++i) {
        FetchedEntry::Key key;
        key.value = access.comparableValue(access.valueForKeyPath(object, components.at(i)));
        if (descriptors.at(i).comparison()
                == Platform::ValueComparison::SortComparison::NumericCaseDiacriticInsensitive
            && Platform::ValueComparison::family(key.value)
                == Platform::ValueComparison::Family::String)
            key.name = VKTNameSortKeys::nameSortKey(key.value.toString());
        entry.appendKey(std::move(key));
    }
}

// Before the sort keys (and grouping values) of many objects are read one object after the
// other: the relationships the key paths go through ("linksFromTags" of
// "linksFromTags.@count"; "layer.document" of "layer.document.name", and the documents' rows)
// are read for all of
// \a objects at once (Platform::RelationshipPrefetch), so that the reads ask the store nothing.
// Key paths that start with no relationship of the objects' entity (attributes, derived keys)
// read nothing here.
void prefetchKeyPathRelationships(const QList<ManagedObject *> &objects,
                                  const QList<Platform::SortDescriptor> &descriptors,
                                  const QString &groupsKeyPath);

// The key of the object identifier, whose URI's last path component is "p<key>".
inline qint64 fetchedResultsIdentifierKey(const ManagedObject *object)
{
    return object->objectID().key();
}

// Negative, zero or positive as the last path component of the URI of the identifier of key
// \a a ("p42") sorts as text before, with or after that of \a b; nothing is written out.
inline int compareIdentifierKeysAsText(qint64 a, qint64 b)
{
    if (a == b)
        return 0;
    char x[24];
    char y[24];
    const auto xEnd = std::to_chars(x, x + sizeof x, a).ptr;
    const auto yEnd = std::to_chars(y, y + sizeof y, b).ptr;
    const std::string_view first(x, size_t(xEnd - x));
    const std::string_view second(y, size_t(yEnd - y));
    const int order = first.compare(second);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

inline int compareEntries(const FetchedEntry &a, const FetchedEntry &b,
                          const QList<Platform::SortDescriptor> &descriptors)
{
    const qsizetype count = std::min(a.keyCount(), b.keyCount());
    for (qsizetype i = 0; i < count && i < descriptors.size(); ++i) {
        const FetchedEntry::Key &x = a.keyAt(i);
        const FetchedEntry::Key &y = b.keyAt(i);
        int order = 0;
        if (x.name && y.name)
            order = VKTNameSortKeys::compareNameSortKeys(*x.name, *y.name);
        else
            order = Platform::ValueComparison::sortCompare(x.value, y.value,
                                                           descriptors.at(i).comparison());
        if (!descriptors.at(i).ascending())
            order = -order;
        if (order != 0)
            return order;
    }
    return compareIdentifierKeysAsText(a.identifierKey, b.identifierKey);
}

// The entities whose objects a key path reads beyond the object itself. A derived key counts
// with the key paths it declares (keyPathsForValuesAffectingValueForKey) and reads nothing else;
// one that cannot be resolved (no object to ask, a path continuing past it) reads anything.
struct PathReads
{
    // The relationships followed from a listed object to an entity whose keys are read there.
    struct Route
    {
        const Platform::EntityDescription *entity = nullptr;
        QList<const Platform::RelationshipDescription *> relationships;
    };

    QList<const Platform::EntityDescription *> entities;
    QList<Route> routes;
    bool anything = false;
    bool provisional = false; // a derived key met without an object to ask
    // The entity a path ends at through a relationship counts as read (without a route).
    bool endsRead = false;
    // A derived key declaring no key paths: its value may change with no notification at all
    // (a computed result), so only reading it again tells.
    bool undeclared = false;

    void walk(const Platform::EntityDescription *entity, QStringList components, int depth,
              const Platform::ManagedObject *sample, int nesting,
              QList<const Platform::RelationshipDescription *> relationships = {});
    bool reads(const Platform::EntityDescription &own) const;
    // Adds to \a reached the objects whose key paths pass through \a object (its routes walked
    // back over the inverses, as they stand now). False when a route has no inverse to walk.
    bool reach(Platform::ManagedObject *object, QSet<Platform::ManagedObject *> *reached) const;
};

} // namespace VKTFetchedResultsInternal

// Shared with the blocks that carry notifications to the main thread: cleared when the
// controller goes away, so a late block finds no controller. Notifications posted on other
// threads wait here until the main thread takes them all at once.
struct VKTFetchedResultsController::Guard
{
    VKTFetchedResultsController *controller = nullptr;
    std::mutex mutex;
    QList<Platform::Notification> queued;
    bool scheduled = false;
    // Main-thread notifications wait for the next pass of the event loop too.
    std::atomic<bool> defersToNextPass = false;
};

// The controller's own record of the list: what it read of each listed object, and the work of
// the change being applied.
struct VKTFetchedResultsController::State
{
    using FetchedEntry = VKTFetchedResultsInternal::FetchedEntry;
    using PathReads = VKTFetchedResultsInternal::PathReads;
    using ManagedObject = Platform::ManagedObject;

    QHash<ManagedObject *, FetchedEntry> entries;
    QSet<ManagedObject *> pristine;
    // Group sort keys by grouping value, and each current group's index by its value.
    QHash<VKTGroupingValue::Key, QVariantList> groupKeys;
    QHash<VKTGroupingValue::Key, qsizetype> groupIndexOfValue;
    // The order the entries' keys were read for.
    QList<Platform::SortDescriptor> readDescriptors;
    QString readGroupsKeyPath;
    // Set by a new fetch request or groups key path: the next notification refetches.
    bool configurationChanged = true;
    // Set by a new groups key path or group order: the next fetch reads the store.
    bool groupingChanged = true;
    // The fetch request the pristine list answers (as last fetched or narrowed).
    Platform::FetchRequest fetchedRequest;

    // The list as it stood when a fetch request that narrows it (a filter's result, the false
    // predicate while it is computed) was first answered from it, kept while nothing changes:
    // a later request that narrows the same one, or that request itself, is answered from it
    // with the keys and the order read then, instead of reading and sorting again. Any change
    // of the context, the store, the order, the groups or the filter lets it go.
    struct Kept
    {
        Platform::FetchRequest request;
        QList<ManagedObject *> pristine;
        // The members in their order, and what was read of each.
        QList<ManagedObject *> sorted;
        QHash<ManagedObject *, FetchedEntry> entries;
        QList<Platform::SortDescriptor> descriptors;
        QString groupsKeyPath;
        Platform::Predicate filter;
    };
    std::optional<Kept> kept;
    // Set while a list is answered from the kept one: objects that come take their entries and
    // their order from it.
    bool comesFromKept = false;
    // Set while a whole fetch is applied: the fetched objects in the order the store gave them,
    // each once. Reading new members in this order rather than their set's hash order visits
    // them about as they lie in memory.
    const QList<ManagedObject *> *fetchOrder = nullptr;
    // Set by a change of sort directions alone while every change of the listed objects has
    // been applied: the next pass over the list may sort the keys it holds.
    bool keysStayCurrent = false;

    // The store's change counter as it stood when the pristine list was last known to be what
    // a fetch would answer: read before each fetch, moved on by this context's own saves (one
    // step each). Any other step (another context's save, a store opened or closed on the
    // file) leaves the count behind the counter, and the next fetch reads the store.
    std::shared_ptr<const std::atomic<quint64>> storeCounter;
    std::optional<quint64> knownStoreCount;
    quint64 countAtWillSave = 0;
    // The context's count of unannounced changes at the last store fetch.
    quint64 unannouncedAtFetch = 0;
    quint64 saveObserverTokens[2] = { 0, 0 };
    // Set while a context change makes the fetch read the store whatever is known.
    bool readsStore = false;

    // Key paths that read other objects than the listed ones.
    bool dependenciesKnown = false;
    PathReads fetchReads;
    PathReads listReads;

    // The change being computed: the objects that may have moved, come or gone, and the groups
    // (by value) whose sort keys changed.
    QSet<ManagedObject *> changed;
    bool everythingChanged = false;
    QSet<VKTGroupingValue::Key> rekeyedGroups;

    QList<Platform::Notification> pending;
    bool draining = false;
    // The context was reset while a bracket ran: the objects are gone, the running bracket
    // reports nothing more, and the next one removes the groups the delegate was shown (their
    // number kept while reporting) before it inserts the new ones.
    bool reporting = false;
    bool invalidated = false;
    qsizetype shownGroups = 0;

    mutable bool mapsValid = false;
    mutable QHash<Platform::ObjectID, QList<VKTIndexPath>> indexPathsForObject;
    mutable QHash<VKTIndexPath, qint64> objectIndexesForIndexPath;
    mutable QHash<qint64, VKTIndexPath> indexPathsForObjectIndex;
};
