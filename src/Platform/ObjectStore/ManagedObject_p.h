#pragma once

// The inside of a managed object, shared by the object and its context.

#include "Platform/Foundation/Range.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/StoreValues.h"

#include <QHash>
#include <QList>
#include <QSharedData>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace Platform {

class EntityDescription;
class RelationshipDescription;

// While one is open on a thread (the outermost counts), validating objects on that thread keeps
// the validators it finds for each class and entity, rather than looking up every key of every
// object by name. Open only where the objects' model outlives it (one validation pass).
class ValidatorTableScope
{
public:
    ValidatorTableScope();
    ~ValidatorTableScope();
    ValidatorTableScope(const ValidatorTableScope &) = delete;
    ValidatorTableScope &operator=(const ValidatorTableScope &) = delete;

private:
    struct Tables;
    std::unique_ptr<Tables> m_tables;
};

// The membership of a large relationship: the member pointers in an open-addressing table
// (linear probing, a power-of-two size, at most half full). The slot where the last search for
// an absent object ended is remembered, so adding that object next needs no second search.
class MemberIndex
{
public:
    explicit MemberIndex(qsizetype members);

    qsizetype size() const { return m_size; }
    bool contains(ManagedObject *object) const
    {
        size_t slot = home(object);
        while (ManagedObject *held = m_slots[slot]) {
            if (held == object)
                return true;
            slot = (slot + 1) & mask();
        }
        m_missed = object;
        m_missedSlot = slot;
        return false;
    }
    // Adds \a object; false when it is a member already. \a absent: the caller knows it is
    // not (the search then only looks for the free slot).
    bool insert(ManagedObject *object, bool absent = false)
    {
        if (m_missed != object) {
            if (absent)
                findFree(object);
            else if (contains(object))
                return false;
        }
        if (2 * (m_size + 1) > qsizetype(m_slots.size())) {
            grow();
            findFree(object);
        }
        m_slots[m_missedSlot] = object;
        ++m_size;
        m_missed = nullptr;
        return true;
    }
    bool remove(ManagedObject *object);
    // Makes room for \a members in all without growing again on the way.
    void reserve(qsizetype members);

private:
    void findFree(ManagedObject *object) const
    {
        size_t slot = home(object);
        while (m_slots[slot])
            slot = (slot + 1) & mask();
        m_missed = object;
        m_missedSlot = slot;
    }
    size_t mask() const { return m_slots.size() - 1; }
    size_t home(ManagedObject *object) const
    {
        // Fibonacci hashing: the high bits of the product, spread over the table.
        return size_t((quint64(quintptr(object)) * 0x9E3779B97F4A7C15ull) >> m_shift);
    }
    void grow() { rehash(m_slots.size() * 2); }
    void rehash(size_t slots);

    std::vector<ManagedObject *> m_slots; // nullptr: free
    qsizetype m_size = 0;
    int m_shift = 64;
    mutable ManagedObject *m_missed = nullptr;
    mutable size_t m_missedSlot = 0;
};

// The members of one relationship: distinct objects in order. A single member (every to-one)
// is kept inline; more are a list, searched linearly while small and through a MemberIndex
// from MemberSet::IndexedFrom members on. Members appended as known absent (the inverse end of
// a new object's to-one) go into the index only when it is next searched or changed otherwise,
// all at once: a large insert that nobody asks about never hashes them. Copies share their
// data.
class MemberSet
{
public:
    static constexpr qsizetype IndexedFrom = 16;
    using const_iterator = ManagedObject *const *;

    qsizetype count() const
    {
        if (const Many *many = m_many.constData())
            return many->values.size();
        return m_single ? 1 : 0;
    }
    bool isEmpty() const { return count() == 0; }
    ManagedObject *at(qsizetype index) const
    {
        const Many *many = m_many.constData();
        return many ? many->values.at(index) : m_single;
    }
    ManagedObject *first() const { return at(0); }
    QList<ManagedObject *> values() const
    {
        if (const Many *many = m_many.constData())
            return many->values;
        return m_single ? QList<ManagedObject *> { m_single } : QList<ManagedObject *>();
    }
    const_iterator begin() const
    {
        const Many *many = m_many.constData();
        return many ? many->values.constData() : &m_single;
    }
    const_iterator end() const { return begin() + count(); }

