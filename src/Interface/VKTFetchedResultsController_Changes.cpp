// The changes of the fetched list: a context notification applied in place (the objects read
// again, taken out and put in at their sorted places, the groups edited), and the report of the
// rows that changed.

#include "Interface/VKTFetchedResultsController.h"
#include "Interface/VKTFetchedResultsController_p.h"

#include "Interface/NSIndexPath+VKTAdditions.h"
#include "Interface/VKTDiffAlgorithm.h"

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/KeyValueAccess.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectModel.h"
#include "Platform/ObjectStore/RelationshipDescription.h"

#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace VKTFetchedResultsInternal;

namespace {

QVariantList objectVariants(const QList<ManagedObject *> &objects)
{
    QVariantList variants;
    variants.reserve(objects.size());
    for (ManagedObject *object : objects)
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

QVariantList elementVariants(const QList<ManagedObject *> &objects)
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

// Whether the element at a position of the old or the new list may have moved, come or gone.
using ChangedAt = std::function<bool(qsizetype)>;

// The longest run of changed rows the difference routine compares; longer ones are replaced
// wholesale.
constexpr qsizetype fetchedResultsDifferenceLimit = 999;

// An edit script from \a prior to \a objects in the difference routine's report form. Lists of
// up to 999 elements are compared whole. Longer ones rely on the elements not marked changed
// appearing in both lists in the same order: the lists are
// walked together, equal elements are common, and each gap between unchanged elements (the
// changed elements of both lists there) is compared by the difference routine, or replaced
// wholesale when either side holds 1000 or more. The work is linear in the lists plus the
// routine's on the gaps.
template<class T>
void anchoredDifference(const QList<T> &prior, const QList<T> &objects,
                        const VKTComparator<T> &comparator, const ChangedAt &priorChanged,
                        const ChangedAt &changed, const VKTDifferenceHandler &handler)
{
    const qsizetype n = prior.size();
    const qsizetype m = objects.size();
    if (n <= fetchedResultsDifferenceLimit && m <= fetchedResultsDifferenceLimit) {
        // Short lists are compared whole: the least script, as the routine finds it.
        VKTFindDifference<T>(prior, objects, comparator, handler);
        return;
    }
    const auto same = [&](qsizetype i, qsizetype j) {
        return comparator ? comparator(prior.at(i), objects.at(j)) : prior.at(i) == objects.at(j);
    };
    const auto gap = [&](qsizetype i, qsizetype iEnd, qsizetype j, qsizetype jEnd) {
        const qsizetype aLength = iEnd - i;
        const qsizetype bLength = jEnd - j;
        if (aLength == 0 && bLength == 0)
            return;
        if (aLength > fetchedResultsDifferenceLimit || bLength > fetchedResultsDifferenceLimit) {
            if (aLength > 0)
                handler(-1, i, aLength, j, 0);
            if (bLength > 0)
                handler(1, iEnd, 0, j, bLength);
            return;
        }
        VKTFindDifference<T>(
            prior.mid(i, aLength), objects.mid(j, bLength), comparator,
            [&](qint64 operation, qint64 aLocation, qint64 aLen, qint64 bLocation, qint64 bLen) {
                handler(operation, i + aLocation, aLen, j + bLocation, bLen);
            });
    };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && same(i, j)) {
            const qsizetype start = i;
            const qsizetype bStart = j;
            while (i < n && j < m && same(i, j)) {
                ++i;
                ++j;
            }
            handler(0, start, i - start, bStart, j - bStart);
            continue;
        }
        qsizetype iEnd = i;
        qsizetype jEnd = j;
        if (i >= n || j >= m) {
            iEnd = n;
            jEnd = m;
        } else {
            while (iEnd < n && priorChanged(iEnd))
                ++iEnd;
            while (jEnd < m && changed(jEnd))
                ++jEnd;
            if (iEnd == i && jEnd == j) {
                // Two unchanged elements that differ: the order of the unchanged ones did not
                // hold, so the rest is compared as one gap.
                iEnd = n;
                jEnd = m;
            }
        }
        gap(i, iEnd, j, jEnd);
        i = iEnd;
        j = jEnd;
    }
}

// One comparison of an old list \a prior with a new list \a objects; every change carries the
// group index NotFound. A change's location is its position in the new list (for a deletion,
// the position before which the removed run stood).
template<class T>
QList<VKTFetchedResultsObjectChange>
calculateChangesForObjects(const QList<T> &objects, const QList<T> &prior,
                           const VKTComparator<T> &comparator,
                           const FetchedResultsUpdateBlock<T> &updateBlock,
                           const ChangedAt &priorChanged, const ChangedAt &changed)
{
    QList<VKTFetchedResultsObjectChange> changes;
    anchoredDifference<T>(
        prior, objects, comparator, priorChanged, changed,
        [&](qint64 operation, qint64 aLocation, qint64 aLength, qint64 bLocation, qint64 bLength) {
            if (operation < 0) {
                changes.append(VKTFetchedResultsObjectChange::deletionChangeWithObjects(
                    elementVariants(prior.mid(aLocation, aLength)), Platform::NotFound,
                    Platform::Range(bLocation, aLength)));
            } else if (operation > 0) {
                changes.append(VKTFetchedResultsObjectChange::insertionChangeWithObjects(
                    elementVariants(objects.mid(bLocation, bLength)), Platform::NotFound,
                    Platform::Range(bLocation, bLength)));
            } else if (updateBlock) {
                changes.append(updateBlock(objects, bLocation, bLength, aLocation, aLength));
            }
        });
    // Adjacent updates of two common runs (a gap's run next to the walk's) are one run.
    QList<VKTFetchedResultsObjectChange> merged;
    merged.reserve(changes.size());
    for (const VKTFetchedResultsObjectChange &change : std::as_const(changes)) {
        if (!merged.isEmpty() && change.changeType() == VKTFetchedResultsChangeUpdate
            && merged.constLast().changeType() == VKTFetchedResultsChangeUpdate
            && merged.constLast().groupIndex() == change.groupIndex()
            && merged.constLast().range().location + merged.constLast().range().length
                == change.range().location) {
            const VKTFetchedResultsObjectChange &last = merged.constLast();
            merged.last() = VKTFetchedResultsObjectChange::updateChangeWithObjects(
                last.objects() + change.objects(), last.groupIndex(),
                Platform::Range(last.range().location,
                                last.range().length + change.range().length));
            continue;
        }
        merged.append(change);
    }
    return merged;
}

bool entityMatches(const Platform::EntityDescription &own,
                   const Platform::EntityDescription *entity, bool includesSubentities)
{
    return entity && (includesSubentities ? own.isKindOfEntity(entity) : &own == entity);
}

void collectExpressionPaths(const Platform::Expression &expression, QList<QStringList> *paths)
{
    switch (expression.kind()) {
    case Platform::Expression::Kind::KeyPath:
        paths->append(expression.keyPathComponents());
        break;
    case Platform::Expression::Kind::Aggregate:
        for (const Platform::Expression &sub : expression.subexpressions())
            collectExpressionPaths(sub, paths);
        break;
    default:
        break;
    }
}

void collectPredicatePaths(const Platform::Predicate &predicate, QList<QStringList> *paths)
{
    if (predicate.isNull())
        return;
    switch (predicate.kind()) {
    case Platform::Predicate::Kind::Comparison:
        collectExpressionPaths(predicate.leftExpression(), paths);
        collectExpressionPaths(predicate.rightExpression(), paths);
        break;
    case Platform::Predicate::Kind::And:
    case Platform::Predicate::Kind::Or:
    case Platform::Predicate::Kind::Not:
        for (const Platform::Predicate &sub : predicate.subpredicates())
            collectPredicatePaths(sub, paths);
        break;
    default:
        break;
    }
}

// True when \a a and \a b read the same keys with the same comparisons, whatever their
// directions.
bool sameKeysRead(const QList<Platform::SortDescriptor> &a,
                  const QList<Platform::SortDescriptor> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const Platform::SortDescriptor &x, const Platform::SortDescriptor &y) {
                          return x.key() == y.key() && x.comparison() == y.comparison();
                      });
}

bool sameGroupValues(const QVariantList &a, const QVariantList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!VKTGroupingValue::isSame(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

// The group sort keys of a grouping value, read once: one comparable value per descriptor.
QVariantList groupSortKeysOf(const Platform::KeyValueAccess &access, const QVariant &value,
                             const QList<Platform::SortDescriptor> &descriptors)
{
    QVariantList keys;
    keys.reserve(descriptors.size());
    for (const Platform::SortDescriptor &descriptor : descriptors)
        keys.append(
            access.comparableValue(access.valueForKeyPath(value, descriptor.keyPathComponents())));
    return keys;
}

// Negative, zero or positive as the group keys \a x sort before, with or after \a y.
int compareGroupSortKeys(const QVariantList &x, const QVariantList &y,
                         const QList<Platform::SortDescriptor> &descriptors)
{
    for (qsizetype k = 0; k < descriptors.size(); ++k) {
        int c = Platform::ValueComparison::sortCompare(x.at(k), y.at(k),
                                                       descriptors.at(k).comparison());
        if (!descriptors.at(k).ascending())
            c = -c;
        if (c != 0)
            return c;
    }
    return 0;
}

// The positions in \a entries in their order under \a descriptors, stable over equal entries.
// Each record sorted carries the beginning of the first key beside it, so that the many
// comparisons of a long list compare words in place and look an entry up only on a tie (a long
// list's entries lie all over memory, and reading them dominated the sort):
// - a name key: names of one list often share a long beginning ("Quotation 12:3",
//   "Quotation 12:4"), so the record holds the code units that follow the beginning all names
//   share, four to a word;
// - bytes (a quotation's place as document and quotation number): their first bytes, eight to a
//   word.
std::vector<quint32>
sortedPositions(const std::vector<std::pair<ManagedObject *, const FetchedEntry *>> &entries,
                const QList<Platform::SortDescriptor> &descriptors)
{
    constexpr int kPackedWords = 4;
    enum class Packed : quint8 { Nothing, Name, Bytes };
    // What the sort moves: the words, and where the rest of the object's record is.
    struct Record
    {
        // The beginning of the first key, the first unit in the highest bits; zero past the
        // key's end. Words of the same kind that differ order as the keys do.
        std::array<quint64, kPackedWords> packed {};
        quint32 at = 0;
        Packed kind = Packed::Nothing;
    };
    struct Listed
    {
        QStringView name; // the first key's name key when it compares as plain text
        const FetchedEntry *entry = nullptr;
    };
    std::vector<Record> records;
    std::vector<Listed> listed;
    records.reserve(size_t(entries.size()));
    listed.reserve(size_t(entries.size()));
    qsizetype shared = -1;
    QStringView first;
    for (const auto &pair : entries) {
        const FetchedEntry *entry = pair.second;
        Record record;
        Listed object { {}, entry };
        record.at = quint32(listed.size());
        const FetchedEntry::Key *key = entry->keyCount() > 0 ? &entry->keyAt(0) : nullptr;
        const VKTNameSortKey *nameKey = key && key->name ? &*key->name : nullptr;
        if (nameKey && nameKey->exact) {
            object.name = QStringView(nameKey->key);
            record.kind = Packed::Name;
            if (shared < 0) {
                first = object.name;
                shared = first.size();
            } else {
                const qsizetype most = std::min(shared, object.name.size());
                qsizetype k = 0;
                while (k < most && object.name.at(k) == first.at(k))
                    ++k;
                shared = k;
            }
        } else if (key && !key->name && key->value.typeId() == QMetaType::QByteArray) {
            const QByteArray &bytes = *static_cast<const QByteArray *>(key->value.constData());
            const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
            for (qsizetype at = 0; at < bytes.size() && at < kPackedWords * 8; ++at)
                record.packed[size_t(at / 8)] |= quint64(data[at]) << (8 * (7 - at % 8));
            record.kind = Packed::Bytes;
        }
        records.push_back(record);
        listed.push_back(object);
    }
    shared = std::max<qsizetype>(shared, 0);
    for (Record &record : records) {
        if (record.kind != Packed::Name)
            continue;
        const QStringView name = listed[record.at].name;
        for (int w = 0; w < kPackedWords; ++w) {
            quint64 word = 0;
            for (int u = 0; u < 4; ++u) {
                const qsizetype at = shared + w * 4 + u;
                word = (word << 16) | (at < name.size() ? name.at(at).unicode() : 0);
            }
            record.packed[size_t(w)] = word;
        }
    }
    const bool ascending = descriptors.isEmpty() || descriptors.constFirst().ascending();
    std::stable_sort(records.begin(), records.end(), [&](const Record &a, const Record &b) {
        const Listed &x = listed[a.at];
        const Listed &y = listed[b.at];
        if (a.kind != Packed::Nothing && a.kind == b.kind) {
            // Equal words leave the order open (a key may end where the other has a zero).
            for (int w = 0; w < kPackedWords; ++w) {
                if (a.packed[size_t(w)] != b.packed[size_t(w)])
                    return ascending == (a.packed[size_t(w)] < b.packed[size_t(w)]);
            }
            if (a.kind == Packed::Name) {
                const int order = x.name.mid(shared).compare(y.name.mid(shared), Qt::CaseSensitive);
                if (order != 0)
                    return ascending ? order < 0 : order > 0;
            }
        }
        return compareEntries(*x.entry, *y.entry, descriptors) < 0;
    });
    std::vector<quint32> positions;
    positions.reserve(records.size());
    for (const Record &record : records)
        positions.push_back(record.at);
    return positions;
}

// The objects of \a entries in their order under \a descriptors, stable over equal entries.
QList<ManagedObject *>
sortedByEntries(const std::vector<std::pair<ManagedObject *, const FetchedEntry *>> &entries,
                const QList<Platform::SortDescriptor> &descriptors)
{
    QList<ManagedObject *> sorted;
    sorted.reserve(qsizetype(entries.size()));
    for (const quint32 at : sortedPositions(entries, descriptors))
        sorted.append(entries[at].first);
    return sorted;
}

} // namespace

namespace VKTFetchedResultsInternal {

void PathReads::walk(const Platform::EntityDescription *entity, QStringList components, int depth,
                     const ManagedObject *sample, int nesting,
                     QList<const Platform::RelationshipDescription *> relationships)
{
    while (!components.isEmpty()) {
        const QString key = components.takeFirst();
        if (key == QLatin1String("self"))
            continue;
        if (key.isEmpty() || key.startsWith(u'@'))
            return;
        if (!entity) {
            anything = true;
            return;
        }
        if (depth > 0) {
            if (!entities.contains(entity))
                entities.append(entity);
            const bool known = std::any_of(routes.cbegin(), routes.cend(), [&](const Route &r) {
                return r.entity == entity && r.relationships == relationships;
            });
            if (!known)
                routes.append({ entity, relationships });
        }
        if (entity->hasAttribute(key))
            return;
        if (const Platform::RelationshipDescription *relationship
            = entity->relationshipNamed(key)) {
            entity = relationship->destinationEntity();
            ++depth;
            relationships.append(relationship);
            sample = nullptr;
            // A path of the list that ends at an object (a group's value) changes when that
            // object goes: its deletion reads everything again, as the objects it was taken
            // from are not always named with it (a deletion merged from another context's save).
            if (endsRead && components.isEmpty() && entity && !entities.contains(entity))
                entities.append(entity);
            continue;
        }
        if (!sample || nesting > 8) {
            anything = true;
            provisional = provisional || !sample;
            return;
        }
        const QStringList dependencies = sample->keyPathsForValuesAffectingValueForKey(key);
        if (dependencies.isEmpty())
            undeclared = true;
        for (const QString &dependency : dependencies)
            walk(entity, dependency.split(u'.'), depth, sample, nesting + 1, relationships);
        if (!components.isEmpty())
            anything = true;
        return;
    }
}

bool PathReads::reads(const Platform::EntityDescription &own) const
{
    for (const Platform::EntityDescription *entity : entities) {
        if (own.isKindOfEntity(entity))
            return true;
    }
    return false;
}

bool PathReads::reach(ManagedObject *object, QSet<ManagedObject *> *reached) const
{
    for (const Route &route : routes) {
        if (!object->entity().isKindOfEntity(route.entity))
            continue;
        QList<ManagedObject *> frontier { object };
        for (qsizetype k = route.relationships.size() - 1; k >= 0 && !frontier.isEmpty(); --k) {
            const Platform::RelationshipDescription *inverse
                = route.relationships.at(k)->inverseRelationship();
            if (!inverse)
                return false;
            QList<ManagedObject *> next;
            QSet<ManagedObject *> seen;
            const auto add = [&](const QVariant &value) {
                auto *owner = Platform::objectCast<ManagedObject>(value);
                if (owner && !owner->isDeleted() && !seen.contains(owner)) {
                    seen.insert(owner);
                    next.append(owner);
                }
            };
            for (ManagedObject *member : std::as_const(frontier)) {
                const QVariant value = member->valueForKey(inverse->name());
                if (Platform::ToMany::isToMany(value)) {
                    for (const QVariant &element : Platform::ToMany::elements(value))
                        add(element);
                } else {
                    add(value);
                }
            }
            frontier = std::move(next);
        }
        for (ManagedObject *owner : std::as_const(frontier))
            reached->insert(owner);
    }
    return true;
}

} // namespace VKTFetchedResultsInternal

// The merged sets of the notifications taken together.
struct VKTFetchedResultsController::Batch
{
    VKTManagedObjectSet inserted;
    VKTManagedObjectSet updated;
    VKTManagedObjectSet deleted;
    VKTManagedObjectSet refreshed;
    bool invalidatedAll = false;

    void add(const Platform::Notification &notification)
    {
        if (notification.userInfo.contains(Platform::NSInvalidatedAllObjectsKey))
            invalidatedAll = true;
        for (ManagedObject *object :
             Platform::objectsInNotification(notification, Platform::NSDeletedObjectsKey)) {
            deleted.insert(object);
            inserted.remove(object);
            updated.remove(object);
            refreshed.remove(object);
        }
        for (ManagedObject *object :
             Platform::objectsInNotification(notification, Platform::NSInsertedObjectsKey)) {
            deleted.remove(object);
            inserted.insert(object);
        }
        for (ManagedObject *object :
             Platform::objectsInNotification(notification, Platform::NSUpdatedObjectsKey))
            updated.insert(object);
        for (ManagedObject *object :
             Platform::objectsInNotification(notification, Platform::NSRefreshedObjectsKey))
            refreshed.insert(object);
    }
};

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
    State &state = *m_state;
    // The groups in the order their values first occur, from the grouping values each entry
    // holds (read when the object was), as the grouping utility makes them.
    struct Building
    {
        QVariant value;
        QList<Platform::ManagedObject *> members;
    };
    QList<Building> building;
    QHash<VKTGroupingValue::Key, qsizetype> indexOfValue;
    qsizetype nullGroup = -1;
    for (Platform::ManagedObject *object : fetchedObjects) {
        const auto found = state.entries.constFind(object);
        QVariantList values;
        if (found != state.entries.constEnd()) {
            values = found->groupValues;
        } else {
            values = { QVariant() };
        }
        for (const QVariant &value : std::as_const(values)) {
            qsizetype index = -1;
            if (Platform::isNil(value)) {
                if (nullGroup < 0) {
                    nullGroup = building.size();
                    building.append({ QVariant(), {} });
                }
                index = nullGroup;
            } else {
                const VKTGroupingValue::Key key { value };
                auto at = indexOfValue.constFind(key);
                if (at == indexOfValue.constEnd()) {
                    at = indexOfValue.insert(key, building.size());
                    building.append({ value, {} });
                }
                index = *at;
            }
            building[index].members.append(object);
        }
    }
    QList<qsizetype> order;
    order.reserve(building.size());
    for (qsizetype i = 0; i < building.size(); ++i) {
        if (i != nullGroup || m_groupSortDescriptors.isEmpty())
            order.append(i);
    }
    if (!m_groupSortDescriptors.isEmpty()) {
        const Platform::KeyValueAccess &access = VKTGroupingValue::objectKeyValueAccess();
        QHash<VKTGroupingValue::Key, QVariantList> keys;
        for (qsizetype i : std::as_const(order)) {
            const QVariant &value = building.at(i).value;
            const VKTGroupingValue::Key key { value };
            const QVariantList read = groupSortKeysOf(access, value, m_groupSortDescriptors);
            const auto before = state.groupKeys.constFind(key);
            if (before != state.groupKeys.constEnd() && *before != read)
                state.rekeyedGroups.insert(key);
            keys.insert(key, read);
        }
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return compareGroupSortKeys(keys[VKTGroupingValue::Key { building.at(a).value }],
                                        keys[VKTGroupingValue::Key { building.at(b).value }],
                                        m_groupSortDescriptors)
                < 0;
        });
        if (nullGroup >= 0)
            order.append(nullGroup);
        state.groupKeys = std::move(keys);
    }
    for (qsizetype i : std::as_const(order)) {
        const Building &group = building.at(i);
        groups->append(VKTFetchedResultsGroup(
            group.value, Platform::Range(groupedFetchedObjects->size(), group.members.size())));
        groupedFetchedObjects->append(group.members);
    }
}