    bool contains(ManagedObject *object) const
    {
        const Many *many = m_many.constData();
        if (!many)
            return m_single && m_single == object;
        return many->index ? many->indexed().contains(object) : many->values.contains(object);
    }
    qint64 indexOf(ManagedObject *object) const
    {
        const Many *many = m_many.constData();
        if (!many)
            return m_single && m_single == object ? 0 : NotFound;
        if (many->index && !many->indexed().contains(object))
            return NotFound;
        const qsizetype index = many->values.indexOf(object);
        return index < 0 ? NotFound : index;
    }
    // Adds \a object at \a index (the end when out of range) unless present; \a absent: the
    // caller knows it is not a member (no membership test).
    bool insert(qsizetype index, ManagedObject *object, bool absent = false)
    {
        if (!object)
            return false;
        if (!m_many.constData()) {
            if (!m_single) {
                m_single = object;
                return true;
            }
            if (m_single == object)
                return false;
            Many *made = new Many;
            made->values.append(std::exchange(m_single, nullptr));
            m_many = made;
        } else if (!absent && contains(object)) {
            // Asked before the data is detached; a miss is remembered for the addition.
            return false;
        }
        Many *many = m_many.data();
        const qsizetype size = many->values.size();
        if (index < 0 || index > size)
            index = size;
        if (many->index) {
            if (absent && index == size)
                ++many->unindexed;
            else
                many->indexed().insert(object, absent);
        }
        many->values.insert(index, object);
        if (!many->index && many->values.size() >= IndexedFrom) {
            many->index.emplace(many->values.size());
            for (ManagedObject *member : std::as_const(many->values))
                many->index->insert(member);
        }
        return true;
    }
    bool append(ManagedObject *object) { return insert(count(), object); }
    bool remove(ManagedObject *object)
    {
        const qint64 index = indexOf(object);
        if (index == NotFound)
            return false;
        removeAt(qsizetype(index));
        return true;
    }
    void removeAt(qsizetype index)
    {
        if (!m_many.constData()) {
            m_single = nullptr;
            return;
        }
        Many *many = m_many.data();
        if (many->index)
            many->indexed().remove(many->values.at(index));
        many->values.removeAt(index);
        if (many->values.size() == 1) {
            m_single = many->values.first();
            m_many.reset();
            return;
        }
        if (many->values.size() < IndexedFrom)
            many->index.reset();
    }
    void clear()
    {
        m_single = nullptr;
        m_many.reset();
    }
    bool operator==(const MemberSet &other) const
    {
        return count() == other.count() && std::equal(begin(), end(), other.begin());
    }

private:
    // Two members and more.
    struct Many : QSharedData
    {
        QList<ManagedObject *> values;
        // From IndexedFrom members on: every member but the last `unindexed` ones. Brought up
        // to date by a search too, so both are filled in when the members are only read (the
        // sharers of the data hold the same members).
        mutable std::optional<MemberIndex> index;
        mutable qsizetype unindexed = 0;

        // The index with every member in it.
        MemberIndex &indexed() const
        {
            if (unindexed > 0) {
                index->reserve(values.size());
                for (qsizetype i = values.size() - unindexed; i < values.size(); ++i)
                    index->insert(values.at(i), true);
                unindexed = 0;
            }
            return *index;
        }
    };

    ManagedObject *m_single = nullptr; // the member while there is at most one
    QSharedDataPointer<Many> m_many;
};

// The members added to and removed from a to-many that is not loaded, relative to what lies
// below the context (the parent's members, or the store's): the inverse end of to-one changes,
// recorded without reading the members. Added ones were not members below, removed ones were.
struct MemberDelta : QSharedData
{
    MemberSet added;
    MemberSet removed;
};