void VKTFetchedResultsController::updateGroups(
    QList<VKTFetchedResultsGroup> *groups, QList<Platform::ManagedObject *> *groupedFetchedObjects,
    const QHash<Platform::ManagedObject *, QVariantList> &leavingGroups,
    const QList<Platform::ManagedObject *> &comingObjects) const
{
    State &state = *m_state;
    // The groups as they were; only those an object left or joined are copied and changed.
    struct Group
    {
        QVariant value;
        Platform::Range oldRange;
        bool touched = false;
        QList<ManagedObject *> members;
    };
    QList<Group> work;
    work.reserve(m_groups.size() + comingObjects.size());
    QHash<VKTGroupingValue::Key, qsizetype> byValue;
    for (const VKTFetchedResultsGroup &group : std::as_const(m_groups)) {
        byValue.insert(VKTGroupingValue::Key { group.object() }, work.size());
        work.append({ group.object(), group.range(), false, {} });
    }
    const auto touch = [&](const QVariant &value) -> Group & {
        const VKTGroupingValue::Key key { Platform::isNil(value) ? QVariant() : value };
        auto found = byValue.constFind(key);
        if (found == byValue.constEnd()) {
            found = byValue.insert(key, work.size());
            work.append({ key.value, Platform::Range(0, 0), true, {} });
        }
        Group &group = work[*found];
        if (!group.touched) {
            group.touched = true;
            group.members = m_grouped.mid(qsizetype(group.oldRange.location),
                                          qsizetype(group.oldRange.length));
        }
        return group;
    };
    for (auto it = leavingGroups.cbegin(); it != leavingGroups.cend(); ++it) {
        for (const QVariant &value : it.value())
            touch(value).members.removeOne(it.key());
    }
    const QList<Platform::SortDescriptor> &descriptors = state.readDescriptors;
    for (ManagedObject *object : comingObjects) {
        const FetchedEntry &entry = *state.entries.constFind(object);
        for (const QVariant &value : entry.groupValues) {
            QList<ManagedObject *> &members = touch(value).members;
            const auto at = std::lower_bound(
                members.begin(), members.end(), entry,
                [&](ManagedObject *member, const FetchedEntry &e) {
                    return compareEntries(*state.entries.constFind(member), e, descriptors) < 0;
                });
            members.insert(at, object);
        }
    }

    // The order: by the group sort keys (the group without a value last), ties and groups
    // without sort descriptors by where their values first occur.
    QList<qsizetype> order;
    order.reserve(work.size());
    for (qsizetype i = 0; i < work.size(); ++i) {
        const Group &group = work.at(i);
        if (group.touched ? !group.members.isEmpty() : group.oldRange.length > 0)
            order.append(i);
    }
    const auto firstMember = [&](qsizetype i) {
        const Group &group = work.at(i);
        return group.touched ? group.members.constFirst()
                             : m_grouped.at(qsizetype(group.oldRange.location));
    };
    const auto firstOccurrence = [&](qsizetype a, qsizetype b) {
        ManagedObject *x = firstMember(a);
        ManagedObject *y = firstMember(b);
        if (x != y)
            return compareEntries(*state.entries.constFind(x), *state.entries.constFind(y),
                                  descriptors)
                < 0;
        const QVariantList &values = state.entries.constFind(x)->groupValues;
        const auto indexOf = [&](const QVariant &value) {
            for (qsizetype k = 0; k < values.size(); ++k) {
                if (VKTGroupingValue::isSame(values.at(k), value))
                    return k;
            }
            return values.size();
        };
        return indexOf(work.at(a).value) < indexOf(work.at(b).value);
    };
    if (m_groupSortDescriptors.isEmpty()) {
        std::sort(order.begin(), order.end(), firstOccurrence);
    } else {
        const Platform::KeyValueAccess &access = VKTGroupingValue::objectKeyValueAccess();
        QHash<VKTGroupingValue::Key, QVariantList> keys;
        qsizetype nullGroup = -1;
        QList<qsizetype> valued;
        valued.reserve(order.size());
        for (qsizetype i : std::as_const(order)) {
            const QVariant &value = work.at(i).value;
            if (Platform::isNil(value)) {
                nullGroup = i;
                continue;
            }
            valued.append(i);
            const VKTGroupingValue::Key key { value };
            const QVariantList read = groupSortKeysOf(access, value, m_groupSortDescriptors);
            const auto before = state.groupKeys.constFind(key);
            if (before != state.groupKeys.constEnd() && *before != read)
                state.rekeyedGroups.insert(key);
            keys.insert(key, read);
        }
        std::sort(valued.begin(), valued.end(), [&](qsizetype a, qsizetype b) {
            const int c
                = compareGroupSortKeys(*keys.constFind(VKTGroupingValue::Key { work.at(a).value }),
                                       *keys.constFind(VKTGroupingValue::Key { work.at(b).value }),
                                       m_groupSortDescriptors);
            return c != 0 ? c < 0 : firstOccurrence(a, b);
        });
        if (nullGroup >= 0)
            valued.append(nullGroup);
        order = std::move(valued);
        state.groupKeys = std::move(keys);
    }
    groups->clear();
    groupedFetchedObjects->clear();
    groups->reserve(order.size());
    groupedFetchedObjects->reserve(m_grouped.size() + comingObjects.size());
    for (qsizetype i : std::as_const(order)) {
        const Group &group = work.at(i);
        const qsizetype location = groupedFetchedObjects->size();
        if (group.touched)
            groupedFetchedObjects->append(group.members);
        else
            groupedFetchedObjects->append(m_grouped.mid(qsizetype(group.oldRange.location),
                                                        qsizetype(group.oldRange.length)));
        groups->append(VKTFetchedResultsGroup(
            group.value, Platform::Range(location, groupedFetchedObjects->size() - location)));
    }
}