// One relationship's value. Not loaded: the members are not known yet (a to-many nobody read,
// or a fault); the pending IDs then may already name them (a to-one read with its row), to be
// resolved to objects on first access. A to-one's pending ID is kept inline. A to-many that is
// not loaded may hold a delta, applied to the members when they are read.
struct RelationshipSlot
{
    bool loaded = false;
    bool hasPendingIDs = false;
    MemberSet members;
    std::variant<ObjectID, QList<ObjectID>> pendingIDs; // a to-one's (null: none), a to-many's
    QSharedDataPointer<MemberDelta> delta; // not loaded only; null: none

    bool hasDelta() const { return delta.constData() != nullptr; }
    // As a new object's slot is made: loaded, no members, nothing pending, no delta.
    bool isPristine() const
    {
        const ObjectID *one = std::get_if<ObjectID>(&pendingIDs);
        return loaded && !hasPendingIDs && members.isEmpty() && !delta.constData() && one
            && one->isNull();
    }
    void recordAddition(ManagedObject *object)
    {
        if (delta.constData() && delta.constData()->removed.contains(object))
            delta->removed.remove(object);
        else
            ensureDelta().added.append(object);
        dropEmptyDelta();
    }
    void recordRemoval(ManagedObject *object)
    {
        if (delta.constData() && delta.constData()->added.contains(object))
            delta->added.remove(object);
        else
            ensureDelta().removed.append(object);
        dropEmptyDelta();
    }
    // Forgets \a object in the delta (a member that is gone).
    void dropFromDelta(ManagedObject *object)
    {
        if (!delta.constData()
            || (!delta.constData()->added.contains(object)
                && !delta.constData()->removed.contains(object)))
            return;
        delta->added.remove(object);
        delta->removed.remove(object);
        dropEmptyDelta();
    }
    // \a members as read from below, with the delta applied.
    void applyDelta(MemberSet &members) const
    {
        if (const MemberDelta *d = delta.constData()) {
            for (ManagedObject *object : d->removed)
                members.remove(object);
            for (ManagedObject *object : d->added)
                members.append(object);
        }
    }
    bool sameDelta(const RelationshipSlot &other) const
    {
        const MemberDelta *a = delta.constData();
        const MemberDelta *b = other.delta.constData();
        if (a == b)
            return true;
        if (!a || !b)
            return false;
        const auto sameSet = [](const MemberSet &x, const MemberSet &y) {
            if (x.count() != y.count())
                return false;
            for (ManagedObject *object : x) {
                if (!y.contains(object))
                    return false;
            }
            return true;
        };
        return sameSet(a->added, b->added) && sameSet(a->removed, b->removed);
    }

    const ObjectID &pendingOne() const
    {
        static const ObjectID none;
        const ObjectID *one = std::get_if<ObjectID>(&pendingIDs);
        return one ? *one : none;
    }
    void setPending(const QList<ObjectID> &ids, bool toOne)
    {
        hasPendingIDs = true;
        if (toOne)
            pendingIDs = ids.value(0);
        else
            pendingIDs = ids;
    }
    void setPendingOne(const ObjectID &id)
    {
        hasPendingIDs = true;
        pendingIDs = id;
    }
    QList<ObjectID> pending() const
    {
        if (const QList<ObjectID> *many = std::get_if<QList<ObjectID>>(&pendingIDs))
            return *many;
        const ObjectID &one = std::get<ObjectID>(pendingIDs);
        return one.isNull() ? QList<ObjectID>() : QList<ObjectID> { one };
    }
    void clearPending()
    {
        hasPendingIDs = false;
        pendingIDs = ObjectID();
    }

private:
    MemberDelta &ensureDelta()
    {
        if (!delta.constData())
            delta = new MemberDelta;
        return *delta;
    }
    void dropEmptyDelta()
    {
        if (delta.constData() && delta.constData()->added.isEmpty()
            && delta.constData()->removed.isEmpty())
            delta.reset();
    }
};

// All values of an object: attributes in the entity's attribute order, relationships in its
// relationship order. Copies are cheap (implicitly shared containers).
struct ObjectState
{
    QList<QVariant> attributes;
    QList<RelationshipSlot> relationships;
};