void VKTFetchedResultsController::applyToList(const VKTManagedObjectSet &candidates,
                                              const VKTManagedObjectSet &removed,
                                              const VKTManagedObjectSet &updatedObjects,
                                              bool readAll)
{
    State &state = *m_state;
    const QList<Platform::SortDescriptor> descriptors
        = m_sortDescriptors.value_or(m_fetchRequest.sortDescriptors);
    // Entries read for another order or other groups compare with nothing: all move.
    const bool reordered
        = descriptors != state.readDescriptors || m_groupsKeyPath != state.readGroupsKeyPath;
    // Only the directions changed, and the keys read for the old order are still the objects'
    // values: the listed objects are sorted by the keys they hold, none is read again.
    const bool reusesKeys = std::exchange(state.keysStayCurrent, false) && reordered
        && m_groupsKeyPath == state.readGroupsKeyPath
        && sameKeysRead(descriptors, state.readDescriptors);
    const Platform::KeyValueAccess &access = VKTGroupingValue::objectKeyValueAccess();
    QList<QStringList> components;
    for (const Platform::SortDescriptor &descriptor : descriptors)
        components.append(descriptor.keyPathComponents());

    const auto readEntry = [&](ManagedObject *object) {
        FetchedEntry entry;
        const QVariant variant = Platform::objectVariant(object);
        readSortKeys(entry, variant, access, descriptors, components);
        entry.identifierKey = fetchedResultsIdentifierKey(object);
        if (!m_groupsKeyPath.isEmpty()) {
            const QVariant value = object->valueForKeyPath(m_groupsKeyPath);
            QVariantList values;
            const auto add = [&](const QVariant &element) {
                for (const QVariant &known : std::as_const(values)) {
                    if (VKTGroupingValue::isEqual(known, element)
                        || (Platform::isNil(known) && Platform::isNil(element)))
                        return;
                }
                values.append(Platform::isNil(element) ? QVariant() : element);
            };
            if (Platform::ToMany::isToMany(value)) {
                const QVariantList elements = Platform::ToMany::elements(value);
                if (elements.isEmpty())
                    add(QVariant());
                for (const QVariant &element : elements)
                    add(element);
            } else {
                add(value);
            }
            entry.groupValues = values;
        }
        return entry;
    };
    const auto isMember = [&](ManagedObject *object) {
        if (object->isDeleted() || !state.pristine.contains(object))
            return false;
        return m_filterPredicate.isNull()
            || m_filterPredicate.evaluate(Platform::objectVariant(object), access);
    };
    // A list answered from the kept one: the objects that come were read for this order and
    // these groups, and nothing changed since.
    const State::Kept *kept = state.comesFromKept && state.kept && !reordered
            && state.kept->descriptors == descriptors
            && state.kept->groupsKeyPath == m_groupsKeyPath
        ? &*state.kept
        : nullptr;
    const auto keptEntry = [&](ManagedObject *object) -> const FetchedEntry * {
        if (!kept)
            return nullptr;
        const auto found = kept->entries.constFind(object);
        return found == kept->entries.constEnd() ? nullptr : &*found;
    };

    // The listed objects as the list shows them, which is mostly the order they were made and
    // lie in memory in (a list of many is read far faster so than in the records' hash order);
    // the records' order when the list and the records differ (the list holds each object
    // once: it is made from the records).
    QList<ManagedObject *> listedInListOrder;
    if (reordered) {
        if (m_fetchedObjects.size() == state.entries.size()
            && std::all_of(m_fetchedObjects.cbegin(), m_fetchedObjects.cend(),
                           [&](ManagedObject *object) { return state.entries.contains(object); }))
            listedInListOrder = m_fetchedObjects;
        if (listedInListOrder.size() != state.entries.size()) {
            listedInListOrder.clear();
            for (auto it = state.entries.cbegin(); it != state.entries.cend(); ++it)
                listedInListOrder.append(it.key());
        }
    }
    // The objects named, the listed ones in that order first when all are read again.
    QList<ManagedObject *> candidateOrder;
    // Every listed object is named (a whole list read again): none is left to read after them.
    bool allListedNamed = false;
    if (reordered) {
        candidateOrder.reserve(candidates.size());
        for (ManagedObject *object : std::as_const(listedInListOrder)) {
            if (candidates.contains(object))
                candidateOrder.append(object);
        }
        allListedNamed = candidateOrder.size() == listedInListOrder.size();
        if (candidateOrder.size() != candidates.size()) {
            const auto appendNew = [&](ManagedObject *object) {
                if (!state.entries.contains(object))
                    candidateOrder.append(object);
            };
            if (state.fetchOrder && state.fetchOrder->size() == candidates.size())
                std::for_each(state.fetchOrder->cbegin(), state.fetchOrder->cend(), appendNew);
            else
                std::for_each(candidates.cbegin(), candidates.cend(), appendNew);
        }
    } else if (state.fetchOrder && state.fetchOrder->size() == candidates.size()) {
        candidateOrder = *state.fetchOrder;
    } else {
        candidateOrder = candidates.values();
    }

    // The objects whose keys are read below, their relationships at once.
    {
        QList<ManagedObject *> read;
        for (ManagedObject *object : std::as_const(candidateOrder)) {
            if (!removed.contains(object) && !object->isDeleted()
                && !(reusesKeys && state.entries.contains(object)) && !keptEntry(object))
                read.append(object);
        }
        if (reordered && !reusesKeys && !allListedNamed) {
            for (ManagedObject *object : listedInListOrder) {
                if (!candidates.contains(object) && !removed.contains(object))
                    read.append(object);
            }
        }
        prefetchKeyPathRelationships(read, descriptors, m_groupsKeyPath);
    }

    // What leaves, what comes, what moves; the rest keeps its place.
    QList<ManagedObject *> leaving;
    QList<std::pair<ManagedObject *, FetchedEntry>> coming;
    for (ManagedObject *object : removed) {
        if (state.entries.contains(object))
            leaving.append(object);
    }
    QHash<ManagedObject *, FetchedEntry> refreshedEntries;
    // Under another order every member comes again at its new place: what the list holds of an
    // object counts only where its keys are kept.
    const bool looksUpListed = !reordered || reusesKeys;
    if (reordered)
        coming.reserve(candidateOrder.size() + listedInListOrder.size());
    for (ManagedObject *object : std::as_const(candidateOrder)) {
        if (removed.contains(object))
            continue;
        const auto listed
            = looksUpListed ? state.entries.constFind(object) : state.entries.constEnd();
        const bool wasListed = listed != state.entries.constEnd();
        if (!isMember(object)) {
            if (wasListed)
                leaving.append(object);
            continue;
        }
        if (!wasListed) {
            const FetchedEntry *known = keptEntry(object);
            coming.append({ object, known ? *known : readEntry(object) });
            continue;
        }
        FetchedEntry entry = reusesKeys ? *listed : readEntry(object);
        if (reordered || compareEntries(*listed, entry, descriptors) != 0
            || !sameGroupValues(listed->groupValues, entry.groupValues)) {
            leaving.append(object);
            coming.append({ object, std::move(entry) });
        } else {
            refreshedEntries.insert(object, std::move(entry));
        }
    }
    if (reordered && !allListedNamed) {
        // Objects not named again still sit under the old order: they move too.
        for (ManagedObject *object : std::as_const(listedInListOrder)) {
            if (!candidates.contains(object) && !removed.contains(object)) {
                leaving.append(object);
                coming.append(
                    { object, reusesKeys ? *state.entries.constFind(object) : readEntry(object) });
            }
        }
    }

    // The new sorted list: the old one without what leaves, with what comes at its sorted
    // positions, found by binary search over the entries as they were read.
    const QList<ManagedObject *> &old = m_fetchedObjects;
    const qsizetype n = old.size();
    const auto entryAt = [&](qsizetype position) -> const FetchedEntry & {
        return *state.entries.constFind(old.at(position));
    };
    const auto lowerBound = [&](const FetchedEntry &entry) {
        qsizetype low = 0;
        qsizetype high = n;
        while (low < high) {
            const qsizetype middle = low + (high - low) / 2;
            if (compareEntries(entryAt(middle), entry, state.readDescriptors) < 0)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    };
    QList<ManagedObject *> sorted;
    // The old groups of the objects that leave, and the objects that come (in order).
    QHash<ManagedObject *, QVariantList> leavingGroups;
    QList<ManagedObject *> comingObjects;
    if (reordered) {
        // Another order: the entries cannot be searched with it, so everything is sorted again.
        // The entries are sorted in the order they were read (the order they lie in), then
        // kept by object. Under another order no entry is refreshed in place: all come.
        std::vector<std::pair<ManagedObject *, const FetchedEntry *>> read;
        read.reserve(size_t(coming.size()));
        for (const auto &[object, entry] : std::as_const(coming))
            read.emplace_back(object, &entry);
        sorted = sortedByEntries(read, descriptors);
        QHash<ManagedObject *, FetchedEntry> fresh;
        fresh.reserve(coming.size());
        for (auto &[object, entry] : coming)
            fresh.insert(object, std::move(entry));
        if (fresh.size() != coming.size()) {
            // An object read twice holds its last reading, and is listed once.
            read.clear();
            for (auto it = fresh.cbegin(); it != fresh.cend(); ++it)
                read.emplace_back(it.key(), &it.value());
            sorted = sortedByEntries(read, descriptors);
        }
        state.entries = std::move(fresh);
        state.everythingChanged = true;
        state.changed.clear();
    } else if (n > 0 && leaving.size() == n && coming.isEmpty() && refreshedEntries.isEmpty()) {
        // Every listed object leaves (a list emptied while a filter's result is computed): the
        // records go as a whole, and the report is the same as for each one leaving.
        state.entries.clear();
        state.everythingChanged = true;
        state.changed.clear();
    } else {
        // Positions are searched for a few objects; when many leave or come (a filter given
        // or taken away), one walk over the old list costs fewer comparisons than a binary
        // search for each.
        const auto searchCost = [n](qsizetype searches) {
            return searches * qsizetype(std::bit_width(quint64(n) + 1));
        };
        QList<qsizetype> leavingAt;
        leavingAt.reserve(leaving.size());
        if (searchCost(leaving.size()) > n) {
            const QSet<ManagedObject *> leavingSet(leaving.cbegin(), leaving.cend());
            for (qsizetype position = 0; position < n; ++position) {
                if (leavingSet.contains(old.at(position)))
                    leavingAt.append(position);
            }
        } else {
            for (ManagedObject *object : std::as_const(leaving)) {
                const FetchedEntry &entry = *state.entries.constFind(object);
                qsizetype position = lowerBound(entry);
                while (position < n && old.at(position) != object
                       && compareEntries(entryAt(position), entry, state.readDescriptors) == 0)
                    ++position;
                if (position >= n || old.at(position) != object)
                    position = old.indexOf(object);
                if (position >= 0)
                    leavingAt.append(position);
            }
            std::sort(leavingAt.begin(), leavingAt.end());
            leavingAt.erase(std::unique(leavingAt.begin(), leavingAt.end()), leavingAt.end());
        }
        {
            // Objects that all come from the kept list come in its order, which is theirs.
            QHash<ManagedObject *, qsizetype> keptComing;
            if (kept && coming.size() > 1) {
                keptComing.reserve(coming.size());
                for (qsizetype k = 0; k < coming.size(); ++k) {
                    if (!keptEntry(coming.at(k).first)) {
                        keptComing.clear();
                        break;
                    }
                    keptComing.insert(coming.at(k).first, k);
                }
            }
            std::vector<quint32> positions;
            positions.reserve(size_t(coming.size()));
            if (!keptComing.isEmpty() && keptComing.size() == coming.size()) {
                for (ManagedObject *object : kept->sorted) {
                    const auto at = keptComing.constFind(object);
                    if (at != keptComing.constEnd())
                        positions.push_back(quint32(*at));
                }
            }
            if (qsizetype(positions.size()) != coming.size()) {
                std::vector<std::pair<ManagedObject *, const FetchedEntry *>> read;
                read.reserve(size_t(coming.size()));
                for (const auto &[object, entry] : std::as_const(coming))
                    read.emplace_back(object, &entry);
                positions = sortedPositions(read, descriptors);
            }
            QList<std::pair<ManagedObject *, FetchedEntry>> inOrder;
            inOrder.reserve(coming.size());
            for (const quint32 at : positions)
                inOrder.append(std::move(coming[at]));
            coming = std::move(inOrder);
        }
        QList<qsizetype> comingAt;
        comingAt.reserve(coming.size());
        if (searchCost(coming.size()) > n + coming.size()) {
            // The objects that come are in order: each one's place is at or after the last.
            qsizetype position = 0;
            for (const auto &[object, entry] : std::as_const(coming)) {
                while (position < n
                       && compareEntries(entryAt(position), entry, state.readDescriptors) < 0)
                    ++position;
                comingAt.append(position);
            }
        } else {
            for (const auto &[object, entry] : std::as_const(coming))
                comingAt.append(lowerBound(entry));
        }
        sorted.reserve(n - leavingAt.size() + coming.size());
        qsizetype i = 0;
        qsizetype a = 0;
        qsizetype b = 0;
        while (true) {
            const qsizetype nextComing = a < comingAt.size() ? comingAt.at(a) : n;
            const qsizetype nextLeaving = b < leavingAt.size() ? leavingAt.at(b) : n;
            const qsizetype stop = std::min(nextComing, nextLeaving);
            if (stop > i) {
                sorted.append(old.mid(i, stop - i));
                i = stop;
            }
            if (a < comingAt.size() && comingAt.at(a) == i) {
                sorted.append(coming.at(a).first);
                ++a;
                continue;
            }
            if (b < leavingAt.size() && leavingAt.at(b) == i) {
                ++i;
                ++b;
                continue;
            }
            if (i >= n)
                break;
        }
        state.changed.clear();
        state.everythingChanged = false;
        for (ManagedObject *object : std::as_const(leaving)) {
            state.changed.insert(object);
            const auto gone = state.entries.constFind(object);
            if (gone != state.entries.constEnd()) {
                leavingGroups.insert(object, gone->groupValues);
                state.entries.erase(gone);
            }
        }
        for (auto &[object, entry] : coming) {
            state.changed.insert(object);
            comingObjects.append(object);
            state.entries.insert(object, std::move(entry));
        }
        for (auto it = refreshedEntries.begin(); it != refreshedEntries.end(); ++it)
            state.entries.insert(it.key(), std::move(it.value()));
    }
    state.readDescriptors = descriptors;
    state.readGroupsKeyPath = m_groupsKeyPath;

    state.rekeyedGroups.clear();
    QList<VKTFetchedResultsGroup> groups;
    QList<ManagedObject *> grouped;
    if (!m_groupsKeyPath.isEmpty() && !state.everythingChanged && !m_groups.isEmpty())
        updateGroups(&groups, &grouped, leavingGroups, comingObjects);
    else
        calculateGroups(&groups, &grouped, sorted);

    VKTFetchedResultsControllerDelegate *delegate = m_delegate;
    if (!delegate || !delegate->wantsChangeReports()) {
        state.invalidated = false;
        commitState(std::move(sorted), std::move(groups), std::move(grouped));
        return;
    }
    QList<VKTFetchedResultsObjectChange> changes
        = calculateChangesWithGroupedFetchedObjects(grouped, groups, updatedObjects);
    if (std::exchange(state.invalidated, false) && state.shownGroups > 0) {
        // The groups shown before the reset go as a whole; their records are forgotten with
        // the objects, so they come without grouping values.
        QVariantList gone;
        for (qsizetype g = 0; g < state.shownGroups; ++g)
            gone.append(
                QVariant::fromValue(VKTFetchedResultsGroup(QVariant(), Platform::Range(0, 0))));
        changes.prepend(VKTFetchedResultsObjectChange::deletionChangeWithObjects(
            gone, Platform::NotFound, Platform::Range(0, state.shownGroups)));
    }
    const qsizetype priorGroupCount = m_groups.size();
    commitState(std::move(sorted), std::move(groups), std::move(grouped));
    state.reporting = true;
    const auto reported = qScopeGuard([&] { state.reporting = false; });
    state.shownGroups = priorGroupCount;
    delegate->controllerWillChangeContent(this);
    if (m_delegate == delegate)
        reportChanges(changes, priorGroupCount);
    if (m_delegate == delegate)
        delegate->controllerDidChangeContent(this);
}

void VKTFetchedResultsController::commitState(QList<Platform::ManagedObject *> sorted,
                                              QList<VKTFetchedResultsGroup> groups,
                                              QList<Platform::ManagedObject *> grouped)
{
    m_fetchedObjects = std::move(sorted);
    m_groups = std::move(groups);
    if (m_groupsKeyPath.isEmpty())
        m_grouped = m_fetchedObjects;
    else
        m_grouped = std::move(grouped);
    m_state->groupIndexOfValue.clear();
    for (qsizetype g = 0; g < m_groups.size(); ++g)
        m_state->groupIndexOfValue.insert(VKTGroupingValue::Key { m_groups.at(g).object() }, g);
    calculateIndexes();
}

void VKTFetchedResultsController::reportChanges(const QList<VKTFetchedResultsObjectChange> &changes,
                                                qsizetype priorGroupCount)
{
    VKTFetchedResultsControllerDelegate *delegate = m_delegate;
    State &state = *m_state;
    for (const VKTFetchedResultsObjectChange &change : changes) {
        // The delegate may be cleared by a report, or reset the context, which frees the
        // objects of the reports still to come.
        if (m_delegate != delegate || state.invalidated)
            return;
        if (change.groupIndex() == Platform::NotFound) {
            if (change.changeType() == VKTFetchedResultsChangeInsert)
                state.shownGroups += qsizetype(change.range().length);
            else if (change.changeType() == VKTFetchedResultsChangeDelete)
                state.shownGroups -= qsizetype(change.range().length);
            QList<VKTFetchedResultsGroup> changedGroups;
            for (const QVariant &group : change.objects())
                changedGroups.append(group.value<VKTFetchedResultsGroup>());
            delegate->didChangeGroups(this, changedGroups, change.range(), change.changeType());
        } else {
            QList<Platform::ManagedObject *> changedObjects;
            for (const QVariant &object : change.objects())
                changedObjects.append(Platform::objectCast<Platform::ManagedObject>(object));
            delegate->didChangeObjects(this, changedObjects, change.groupIndex(), change.range(),
                                       change.changeType());
        }
    }
}

QList<VKTFetchedResultsObjectChange>
VKTFetchedResultsController::calculateChangesWithGroupedFetchedObjects(
    const QList<Platform::ManagedObject *> &grouped, const QList<VKTFetchedResultsGroup> &groups,
    const VKTManagedObjectSet &updatedObjects) const
{
    const QList<VKTFetchedResultsGroup> &priorGroups = m_groups;
    const QList<Platform::ManagedObject *> &priorGrouped = m_grouped;
    const State &state = *m_state;
    const bool everything = state.everythingChanged;
    const auto objectChanged
        = [&](ManagedObject *object) { return everything || state.changed.contains(object); };

    const FetchedResultsUpdateBlock<Platform::ManagedObject *> objectUpdates
        = [&](const QList<Platform::ManagedObject *> &objects, qint64 bLocation, qint64 bLength,
              qint64, qint64) {
              QList<VKTFetchedResultsObjectChange> updates;
              if (updatedObjects.isEmpty())
                  return updates;
              qint64 start = -1;
              const auto flush = [&](qint64 end) {
                  if (start < 0)
                      return;
                  updates.append(VKTFetchedResultsObjectChange::updateChangeWithObjects(
                      objectVariants(objects.mid(start, end - start)), Platform::NotFound,
                      Platform::Range(start, end - start)));
                  start = -1;
              };
              for (qint64 i = bLocation; i < bLocation + bLength; ++i) {
                  if (updatedObjects.contains(objects.at(i))) {
                      if (start < 0)
                          start = i;
                  } else {
                      flush(i);
                  }
              }
              flush(bLocation + bLength);
              return updates;
          };

    QHash<VKTGroupingValue::Key, qsizetype> newIndex;
    QHash<VKTGroupingValue::Key, qsizetype> oldIndex;
    for (qsizetype g = 0; g < groups.size(); ++g)
        newIndex.insert(VKTGroupingValue::Key { groups.at(g).object() }, g);
    for (qsizetype g = 0; g < priorGroups.size(); ++g)
        oldIndex.insert(VKTGroupingValue::Key { priorGroups.at(g).object() }, g);
    // A group may have moved when it is new or gone, when its first member is another or
    // moved, or when its sort keys changed; the others keep their order.
    const auto groupChanged =
        [&](const QList<VKTFetchedResultsGroup> &list, const QList<ManagedObject *> &members,
            const QList<VKTFetchedResultsGroup> &other, const QList<ManagedObject *> &otherMembers,
            const QHash<VKTGroupingValue::Key, qsizetype> &otherIndexes, qsizetype index) {
            if (everything)
                return true;
            const VKTFetchedResultsGroup &group = list.at(index);
            const VKTGroupingValue::Key key { group.object() };
            if (state.rekeyedGroups.contains(key))
                return true;
            const qsizetype otherIndex = otherIndexes.value(key, -1);
            if (otherIndex < 0)
                return true;
            const VKTFetchedResultsGroup &counterpart = other.at(otherIndex);
            if (group.range().length == 0 || counterpart.range().length == 0)
                return group.range().length != counterpart.range().length;
            ManagedObject *first = members.at(group.range().location);
            return first != otherMembers.at(counterpart.range().location) || objectChanged(first);
        };

    const FetchedResultsUpdateBlock<VKTFetchedResultsGroup> groupRuns
        = [&](const QList<VKTFetchedResultsGroup> &, qint64 bLocation, qint64 bLength,
              qint64 aLocation, qint64) {
              QList<VKTFetchedResultsObjectChange> changes;
              for (qint64 i = 0; i < bLength; ++i) {
                  const VKTFetchedResultsGroup &prior = priorGroups.at(aLocation + i);
                  const VKTFetchedResultsGroup &group = groups.at(bLocation + i);
                  const qint64 groupIndex = bLocation + i;
                  const QList<ManagedObject *> newMembers
                      = grouped.mid(group.range().location, group.range().length);
                  const QList<ManagedObject *> oldMembers
                      = priorGrouped.mid(prior.range().location, prior.range().length);
                  QList<VKTFetchedResultsObjectChange> objectChanges
                      = calculateChangesForObjects<Platform::ManagedObject *>(
                          newMembers, oldMembers, {}, objectUpdates,
                          [&](qsizetype k) { return objectChanged(oldMembers.at(k)); },
                          [&](qsizetype k) { return objectChanged(newMembers.at(k)); });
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
    return calculateChangesForObjects<VKTFetchedResultsGroup>(
        groups, priorGroups, sameGroup, groupRuns,
        [&](qsizetype g) {
            return groupChanged(priorGroups, priorGrouped, groups, grouped, newIndex, g);
        },
        [&](qsizetype g) {
            return groupChanged(groups, grouped, priorGroups, priorGrouped, oldIndex, g);
        });
}

void VKTFetchedResultsController::contextDidChange(const Platform::Notification &notification)
{
    takeNotifications({ notification });
    drainPendingChanges();
}

void VKTFetchedResultsController::takeNotifications(
    const QList<Platform::Notification> &notifications)
{
    State &state = *m_state;
    for (const Platform::Notification &notification : notifications) {
        if (notification.userInfo.contains(Platform::NSInvalidatedAllObjectsKey)) {
            // What came before names objects the reset frees; the refetch covers it all.
            state.pending.clear();
            if (state.draining)
                forgetObjectsForReset();
        }
        state.pending.append(notification);
    }
}

void VKTFetchedResultsController::forgetObjectsForReset()
{
    State &state = *m_state;
    if (!state.invalidated && !state.reporting)
        state.shownGroups = m_groups.size();
    state.invalidated = true;
    state.kept.reset();
    state.entries.clear();
    state.pristine.clear();
    state.changed.clear();
    state.groupKeys.clear();
    state.groupIndexOfValue.clear();
    state.rekeyedGroups.clear();
    m_pristine.clear();
    m_fetchedObjects.clear();
    m_grouped.clear();
    m_groups.clear();
    calculateIndexes();
}

void VKTFetchedResultsController::drainPendingChanges()
{
    State &state = *m_state;
    if (state.draining)
        return;
    state.draining = true;
    const auto done = qScopeGuard([&] { state.draining = false; });
    // What arrives during a report (a delegate changing the context) waits for the end of
    // that bracket and is applied with whatever else came meanwhile.
    while (!state.pending.isEmpty()) {
        Batch batch;
        for (const Platform::Notification &notification : std::exchange(state.pending, {}))
            batch.add(notification);
        applyBatch(batch);
    }
}

void VKTFetchedResultsController::knowDependencies(const Platform::EntityDescription *entity,
                                                   const Platform::ManagedObject *sample)
{
    State &state = *m_state;
    if (state.dependenciesKnown && !state.listReads.provisional)
        return;
    state.fetchReads = {};
    state.listReads = {};
    QList<QStringList> fetchPaths;
    collectPredicatePaths(m_fetchRequest.predicate, &fetchPaths);
    for (const QStringList &path : std::as_const(fetchPaths))
        state.fetchReads.walk(entity, path, 0, sample, 0);
    state.listReads.endsRead = true;
    QList<QStringList> listPaths;
    collectPredicatePaths(m_filterPredicate, &listPaths);
    for (const Platform::SortDescriptor &descriptor :
         m_sortDescriptors.value_or(m_fetchRequest.sortDescriptors))
        listPaths.append(descriptor.keyPathComponents());
    if (!m_groupsKeyPath.isEmpty())
        listPaths.append(m_groupsKeyPath.split(u'.'));
    for (const QStringList &path : std::as_const(listPaths))
        state.listReads.walk(entity, path, 0, sample, 0);
    state.dependenciesKnown = true;
}

void VKTFetchedResultsController::applyBatch(Batch &batch)
{
    State &state = *m_state;
    // What changed is applied to the list only: the kept one would hold old keys.
    state.kept.reset();
    // A change the list cannot follow in place asks the store, whatever is known of it.
    const auto readStore = [&](const VKTManagedObjectSet &objects) {
        state.readsStore = true;
        const auto done = qScopeGuard([&] { state.readsStore = false; });
        performFetchWithUpdatedObjects(objects, nullptr);
    };
    VKTManagedObjectSet updated = batch.updated;
    if (m_delegate) {
        const VKTManagedObjectSet related
            = m_delegate->relatedObjectsForInsertedObjects(batch.inserted, updated, batch.deleted);
        // A reset there freed the objects of this batch; the reset's own notification follows.
        if (state.invalidated && !batch.invalidatedAll)
            return;
        if (!related.isEmpty())
            updated.unite(related);
    }
    const Platform::EntityDescription *entity
        = m_context->model().entityNamed(m_fetchRequest.entityName);
    const bool refetch = batch.invalidatedAll || state.configurationChanged || !entity
        || m_fetchRequest.fetchLimit > 0 || m_fetchRequest.fetchOffset > 0
        || !m_fetchRequest.includesPendingChanges;
    if (refetch) {
        readStore(updated);
        return;
    }
    const bool subentities = m_fetchRequest.includesSubentities;

    VKTManagedObjectSet candidates;
    VKTManagedObjectSet removed;
    ManagedObject *sample = m_fetchedObjects.isEmpty() ? nullptr : m_fetchedObjects.constFirst();
    for (const VKTManagedObjectSet *set : { &batch.inserted, &updated, &batch.refreshed }) {
        for (ManagedObject *object : *set) {
            if (!batch.deleted.contains(object)
                && entityMatches(object->entity(), entity, subentities)) {
                candidates.insert(object);
                if (!sample && !object->isDeleted())
                    sample = object;
            }
        }
    }
    for (ManagedObject *object : std::as_const(batch.deleted)) {
        if (entityMatches(object->entity(), entity, subentities))
            removed.insert(object);
    }

    knowDependencies(entity, sample);
    // A change to an object that a key path reads from elsewhere reaches listed objects the
    // notification does not name: those whose paths pass through it now, found over the
    // inverses (an object whose path passed through it before is named itself, as its path
    // changed on the way). Without an inverse to walk back, or for a deleted object, every
    // listed object is read again.
    bool readAll = false;
    VKTManagedObjectSet reached;
    for (const VKTManagedObjectSet *set :
         { &batch.inserted, &batch.updated, &batch.deleted, &batch.refreshed }) {
        for (ManagedObject *object : *set) {
            const Platform::EntityDescription &own = object->entity();
            const bool listed = entityMatches(own, entity, subentities);
            if ((state.fetchReads.anything && !listed) || state.fetchReads.reads(own)) {
                readStore(updated);
                return;
            }
            if (readAll)
                continue;
            if (state.listReads.anything && !listed)
                readAll = true;
            else if (state.listReads.reads(own)
                     && (set == &batch.deleted || !state.listReads.reach(object, &reached)))
                readAll = true;
        }
    }
    if (state.listReads.anything && !state.listReads.provisional && !candidates.isEmpty())
        readAll = true;

    // The pristine list follows the fetch request's predicate for the objects named.
    const Platform::KeyValueAccess &access = VKTGroupingValue::objectKeyValueAccess();
    QList<ManagedObject *> leftPristine;
    for (ManagedObject *object : std::as_const(removed)) {
        if (state.pristine.remove(object))
            leftPristine.append(object);
    }
    for (ManagedObject *object : std::as_const(candidates)) {
        const bool fetched = !object->isDeleted()
            && (m_fetchRequest.predicate.isNull()
                || m_fetchRequest.predicate.evaluate(Platform::objectVariant(object), access));
        if (fetched && !state.pristine.contains(object)) {
            state.pristine.insert(object);
            m_pristine.append(object);
        } else if (!fetched && state.pristine.remove(object)) {
            leftPristine.append(object);
        }
    }
    // A few objects that go are found by a scan of the pointers; many by one pass over the set.
    if (leftPristine.size() <= 16) {
        for (ManagedObject *object : std::as_const(leftPristine))
            m_pristine.removeOne(object);
    } else {
        m_pristine.removeIf(
            [&](ManagedObject *object) { return !state.pristine.contains(object); });
    }
    if (readAll) {
        for (ManagedObject *object : std::as_const(m_pristine))
            candidates.insert(object);
    } else {
        for (ManagedObject *object : std::as_const(reached)) {
            if (!batch.deleted.contains(object) && state.pristine.contains(object))
                candidates.insert(object);
        }
    }
    applyToList(candidates, removed, updated, readAll);
}