// An object state that may be absent, held out of line: most objects never keep one, and the
// absent case costs a pointer. Copies copy the state (itself cheap to copy).
class OptionalState
{
public:
    OptionalState() = default;
    OptionalState(const OptionalState &other)
        : m_state(other.m_state ? std::make_unique<ObjectState>(*other.m_state) : nullptr)
    { }
    OptionalState &operator=(const OptionalState &other)
    {
        if (this != &other)
            m_state = other.m_state ? std::make_unique<ObjectState>(*other.m_state) : nullptr;
        return *this;
    }
    OptionalState &operator=(const ObjectState &state)
    {
        if (m_state)
            *m_state = state;
        else
            m_state = std::make_unique<ObjectState>(state);
        return *this;
    }

    explicit operator bool() const { return m_state != nullptr; }
    ObjectState &operator*() { return *m_state; }
    const ObjectState &operator*() const { return *m_state; }
    ObjectState *operator->() { return m_state.get(); }
    const ObjectState *operator->() const { return m_state.get(); }
    void reset() { m_state.reset(); }

private:
    std::unique_ptr<ObjectState> m_state;
};

// Values as they travel between contexts and from the store: relationships as IDs; a
// relationship that is not known is nullopt.
struct ObjectSnapshot
{
    ObjectID objectID; // exact: names the object's own entity
    QList<QVariant> attributes;
    QList<std::optional<QList<ObjectID>>> relationships;
};

struct ManagedObjectPrivate
{
    ManagedObject *q = nullptr;
    const EntityDescription *entity = nullptr;
    ManagedObjectContext *context = nullptr;
    ObjectID objectID;
    ObjectState values;

    // The saved (or loaded) state, kept once the object changes after a save.
    OptionalState committed;
    // The state at the start of the pending batch (since the last processPendingChanges).
    OptionalState batchStart;
    // See prefetched.
    quint64 prefetchedAt = 0;

    bool fault = false;
    // Since the last save.
    bool inserted = false;
    bool updated = false;
    bool deleted = false;
    // Dropped from the context by undoing its insertion (may come back with a redo).
    bool removed = false;
    // Deleted, and the delete rules applied.
    bool deleteProcessed = false;

    // In the pending batch.
    bool inBatch = false;
    bool batchExisted = true; // whether the object existed (registered, not deleted) before it

    // Set while the context fills values (loading, merging): no change tracking.
    bool applying = false;
    // A fault whose values came with a fetch of its row: they stand while the context's store
    // counter (ManagedObjectContextPrivate::prefetchCounter) still reads prefetchedAt.
    bool prefetched = false;
    // Filed by the value of an attribute among the context's changed objects (see
    // ManagedObjectContextPrivate::ChangedByEntity::ValueIndex); a write of its values then
    // queues it to be filed again.
    bool valueFiled = false;
    bool valueWriteQueued = false;

    int attributeIndex(const QString &key) const;
    int relationshipIndex(const QString &key) const;
    // The index of \a inverse (a relationship of this object's entity) among its relationships.
    int inverseIndex(const RelationshipDescription &inverse) const;
    const RelationshipDescription &relationship(int index) const;

    // Loads the values of a fault. Const in spirit: loading changes no value.
    void ensureLoaded()
    {
        if (fault)
            loadFault();
    }
    void loadFault();
    // Whether the values fetched with the fault still stand; forgets that they came so.
    bool takePrefetched();
    void ensureRelationshipLoaded(int index)
    {
        if (fault || !values.relationships.at(index).loaded)
            loadRelationshipMembers(index);
    }
    void loadRelationshipMembers(int index);
    // Makes the relationship at \a index loaded with the members \a ids (as read from below:
    // the snapshots that have not loaded it learn them too).
    void setLoadedMembers(int index, const QList<ObjectID> &ids);
    // Whether \a member, deleted here, still names this object through the inverse of the
    // relationship at \a index (its deletion has not taken it out of here yet).
    bool deletedMemberStillNamesThis(ManagedObject *member, int index) const;
    // Every write of the attribute values calls this (after the write).
    void noteValuesWritten()
    {
        if (valueFiled && !valueWriteQueued)
            queueValueWrite();
    }
    void queueValueWrite();
    // Loads \a snapshot as the object's state (a fault's first values or a refresh).
    void applySnapshot(const ObjectSnapshot &snapshot);
    // The same from a stored row (attributes and to-ones), without the snapshot in between.
    void applyRow(const StoreValues &row);
    // The same, taking the values out of \a row (it keeps its keys, with invalid values).
    void takeRow(StoreValues &row);
    // Both: \a valueAt gives the value of an entry of \a row.
    template<typename Value> void fillFromRow(const StoreValues &row, Value &&valueAt);
    // The state with relationships as IDs; unloaded relationships stay unknown, and so do
    // those not named in \a keys when given.
    ObjectSnapshot snapshot(const QStringList *keys = nullptr) const;
    // The IDs of the members of the relationship at \a index (loading it).
    QList<ObjectID> relationshipIDs(int index);

    // Tracks a change that is about to happen (takes the snapshots, tells the context).
    void willModify();
    void announceWill(int relationshipIndex, const QString &key);

    // Relationship changes without inverse maintenance but with notice and tracking.
    // \a absent: \a object is known not to be a member.
    void addMember(int index, ManagedObject *object, qsizetype position = -1, bool absent = false);
    void removeMember(int index, ManagedObject *object);
    void setToOneMember(int index, ManagedObject *object);
    // Whether a change of the to-many \a inverse at \a index is recorded as a delta (it is
    // not loaded, and reading it is not needed).
    bool recordsDelta(int index, const RelationshipDescription &inverse);
    // The inverse side of a change of \a source's relationship: keeps this object's end.
    // \a absent: \a source is known not to be a member of this object's end.
    void linkInverse(const RelationshipDescription &inverse, ManagedObject *source,
                     bool absent = false);
    void unlinkInverse(const RelationshipDescription &inverse, ManagedObject *source);

    static ManagedObjectPrivate *get(ManagedObject *object) { return object->d.get(); }
    static const ManagedObjectPrivate *get(const ManagedObject *object) { return object->d.get(); }

    // Visits each of \a objects in order, with the memory that the visits of later ones read
    // asked for in stages ahead of them: the object (the address of its private part), the
    // private part, its saved state, and the values of both. A stage reads only what
    // the stage before asked for, so none of them waits on memory itself. A save or a batch of
    // a few hundred thousand objects, scattered over memory, otherwise waits for each of these
    // loads in turn. (Written out in the loop: a helper holding only prefetches counts as free
    // of effects and its calls may be dropped.)
    template<typename Visit>
    static void forEachPrefetching(const QList<ManagedObject *> &objects, Visit &&visit)
    {
        constexpr qsizetype Stage = 6;
        ManagedObject *const *data = objects.constData();
        const qsizetype size = objects.size();
        for (qsizetype i = 0; i < size; ++i) {
            if (i + 4 * Stage < size)
                __builtin_prefetch(&data[i + 4 * Stage]->d);
            if (i + 3 * Stage < size)
                __builtin_prefetch(&data[i + 3 * Stage]->d->committed);
            if (i + 2 * Stage < size) {
                if (const OptionalState &saved = data[i + 2 * Stage]->d->committed)
                    __builtin_prefetch(&*saved);
            }
            if (i + Stage < size) {
                const ManagedObjectPrivate *od = data[i + Stage]->d.get();
                __builtin_prefetch(od->values.attributes.constData());
                __builtin_prefetch(od->values.relationships.constData());
                if (od->committed)
                    __builtin_prefetch(od->committed->relationships.constData());
            }
            visit(data[i]);
        }
    }
};

// Whether two states hold the same values (relationships compared where both are loaded;
// unordered ones as sets).
bool statesEqual(const EntityDescription &entity, const ObjectState &a, const ObjectState &b);
// The keys whose values differ (same rule).
QStringList changedKeys(const EntityDescription &entity, const ObjectState &from,
                        const ObjectState &to);
// The values of \a from for the keys whose values differ in \a to (relationships loaded in
// \a from only), as committedValues() writes them.
QVariantMap changedStateValues(const EntityDescription &entity, const ObjectState &from,
                               const ObjectState &to);

} // namespace Platform
