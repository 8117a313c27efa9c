/*
 * Keeps an object's attribute values and relationship members in step with its context, its saved
 * states and the other ends of its relationships. Reading fulfils a fault and resolves the slot it
 * needs. A notifying write announces the change, reports it through willModify() and then alters
 * the values, after which the inverse ends are linked or unlinked. Some to-many ends record a
 * delta instead of reading their members, and setLoadedMembers() applies it once they are read.
 * Validation walks the properties by position, attributes first, and uses per-thread tables of
 * validators.
 */
#include "Platform/ObjectStore/ManagedObject.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObjectContext_p.h"
#include "Platform/ObjectStore/ManagedObject_p.h"
#include "Platform/ObjectStore/ObjectStoreErrors.h"
#include "Platform/PlatformLogging.h"

#include <QHash>
#include <QScopeGuard>

#include <atomic>
#include <bit>
#include <mutex>

namespace Platform {

namespace {

// Whether two variants hold the very same data (not just equal data): a copy of a value does.
bool sameData(const QVariant &a, const QVariant &b)
{
    // Equal values of different types end here with false; sameValue() leaves them to its general
    // comparison.
    if (a.metaType() != b.metaType())
        return false;
    switch (a.typeId()) {
    // Compares the address and length of the text, not its characters, so the cost does not grow
    // with the text. Two separately built strings with equal text give false here.
    case QMetaType::QString: {
        const QString &x = *static_cast<const QString *>(a.constData());
        const QString &y = *static_cast<const QString *>(b.constData());
        return x.constData() == y.constData() && x.size() == y.size();
    }
    case QMetaType::QByteArray: {
        const QByteArray &x = *static_cast<const QByteArray *>(a.constData());
        const QByteArray &y = *static_cast<const QByteArray *>(b.constData());
        return x.constData() == y.constData() && x.size() == y.size();
    }
    case QMetaType::LongLong:
        return *static_cast<const qlonglong *>(a.constData())
            == *static_cast<const qlonglong *>(b.constData());
    // For other types false means "not known to be the same", so the caller still has to compare
    // the values.
    default:
        return false;
    }
}

// Decides what counts as a change: the attribute setters, statesEqual() and changedKeys() rest on
// it. Two nils are equal even when they are stored differently, so writing one form of nil over
// another changes nothing. The cheap tests come first because most of the work here may be
// comparing unchanged values.
bool sameValue(const QVariant &a, const QVariant &b)
{
    // An empty variant is nil: the same as \a b exactly when that is nil too (what the general
    // test below answers), found without it. A new object's values start so.
    if (!a.isValid())
        return isNil(b);
    if (!b.isValid())
        return isNil(a);
    if (sameData(a, b))
        return true;
    const bool aNil = isNil(a);
    const bool bNil = isNil(b);
    if (aNil || bNil)
        return aNil == bNil;
    return a == b;
}

bool sameMembers(const RelationshipDescription &relationship, const RelationshipSlot &a,
                 const RelationshipSlot &b)
{
    // When just one side has its members, the two count as the same, since reading members is no
    // change of them. When neither has, the recorded deltas decide.
    if (!a.loaded || !b.loaded)
        return a.loaded || b.loaded || a.sameDelta(b);
    // Order counts for an ordered relationship, and a to-one has one member at most. For the rest
    // {a, b} equals {b, a}: equal counts plus a search in one direction are enough, as a member
    // stands in a set once.
    if (relationship.isOrdered() || !relationship.isToMany())
        return a.members == b.members;
    if (a.members.count() != b.members.count())
        return false;
    for (ManagedObject *member : a.members) {
        if (!b.members.contains(member))
            return false;
    }
    return true;
}

// The shape of the result follows the relationship, not the member count: an object or nil for a
// to-one, an ObjectOrderedSet for an ordered to-many and an ObjectSet for an unordered one. An
// empty to-many therefore gives an empty set, not nil.
QVariant membersVariant(const RelationshipDescription &relationship, const MemberSet &members)
{
    if (!relationship.isToMany())
        return members.isEmpty() ? QVariant() : objectVariant(members.first());
    if (relationship.isOrdered()) {
        ObjectOrderedSet set;
        for (ManagedObject *member : members)
            set.append(member);
        return QVariant::fromValue(set);
    }
    // An empty set holds no table (reserving room for none would make one).
    ObjectSet set;
    if (!members.isEmpty()) {
        set.reserve(members.count());
        for (ManagedObject *member : members)
            set.insert(member);
    }
    return QVariant::fromValue(set);
}

QVariant objectListVariant(const QList<ManagedObject *> &objects)
{
    ObjectList list;
    list.reserve(objects.size());
    for (ManagedObject *object : objects)
        list.append(object);
    return QVariant::fromValue(list);
}

// Runs \a change between the announcements of an insertion or removal of \a objects in the
// to-many \a relationship of \a owner: with their indexes when it is ordered, as a set mutation
// when not.
// \a objects makes the list of the objects, only when someone observes; \a indexes their
// positions, only for ordered relationships.
template<class Indexes, class Objects, class F>
void changeMembers(ManagedObject *owner, const RelationshipDescription &relationship,
                   KeyValueChange kind, Indexes &&makeIndexes, Objects &&objects, F &&change)
{
    const QString &key = relationship.name();
    if (relationship.isOrdered()) {
        // Made once, before the change, because the callers' functions read the current members.
        // Appending to a list of three announces index 3 both before and after; asked again
        // afterwards, the function would give 4.
        const IndexSet indexes = makeIndexes();
        owner->willChange(kind, indexes, key);
        change();
        owner->didChange(kind, indexes, key);
        return;
    }
    // Any kind other than Insertion is announced as Minus, so callers pass Insertion or Removal.
    const KeyValueSetMutation mutation = kind == KeyValueChange::Insertion
        ? KeyValueSetMutation::Union
        : KeyValueSetMutation::Minus;
    // Only observers read the objects: unobserved changes skip making the list.
    const QVariant objectsVariant
        = owner->isObservingKey(key) ? objectListVariant(objects()) : QVariant();
    owner->willChangeValueForKey(key, mutation, objectsVariant);
    change();
    owner->didChangeValueForKey(key, mutation, objectsVariant);
}

// Accepts a single object as well as a collection; the single object becomes a list of one.
// Elements that are not managed objects are left out without notice.
QList<ManagedObject *> managedObjectsFromVariant(const QVariant &value)
{
    QList<ManagedObject *> result;
    if (ManagedObject *single = objectCast<ManagedObject>(value)) {
        result.append(single);
        return result;
    }
    for (const QVariant &element : ToMany::elements(value)) {
        if (ManagedObject *object = objectCast<ManagedObject>(element))
            result.append(object);
    }
    return result;
}

// Key validators for the whole process, by class. The mutex guards validators and resolved. The
// two atomics can be read without it, which lets validation skip the lock when nothing is
// registered or when a thread's own table is still current.
struct ValidatorRegistry
{
    using Validators = QHash<QString, ManagedObject::KeyValidator>;

    std::atomic<bool> any { false }; // lets objects skip the lock while nothing is registered
    std::mutex mutex;
    QHash<const ObjectClass *, Validators> validators;
    // Per class, its own validators and those of its superclasses (the class's own win); made
    // on first use, dropped by each registration.
    QHash<const ObjectClass *, std::shared_ptr<const Validators>> resolved;

    static ValidatorRegistry &shared()
    {
        // A local static is initialised once even when several threads arrive together.
        static ValidatorRegistry registry;
        return registry;
    }

    // The validators that apply to objects of \a objectClass; call locked.
    std::shared_ptr<const Validators> validatorsFor(const ObjectClass &objectClass)
    {
        auto found = resolved.constFind(&objectClass);
        if (found == resolved.cend()) {
            auto all = std::make_shared<Validators>();
            for (const ObjectClass *c = &objectClass; c; c = c->superclass()) {
                const auto own = validators.constFind(c);
                if (own == validators.cend())
                    continue;
                // The walk goes from the class up to its superclasses, so a key that is already
                // there came from a nearer class and stays. With "name" registered for both a
                // class and its superclass, the class's validator is kept.
                for (auto it = own->cbegin(); it != own->cend(); ++it) {
                    if (!all->contains(it.key()))
                        all->insert(it.key(), it.value());
                }
            }
            // An empty result is kept too, so a class without validators is walked once per
            // registration. Callers hold the table by shared pointer, so it outlives a
            // registration that clears resolved while they still use it.
            found = resolved.insert(&objectClass, all);
        }
        return *found;
    }

    // The validators of \a objectClass for the properties of \a entity by position (its
    // attributes, then its relationships; an empty function where a property has none), or
    // null when the class has none at all; call locked.
    std::shared_ptr<const std::vector<ManagedObject::KeyValidator>>
    propertyValidatorsFor(const ObjectClass &objectClass, const EntityDescription &entity)
    {
        const std::shared_ptr<const Validators> all = validatorsFor(objectClass);
        if (all->isEmpty())
            return nullptr;
        // Positions run through the attributes and then the relationships: with 3 attributes,
        // relationship 0 is entry 3. validateProperties() counts the same way, so the two orders
        // have to change together.
        auto table = std::make_shared<std::vector<ManagedObject::KeyValidator>>();
        table->reserve(entity.attributes().size() + entity.relationships().size());
        for (const AttributeDescription &attribute : entity.attributes())
            table->push_back(all->value(attribute.name()));
        for (const RelationshipDescription &relationship : entity.relationships())
            table->push_back(all->value(relationship.name()));
        return table;
    }
    // Advanced by each registration, so tables made before it are made again.
    std::atomic<quint64> generation { 0 };
};

// The tables of validators by property that the ValidatorTableScope open on this thread keeps
// (keyed by class and entity, which outlive the scope), each with the registry's generation it
// was made in.
struct ValidatorTables
{
    struct Table
    {
        quint64 generation = 0;
        std::shared_ptr<const std::vector<ManagedObject::KeyValidator>> validators;
    };
    QHash<std::pair<const ObjectClass *, const EntityDescription *>, Table> tables;
};
// Null while no ValidatorTableScope is open on this thread. The scope that set it owns the tables;
// this is a plain pointer to them.
thread_local ValidatorTables *t_validatorTables = nullptr;

// The validators for the object whose properties validateProperties() checks on this thread,
// looked up once for all its keys.
struct ValidationScope
{
    const ManagedObject *object = nullptr;
    // By property position; null when the object's class has no validators.
    std::shared_ptr<const std::vector<ManagedObject::KeyValidator>> validators;
    // The property being checked: its name (the entity's own string), description and
    // validator (null for none).
    const QString *key = nullptr;
    const AttributeDescription *attribute = nullptr;
    const RelationshipDescription *relationship = nullptr;
    const ManagedObject::KeyValidator *validator = nullptr;
};
// Points into the stack frame of the validateProperties() call that is running on this thread,
// null when there is none. That function puts the previous value back before its frame goes.
thread_local const ValidationScope *t_validation = nullptr;

// Puts the object, the key and the offending value into the error, so that whoever shows it can
// lead back to the property.
Error validationError(ManagedObject *object, qint64 code, const QString &key, const QVariant &value,
                      const QString &description)
{
    return Error::make(CocoaErrorDomain, code, description,
                       { { ValidationObjectErrorKey, objectVariant(object) },
                         { ValidationKeyErrorKey, key },
                         { ValidationValueErrorKey, value } });
}

} // namespace

// --- MemberIndex -----------------------------------------------------------------------------

MemberIndex::MemberIndex(qsizetype members)
{
    // The smallest power of two that is at least 32 and twice the number of members: 20 members
    // need 40 slots and get 64. At least half of the slots stay free, which keeps searches short
    // and gives them an empty slot to stop at.
    size_t size = 32;
    while (size < 2 * size_t(members))
        size *= 2;
    m_slots.assign(size, nullptr);
    // 64 slots have 6 trailing zero bits, so the shift is 58 and leaves 6 of 64 bits, enough to
    // number the slots. It has to be set again whenever the size changes.
    m_shift = 64 - std::countr_zero(size);
}

void MemberIndex::reserve(qsizetype members)
{
    // Doubles until twice the members fit and does not shrink: from 64 slots, 100 members lead to
    // 256. Growing once here spares the repeated rehashing of a long run of insertions.
    size_t slots = m_slots.size();
    while (slots < 2 * size_t(members))
        slots *= 2;
    if (slots != m_slots.size())
        rehash(slots);
}

void MemberIndex::rehash(size_t slots)
{
    std::vector<ManagedObject *> old(slots, nullptr);
    old.swap(m_slots);
    // The new table and its shift are in place before the entries move, since home() and mask()
    // have to work with the new size. Keeping the old shift would send entries to slots where
    // later searches do not start.
    m_shift = 64 - std::countr_zero(slots);
    for (ManagedObject *object : old) {
        if (!object)
            continue;
        size_t slot = home(object);
        // Takes the next free slot after the home, wrapping at the end. The loop relies on a free
        // slot being there, which a table of twice the members has.
        while (m_slots[slot])
            slot = (slot + 1) & mask();
        m_slots[slot] = object;
    }
    m_missed = nullptr;
}

// Searches from the object's home slot and gives up at the first empty one. An absent object gives
// false and leaves the index as it was.
bool MemberIndex::remove(ManagedObject *object)
{
    size_t slot = home(object);
    while (m_slots[slot] != object) {
        if (!m_slots[slot])
            return false;
        slot = (slot + 1) & mask();
    }
    // Backward shift: every later entry of the run whose home does not lie cyclically in
    // (slot, next] moves into the gap, so no search stops early at it.
    for (size_t next = (slot + 1) & mask(); m_slots[next]; next = (next + 1) & mask()) {
        const size_t wanted = home(m_slots[next]);
        // With the gap at 5 and an entry at 7, home 6 stays, as a search from 6 does not cross the
        // gap, while home 4 moves to 5. The second form covers a run that wraps: with the gap at
        // 30 and an entry at 1 of 32 slots, home 31 stays and home 29 moves.
        const bool staysPut
            = slot <= next ? (slot < wanted && wanted <= next) : (slot < wanted || wanted <= next);
        if (staysPut)
            continue;
        m_slots[slot] = m_slots[next];
        // The moved entry leaves a gap of its own, which the later entries are tested against
        // next. The gap that is left at the end of the run is the one to clear.
        slot = next;
    }
    m_slots[slot] = nullptr;
    --m_size;
    m_missed = nullptr;
    return true;
}

// --- ManagedObjectPrivate --------------------------------------------------------------------

int ManagedObjectPrivate::attributeIndex(const QString &key) const
{
    // attributeNamed() returns a pointer into the entity's vector, so subtracting the vector's
    // start gives the position. The values list uses the same positions. A key that names no
    // attribute gives -1.
    const AttributeDescription *attribute = entity->attributeNamed(key);
    return attribute ? int(attribute - entity->attributes().data()) : -1;
}

int ManagedObjectPrivate::relationshipIndex(const QString &key) const
{
    const RelationshipDescription *relationship = entity->relationshipNamed(key);
    return relationship ? int(relationship - entity->relationships().data()) : -1;
}

int ManagedObjectPrivate::inverseIndex(const RelationshipDescription &inverse) const
{
    // The entity's own description, unless the relationship is inherited (then a copy).
    const auto &relationships = entity->relationships();
    if (&inverse >= relationships.data() && &inverse < relationships.data() + relationships.size())
        return int(&inverse - relationships.data());
    // Gives -1 when this entity has no relationship of that name; the callers then leave this end
    // alone.
    return relationshipIndex(inverse.name());
}

const RelationshipDescription &ManagedObjectPrivate::relationship(int index) const
{
    return entity->relationships()[size_t(index)];
}

// Tells whether values fetched ahead of time may still be used: the context's counter has to stand
// where it stood when they were fetched. The flag is cleared whatever the answer, so one prefetch
// serves one fault at most.
bool ManagedObjectPrivate::takePrefetched()
{
    if (!std::exchange(prefetched, false) || !context)
        return false;
    const auto &counter = ManagedObjectContextPrivate::get(context)->prefetchCounter;
    return counter && counter->load() == prefetchedAt;
}

void ManagedObjectPrivate::loadFault()
{
    // Cleared before anything else, so that code reached from here, such as an awakeFromFetch()
    // that reads this very object, no longer meets a fault.
    fault = false;
    if (takePrefetched()) {
        q->awakeFromFetch();
        return;
    }
    std::optional<ObjectSnapshot> loaded;
    QList<ManagedObject *> batch; // the faults that came along with this one
    // An object without a context has nothing to load from and takes the same path below as one
    // whose row is gone.
    if (context)
        loaded = ManagedObjectContextPrivate::get(context)->loadFaultSnapshot(q, &batch);
    // They awake once this one has, awake included: its awakeFromFetch() may fire other faults,
    // whose batches awake before it returns, and another's may read it.
    const auto awakeBatch = [&batch] {
        // An earlier object's awakeFromFetch() may have turned a later one back into a fault, so
        // each is looked at when its turn comes.
        for (ManagedObject *object : std::as_const(batch)) {
            if (!ManagedObjectPrivate::get(object)->fault)
                object->awakeFromFetch();
        }
    };
    if (!loaded) {
        // The row was deleted elsewhere: the object reads as deleted (and saved), and the
        // relationships that still name it resolve without it from now on.
        TAVREL_LOG(lcPlatformObjectStore, Warning).noquote()
            << "cannot fulfil a fault for" << objectID.debugDescription()
            << "(the object is gone); it reads as deleted, with default values";
        ObjectSnapshot defaults;
        for (const AttributeDescription &attribute : entity->attributes())
            defaults.attributes.append(attribute.defaultValue());
        // Empty ID lists, not nullopt: the relationships are known to be empty, so reading them
        // later asks the store for nothing.
        defaults.relationships.resize(qsizetype(entity->relationships().size()), QList<ObjectID>());
        applySnapshot(defaults);
        // Set after the defaults are in place. Methods that call ensureLoaded() and then rely on a
        // live object have to test deleted again, as recordsDelta() does.
        deleted = true;
        if (context) {
            ManagedObjectContextPrivate *c = ManagedObjectContextPrivate::get(context);
            // The context is told that the ID is gone before references to it are cleared. The
            // object is dropped only while it is still the one registered under its ID, so another
            // object registered there is left in place.
            c->goneIDs.insert(objectID);
            if (c->registered.value(objectID) == q)
                c->dropObject(q);
            // Those that reached it before its fault fired forget it as well.
            c->forgetGoneReferences({ objectID }, { q });
        }
        // The rest of the batch was loaded all the same and still has to awake.
        awakeBatch();
        return;
    }
    // The values go in first: awakeFromFetch() is meant to see a complete object, and the batch
    // follows after it.
    applySnapshot(*loaded);
    q->awakeFromFetch();
    awakeBatch();
}

// Replaces the attributes and resets the relationship slots. IDs from the snapshot are kept as
// pending and resolved to objects on first access, so applying a snapshot loads no other object. A
// relationship that is nullopt in the snapshot stays unread.
void ManagedObjectPrivate::applySnapshot(const ObjectSnapshot &snapshot)
{
    values.attributes = snapshot.attributes;
    // Brings the list to the entity's length. Positions that the snapshot does not cover become
    // nil, so later reads by index stay within the list.
    values.attributes.resize(qsizetype(entity->attributes().size()));
    // Follows writes of attribute values here, in fillFromRow() and in the setters. A new place
    // that writes them needs the call too.
    noteValuesWritten();
    values.relationships.clear();
    values.relationships.resize(qsizetype(entity->relationships().size()));
    for (qsizetype i = 0; i < snapshot.relationships.size() && i < values.relationships.size();
         ++i) {
        if (snapshot.relationships.at(i)) {
            values.relationships[i].setPending(*snapshot.relationships.at(i),
                                               !relationship(int(i)).isToMany());
        }
    }
}

template<typename Value>
void ManagedObjectPrivate::fillFromRow(const StoreValues &row, Value &&valueAt)
{
    // In place: a new object's lists have the right sizes already.
    const auto &attributes = entity->attributes();
    values.attributes.resize(qsizetype(attributes.size()));
    qsizetype cursor = 0; // rows list their values in property order
    for (size_t i = 0; i < attributes.size(); ++i) {
        const AttributeDescription &attribute = attributes[i];
        // The row has no value for a transient attribute, so it takes its default. Looking it up
        // would give nil instead.
        if (attribute.isTransient()) {
            values.attributes[qsizetype(i)] = attribute.defaultValue();
            continue;
        }
        // A row leaves out nil values, so a missing key means nil, not an error.
        const auto found = row.constFind(attribute.name(), &cursor);
        values.attributes[qsizetype(i)] = found == row.cend() ? QVariant() : valueAt(found);
    }
    noteValuesWritten();
    const auto &relationships = entity->relationships();
    values.relationships.resize(qsizetype(relationships.size()));
    for (size_t i = 0; i < relationships.size(); ++i) {
        RelationshipSlot &slot = values.relationships[qsizetype(i)];
        if (slot.isPristine())
            slot.loaded = false; // a new object's slot: nothing else to clear
        else
            slot = RelationshipSlot();
        // A to-many is not part of the row. Its slot stays unread until loadRelationshipMembers()
        // is called for it.
        if (relationships[i].isToMany())
            continue;
        // A missing key hands over a null ID: the to-one is known to be nil, and no query is
        // needed to find that out.
        const auto found = row.constFind(relationships[i].name(), &cursor);
        slot.setPendingOne(found == row.cend() ? ObjectID() : found.value().value<ObjectID>());
    }
}

void ManagedObjectPrivate::applyRow(const StoreValues &row)
{
    // Copies the values, so the row can be applied to other objects as well.
    fillFromRow(row, [](const StoreValues::const_iterator &found) { return found.value(); });
}

void ManagedObjectPrivate::takeRow(StoreValues &row)
{
    // Takes the values out of the row instead of copying them. The caller must not read them from
    // the row afterwards.
    fillFromRow(row, [&row](const StoreValues::const_iterator &found) { return row.take(found); });
}

// Turns a slot's members from IDs into objects. IDs that are already pending are used first;
// otherwise the context reads them from the store. With neither at hand the list is empty. A slot
// that is loaded already is left alone, so repeated calls cost little.
void ManagedObjectPrivate::loadRelationshipMembers(int index)
{
    ensureLoaded();
    // Read through a const reference: the slots may be shared with the saved and batch-start
    // states, and a loaded slot needs no copy of them.
    const RelationshipSlot &slot = std::as_const(values.relationships).at(index);
    if (slot.loaded)
        return;
    QList<ObjectID> ids;
    if (slot.hasPendingIDs) {
        ids = slot.pending();
    } else if (context) {
        if (auto loaded = ManagedObjectContextPrivate::get(context)->loadRelationship(
                objectID, relationship(index)))
            ids = *loaded;
    }
    // Goes through setLoadedMembers() even for an empty list, as changes recorded in the delta
    // still have to be applied.
    setLoadedMembers(index, ids);
}

// Tells whether \a member, which is registered but deleted, still holds this object at its end of
// the relationship. It answers from what is in memory and loads nothing: a fault gives false, and
// so does a relationship without an inverse.
bool ManagedObjectPrivate::deletedMemberStillNamesThis(ManagedObject *member, int index) const
{
    const RelationshipDescription *inverse = relationship(index).inverseRelationship();
    if (!inverse)
        return false;
    const ManagedObjectPrivate *md = get(member);
    const int at = md->fault ? -1 : md->inverseIndex(*inverse);
    if (at < 0)
        return false;
    const RelationshipSlot &slot = md->values.relationships.at(at);
    if (slot.loaded)
        return slot.members.contains(q);
    // The member's own end may not be resolved yet. Comparing IDs answers the question without
    // turning them into objects.
    return slot.hasPendingIDs && slot.pending().contains(objectID);
}

void ManagedObjectPrivate::setLoadedMembers(int index, const QList<ObjectID> &ids)
{
    // A member deleted here and not saved yet is kept in the saved and batch-start states: a
    // rollback or an undo of its deletion restores the link to it. It is no member now once
    // its deletion has taken it out of here (the delta says so, or it names another object
    // now); one that still names this object is taken out by the deletion's own unlinking,
    // which is then a change of this object like any other (undo and rollback bring it back).
    MemberSet members, recorded;
    if (context) {
        ManagedObjectContextPrivate *c = ManagedObjectContextPrivate::get(context);
        for (const ObjectID &id : std::as_const(ids)) {
            // A live object joins both sets and a deleted but registered one joins recorded. An ID
            // that neither lookup resolves is left out of both.
            if (ManagedObject *member = c->memberForID(id)) {
                members.append(member);
                recorded.append(member);
            } else if (ManagedObject *deletedMember = c->registered.value(id)) {
                recorded.append(deletedMember);
                if (deletedMemberStillNamesThis(deletedMember, index))
                    members.append(deletedMember);
            }
        }
    }
    // Resolving may have registered objects; the slot reference is still ours. Each state
    // applies its own delta (the changes recorded while the members were not loaded).
    const auto fill = [&](RelationshipSlot &slot, const MemberSet &read) {
        // If the store gives {a, b} and the delta of the current state adds c and removes a, the
        // current members become {b, c}. A saved state without a delta gets {a, b}, so the
        // difference between the two is still the change that was made.
        MemberSet own = read;
        slot.applyDelta(own);
        slot.loaded = true;
        slot.members = own;
        // The delta is part of the members now. Left in place, it would make an already applied
        // change look like one still to come.
        slot.delta.reset();
        slot.clearPending();
    };
    fill(values.relationships[index], members);
    // Loading changes no value: the snapshots learn the members too.
    for (OptionalState *state : { &committed, &batchStart }) {
        // A state that has its members keeps them: they were recorded at an earlier moment, and
        // filling them again would overwrite that.
        if (*state && !(*state)->relationships.at(index).loaded)
            fill((*state)->relationships[index], recorded);
    }
}

// Tells whether a change of this object's end \a inverse may be recorded without reading its
// members. It holds for an unordered to-many whose other end is a to-one, on a saved object in a
// context. An inserted object gains nothing from it, as its slots are loaded from the start.
bool ManagedObjectPrivate::recordsDelta(int index, const RelationshipDescription &inverse)
{
    // Unordered to-manys that the store keeps by the to-one's column: their members follow from
    // the to-ones, so the change needs no read of them. Observed ones load, so that observers
    // see the change as before.
    if (!inverse.isToMany() || inverse.isOrdered()
        || inverse.storage() != RelationshipDescription::Storage::InverseKeyColumn
        || !inverse.inverseRelationship() || inverse.inverseRelationship()->isToMany() || !context
        || inserted || deleted)
        return false;
    // Runs after the tests that need no values, so a relationship that cannot use a delta does not
    // fire the fault here. Firing may find the row gone and set deleted, which is why the flag is
    // tested a second time below.
    ensureLoaded();
    const RelationshipSlot &slot = values.relationships.at(index);
    // Once the members or their IDs are in memory, changing them directly is as cheap and leaves
    // no delta to merge.
    return !fault && !deleted && !slot.loaded && !slot.hasPendingIDs
        && !q->isObservingKey(inverse.name());
}

// Describes the current state by IDs, without loading anything. Attributes are copied in full
// whatever \a keys says; it limits the relationships, and null stands for all of them. A nullopt
// entry means "not asked for or not read", which differs from an empty list, meaning "no members".
ObjectSnapshot ManagedObjectPrivate::snapshot(const QStringList *keys) const
{
    ObjectSnapshot result;
    result.attributes = values.attributes;
    result.relationships.reserve(values.relationships.size());
    for (qsizetype i = 0; i < values.relationships.size(); ++i) {
        const RelationshipSlot &slot = values.relationships.at(i);
        if (keys && !keys->contains(relationship(int(i)).name())) {
            result.relationships.append(std::nullopt);
        } else if (slot.loaded) {
            QList<ObjectID> ids;
            ids.reserve(slot.members.count());
            for (ManagedObject *member : slot.members)
                ids.append(member->objectID());
            result.relationships.append(ids);
        } else if (slot.hasPendingIDs) {
            result.relationships.append(slot.pending());
        } else {
            result.relationships.append(std::nullopt);
        }
    }
    return result;
}

QList<ObjectID> ManagedObjectPrivate::relationshipIDs(int index)
{
    ensureRelationshipLoaded(index);
    QList<ObjectID> ids;
    for (ManagedObject *member : values.relationships.at(index).members)
        ids.append(member->objectID());
    return ids;
}

// The setters call this right before they alter the values, while the old ones still stand. A
// fault is fulfilled first, so that the change is made to real values. Without a context, or while
// applying is set, nothing is reported.
void ManagedObjectPrivate::willModify()
{
    ensureLoaded();
    if (applying || !context)
        return;
    ManagedObjectContextPrivate::get(context)->noteChange(this);
}

// Adds to this end only, without announcement or inverse. A negative position or one beyond the
// end appends: with 3 members, -1 and 7 both mean 3. \a absent is the caller's word that the
// object is no member yet, and it saves the search.
void ManagedObjectPrivate::addMember(int index, ManagedObject *object, qsizetype position,
                                     bool absent)
{
    ensureRelationshipLoaded(index);
    if (!absent && values.relationships.at(index).members.contains(object))
        return;
    willModify();
    // Writable access is taken after willModify(), not before: the slots may share their data with
    // the saved states, and a reference taken earlier might not point to this state's own copy.
    MemberSet &members = values.relationships[index].members;
    members.insert(position < 0 || position > members.count() ? members.count() : position, object,
                   true);
}

void ManagedObjectPrivate::removeMember(int index, ManagedObject *object)
{
    ensureRelationshipLoaded(index);
    if (!values.relationships.at(index).members.contains(object))
        return;
    // Reached only when the object really is a member, so removing a stranger does not mark this
    // one as changed.
    willModify();
    values.relationships[index].members.remove(object);
}

void ManagedObjectPrivate::setToOneMember(int index, ManagedObject *object)
{
    ensureRelationshipLoaded(index);
    const MemberSet &members = values.relationships.at(index).members;
    // Setting the member that is there already, or nil on an empty end, returns before
    // willModify(), so the object does not become updated for nothing.
    if (object ? (members.count() == 1 && members.first() == object) : members.isEmpty())
        return;
    willModify();
    MemberSet &slot = values.relationships[index].members;
    slot.clear();
    if (object)
        slot.append(object);
}

// Updates this object's end after \a source has begun to name it: when a's to-one is set to b,
// this runs on b with a as the source. It takes one of three ways: record a delta, add to a
// to-many, or replace a to-one. \a absent says that the source is not here yet, so the search is
// skipped.
void ManagedObjectPrivate::linkInverse(const RelationshipDescription &inverse,
                                       ManagedObject *source, bool absent)
{
    const int index = inverseIndex(inverse);
    if (index < 0)
        return;
    if (recordsDelta(index, inverse)) {
        changeMembers(
            q, inverse, KeyValueChange::Insertion, [] { return IndexSet(); },
            [&] { return QList<ManagedObject *> { source }; },
            [&] {
                willModify();
                values.relationships[index].recordAddition(source);
            });
        // Nothing more to do: a delta is used only when the other end is a to-one, and that end is
        // already set.
        return;
    }
    // recordsDelta() declined, so the members are needed, both for the membership test and for the
    // index of the new one.
    ensureRelationshipLoaded(index);
    const MemberSet &members = values.relationships.at(index).members;
    if (!absent && members.contains(source))
        return;
    if (inverse.isToMany()) {
        changeMembers(
            q, inverse, KeyValueChange::Insertion, [&] { return IndexSet(members.count()); },
            [&] { return QList<ManagedObject *> { source }; },
            [&] { addMember(index, source, -1, true); });
        return;
    }
    // A to-one end: the object it pointed at loses this object from its side.
    ManagedObject *previous = members.isEmpty() ? nullptr : members.first();
    q->willChangeValueForKey(inverse.name());
    setToOneMember(index, source);
    q->didChangeValueForKey(inverse.name());
    // If child c moves from p1 to p2 because p2 added it, c's to-one now names p2, and p1 has to
    // drop c here. The previous object was read before setToOneMember() emptied the slot.
    // unlinkInverse() changes that one end and goes no further, so the updates do not run in
    // circles.
    if (previous && inverse.inverseRelationship())
        get(previous)->unlinkInverse(*inverse.inverseRelationship(), q);
}

// The counterpart of linkInverse(): takes \a source out of this object's end. It does not touch
// the source, whose own end the caller has changed already.
void ManagedObjectPrivate::unlinkInverse(const RelationshipDescription &inverse,
                                         ManagedObject *source)
{
    const int index = inverseIndex(inverse);
    if (index < 0)
        return;
    if (recordsDelta(index, inverse)) {
        changeMembers(
            q, inverse, KeyValueChange::Removal, [] { return IndexSet(); },
            [&] { return QList<ManagedObject *> { source }; },
            [&] {
                willModify();
                values.relationships[index].recordRemoval(source);
            });
        return;
    }
    ensureRelationshipLoaded(index);
    const MemberSet &members = values.relationships.at(index).members;
    const qint64 position = members.indexOf(source);
    // Not a member, or no longer one: nothing is announced, and a second unlink of the same pair
    // does no harm.
    if (position == NotFound)
        return;
    if (!inverse.isToMany()) {
        q->willChangeValueForKey(inverse.name());
        setToOneMember(index, nullptr);
        q->didChangeValueForKey(inverse.name());
        return;
    }
    // The position was found before the removal, so observers of an ordered relationship hear
    // where the object stood: c in [a, b, c] is announced as index 2.
    changeMembers(
        q, inverse, KeyValueChange::Removal, [&] { return IndexSet(position); },
        [&] { return QList<ManagedObject *> { source }; }, [&] { removeMember(index, source); });
}

// Stops at the first difference, which makes it cheaper than asking whether changedKeys() is
// empty. Both use the same comparisons and so agree.
bool statesEqual(const EntityDescription &entity, const ObjectState &a, const ObjectState &b)
{
    for (qsizetype i = 0; i < a.attributes.size() && i < b.attributes.size(); ++i) {
        if (!sameValue(a.attributes.at(i), b.attributes.at(i)))
            return false;
    }
    for (qsizetype i = 0; i < a.relationships.size() && i < b.relationships.size(); ++i) {
        if (!sameMembers(entity.relationships()[size_t(i)], a.relationships.at(i),
                         b.relationships.at(i)))
            return false;
    }
    return true;
}

// Names the properties that differ, attributes first and then relationships, in the entity's
// order. Positions that one of the states lacks are not compared.
QStringList changedKeys(const EntityDescription &entity, const ObjectState &from,
                        const ObjectState &to)
{
    QStringList keys;
    for (qsizetype i = 0; i < from.attributes.size() && i < to.attributes.size(); ++i) {
        if (!sameValue(from.attributes.at(i), to.attributes.at(i)))
            keys.append(entity.attributes()[size_t(i)].name());
    }
    for (qsizetype i = 0; i < from.relationships.size() && i < to.relationships.size(); ++i) {
        const RelationshipDescription &relationship = entity.relationships()[size_t(i)];
        if (!sameMembers(relationship, from.relationships.at(i), to.relationships.at(i)))
            keys.append(relationship.name());
    }
    return keys;
}

// Gives the old values, those of \a from, for the properties that differ. An attribute that went
// from 1 to 2 is listed with 1.
QVariantMap changedStateValues(const EntityDescription &entity, const ObjectState &from,
                               const ObjectState &to)
{
    QVariantMap values;
    for (qsizetype i = 0; i < from.attributes.size() && i < to.attributes.size(); ++i) {
        if (!sameValue(from.attributes.at(i), to.attributes.at(i)))
            values.insert(entity.attributes()[size_t(i)].name(), from.attributes.at(i));
    }
    for (qsizetype i = 0; i < from.relationships.size() && i < to.relationships.size(); ++i) {
        const RelationshipDescription &relationship = entity.relationships()[size_t(i)];
        const RelationshipSlot &old = from.relationships.at(i);
        // Old members that were not read are unknown and cannot be given as a value, so the key is
        // left out, even if the relationship changed through its delta.
        if (!old.loaded || sameMembers(relationship, old, to.relationships.at(i)))
            continue;
        const QList<ManagedObject *> members = old.members.values();
        if (relationship.isToMany())
            values.insert(relationship.name(), objectListVariant(members));
        else
            values.insert(relationship.name(),
                          members.isEmpty() ? QVariant() : objectVariant(members.first()));
    }
    return values;
}

// --- ManagedObject ---------------------------------------------------------------------------

const ObjectClass &ManagedObject::staticObjectClass()
{
    static const ObjectClass info
        = ObjectClass::Builder<ManagedObject>(QStringLiteral("ManagedObject")).build();
    return info;
}

ManagedObject::ManagedObject(const EntityDescription &entity)
    : d(std::make_unique<ManagedObjectPrivate>())
{
    d->q = this;
    // Kept by address: the model that owns the description has to outlive the object.
    d->entity = &entity;
    d->values.attributes.reserve(qsizetype(entity.attributes().size()));
    // A new object starts with its defaults, transient attributes included, in the entity's order,
    // which attributeIndex() relies on.
    for (const AttributeDescription &attribute : entity.attributes())
        d->values.attributes.append(attribute.defaultValue());
    // Reserved first: resizing an empty list would leave room to grow.
    d->values.relationships.reserve(qsizetype(entity.relationships().size()));
    d->values.relationships.resize(qsizetype(entity.relationships().size()));
    // New objects have nothing in the store. Marking the empty slots as loaded keeps reads from
    // going there and lets members be added at once.
    for (RelationshipSlot &slot : d->values.relationships)
        slot.loaded = true;
}

ManagedObject::~ManagedObject() = default;

const EntityDescription &ManagedObject::entity() const
{
    return *d->entity;
}

QString ManagedObject::entityName() const
{
    return d->entity->name();
}

ObjectID ManagedObject::objectID() const
{
    return d->objectID;
}

ManagedObjectContext *ManagedObject::managedObjectContext() const
{
    return d->context;
}

// Several flags may be set together. Deletion outranks insertion, and insertion outranks update,
// so of isInserted(), isUpdated() and isDeleted() one at most is true. An object that was
// inserted, edited and then deleted answers to isDeleted() alone.
bool ManagedObject::isInserted() const
{
    return d->inserted && !d->deleted;
}

bool ManagedObject::isUpdated() const
{
    return d->updated && !d->inserted && !d->deleted;
}

bool ManagedObject::isDeleted() const
{
    return d->deleted;
}

bool ManagedObject::isFault() const
{
    return d->fault;
}

bool ManagedObject::hasChanges() const
{
    return d->inserted || d->updated || d->deleted;
}

// Gives the new values. Without a saved state there is nothing to compare with and the map is
// empty, also for an inserted object that has none.
QVariantMap ManagedObject::changedValues() const
{
    QVariantMap result;
    if (!d->committed)
        return result;
    for (const QString &key : changedKeys(*d->entity, *d->committed, d->values))
        result.insert(key, valueForKey(key));
    return result;
}

bool ManagedObject::hasChangedValueForKey(const QString &key) const
{
    // For an inserted object each of its properties counts as changed, whatever its value, since
    // none of them has been saved.
    if (d->inserted)
        return d->entity->hasProperty(key);
    if (!d->committed)
        return false;
    if (const int attribute = d->attributeIndex(key); attribute >= 0)
        return !sameValue(d->committed->attributes.value(attribute),
                          d->values.attributes.value(attribute));
    const int relationship = d->relationshipIndex(key);
    return relationship >= 0
        && !sameMembers(d->relationship(relationship), d->committed->relationships.at(relationship),
                        d->values.relationships.at(relationship));
}

// An empty \a keys asks for all properties. Unlike changedValues(), this may fire the fault and
// read relationships, since it has to give a value for each key asked for.
QVariantMap ManagedObject::committedValues(const QStringList &keys) const
{
    d->ensureLoaded();
    // Without a separate saved state the object has not been changed, so its current values are
    // the saved ones.
    const ObjectState &state = d->committed ? *d->committed : d->values;
    QVariantMap result;
    const auto wanted = [&](const QString &key) { return keys.isEmpty() || keys.contains(key); };
    for (size_t i = 0; i < d->entity->attributes().size(); ++i) {
        const QString &key = d->entity->attributes()[i].name();
        if (wanted(key))
            result.insert(key, state.attributes.at(qsizetype(i)));
    }
    for (size_t i = 0; i < d->entity->relationships().size(); ++i) {
        const RelationshipDescription &relationship = d->entity->relationships()[i];
        if (!wanted(relationship.name()))
            continue;
        d->ensureRelationshipLoaded(int(i));
        // Taken after the load, which fills the members into the saved state as well as the
        // current one.
        const ObjectState &loaded = d->committed ? *d->committed : d->values;
        const QList<ManagedObject *> members
            = loaded.relationships.at(qsizetype(i)).members.values();
        if (relationship.isToMany())
            result.insert(relationship.name(), objectListVariant(members));
        else
            result.insert(relationship.name(),
                          members.isEmpty() ? QVariant() : objectVariant(members.first()));
    }
    return result;
}

QString ManagedObject::description() const
{
    return QStringLiteral("<%1: 0x%2 id=%3>")
        .arg(entityName(), QString::number(quintptr(this), 16), d->objectID.debugDescription());
}

// Attributes are tried first, then relationships, and any other key goes to the base class. The
// members of a relationship come in the form that membersVariant() gives them.
QVariant ManagedObject::valueForKey(const QString &key) const
{
    if (d->attributeIndex(key) >= 0)
        return value(key);
    const int index = d->relationshipIndex(key);
    if (index >= 0) {
        d->ensureRelationshipLoaded(index);
        return membersVariant(d->relationship(index), d->values.relationships.at(index).members);
    }
    return Object::valueForKey(key);
}

// A to-many takes the whole new collection. For a to-one, a value that is no managed object, nil
// among them, clears the link. Both go through the notifying setters, so the inverse ends follow.
void ManagedObject::setValueForKey(const QString &key, const QVariant &value)
{
    if (d->attributeIndex(key) >= 0) {
        setValue(key, value);
        return;
    }
    const int index = d->relationshipIndex(key);
    if (index >= 0) {
        if (d->relationship(index).isToMany())
            setToMany(key, managedObjectsFromVariant(value));
        else
            setToOne(key, objectCast<ManagedObject>(value));
        return;
    }
    Object::setValueForKey(key, value);
}

// Writes without announcing \a key on this object. For a relationship the inverse ends are still
// brought into line, and those do announce their change; setPrimitiveToOne() and
// setPrimitiveToMany() alone would leave them as they were.
void ManagedObject::setPrimitiveValueForKey(const QString &key, const QVariant &value)
{
    if (d->attributeIndex(key) >= 0) {
        setPrimitiveValue(key, value);
        return;
    }
    const int index = d->relationshipIndex(key);
    if (index < 0) {
        Object::setPrimitiveValueForKey(key, value);
        return;
    }
    const RelationshipDescription &relationship = d->relationship(index);
    d->ensureRelationshipLoaded(index);
    // Copied before the write, since the slot holds just the new members afterwards.
    const QList<ManagedObject *> before = d->values.relationships.at(index).members.values();
    const QList<ManagedObject *> after = managedObjectsFromVariant(value);
    if (relationship.isToMany())
        setPrimitiveToMany(key, after);
    else
        setPrimitiveToOne(key, after.isEmpty() ? nullptr : after.first());
    if (const RelationshipDescription *inverse = relationship.inverseRelationship()) {
        // Hashed: a to-many set whole for one new member (a set proxy's add) stays linear.
        const QSet<ManagedObject *> inAfter(after.cbegin(), after.cend());
        const QSet<ManagedObject *> inBefore(before.cbegin(), before.cend());
        // Old members leave before new ones are linked. Members found on both sides are skipped,
        // so going from {a, b} to {b, c} unlinks a, links c and does not touch b.
        for (ManagedObject *old : before) {
            if (!inAfter.contains(old))
                ManagedObjectPrivate::get(old)->unlinkInverse(*inverse, this);
        }
        for (ManagedObject *added : after) {
            if (!inBefore.contains(added))
                ManagedObjectPrivate::get(added)->linkInverse(*inverse, this);
        }
    }
}

namespace {

// The slot of the to-many \a key, its members read; -1 for any other key.
int loadedToMany(ManagedObjectPrivate &d, const QString &key)
{
    const int index = d.relationshipIndex(key);
    if (index < 0 || !d.relationship(index).isToMany())
        return -1;
    d.ensureRelationshipLoaded(index);
    return index;
}

} // namespace

bool ManagedObject::setMemberForKeyContains(const QString &key, Object *object) const
{
    // A key that is no to-many of this entity is left to the base class. The same rule holds for
    // the three methods that follow.
    const int index = loadedToMany(*d, key);
    if (index < 0)
        return Object::setMemberForKeyContains(key, object);
    auto *member = dynamic_cast<ManagedObject *>(object);
    // The cast gives null for an object that is not managed, and such an object is not a member.
    return member && d->values.relationships.at(index).members.contains(member);
}

qsizetype ManagedObject::setMemberCountForKey(const QString &key) const
{
    const int index = loadedToMany(*d, key);
    if (index < 0)
        return Object::setMemberCountForKey(key);
    return d->values.relationships.at(index).members.count();
}

void ManagedObject::addSetMembersForKey(const QString &key, const ObjectList &objects)
{
    const int index = loadedToMany(*d, key);
    if (index < 0) {
        Object::addSetMembersForKey(key, objects);
        return;
    }
    // The members first, then the inverse ends (each announcing its own change).
    QList<ManagedObject *> added;
    for (Object *object : objects) {
        auto *member = dynamic_cast<ManagedObject *>(object);
        // Tested against the slot as it grows, so an object given twice is added once and linked
        // once.
        if (!member || d->values.relationships.at(index).members.contains(member))
            continue;
        // The test above has just shown the object to be absent, so addMember() need not search
        // again.
        d->addMember(index, member, -1, true);
        added.append(member);
    }
    if (const RelationshipDescription *inverse = d->relationship(index).inverseRelationship()) {
        for (ManagedObject *member : std::as_const(added))
            ManagedObjectPrivate::get(member)->linkInverse(*inverse, this);
    }
}

void ManagedObject::removeSetMembersForKey(const QString &key, const ObjectList &objects)
{
    const int index = loadedToMany(*d, key);
    if (index < 0) {
        Object::removeSetMembersForKey(key, objects);
        return;
    }
    const MemberSet &members = d->values.relationships.at(index).members;
    QList<ManagedObject *> removed;
    // A single object is found through the set's own search, without building a hash of the given
    // ones.
    if (objects.size() == 1) {
        auto *member = dynamic_cast<ManagedObject *>(objects.first());
        if (member && members.contains(member)) {
            removed.append(member);
            d->removeMember(index, member);
        }
    } else {
        // In the members' order; the rest are kept in theirs with one pass over them.
        const ObjectSet given(objects.cbegin(), objects.cend());
        // The slot must not change while its members are walked, so the rest are gathered aside
        // and put in place after the loop. Removing a from [a, b, c, a2] together with a2 leaves
        // [b, c].
        MemberSet kept;
        for (ManagedObject *member : members) {
            if (given.contains(member))
                removed.append(member);
            else
                kept.append(member);
        }
        // When none of the given objects is a member, the object is not reported as changed.
        if (!removed.isEmpty()) {
            d->willModify();
            d->values.relationships[index].members = kept;
        }
    }
    if (const RelationshipDescription *inverse = d->relationship(index).inverseRelationship()) {
        for (ManagedObject *member : std::as_const(removed))
            ManagedObjectPrivate::get(member)->unlinkInverse(*inverse, this);
    }
}

void ManagedObject::willAccessValueForKey(const QString &key) const
{
    d->ensureLoaded();
    // An empty key asks for the fault to be fulfilled and nothing else.
    if (key.isEmpty())
        return;
    const int index = d->relationshipIndex(key);
    if (index >= 0)
        d->ensureRelationshipLoaded(index);
}

void ManagedObject::didAccessValueForKey(const QString &) const { }

bool ManagedObject::automaticallyNotifiesObserversForKey(const QString &key) const
{
    return Object::automaticallyNotifiesObserversForKey(key);
}

QVariant ManagedObject::value(const QString &key) const
{
    return primitiveValue(key);
}

void ManagedObject::setValue(const QString &key, const QVariant &value)
{
    const int index = d->attributeIndex(key);
    TAVREL_ASSERT(index >= 0, QStringLiteral("%1 has no attribute %2").arg(entityName(), key));
    QVariant coerced;
    const AttributeDescription &attribute = d->entity->attributes()[size_t(index)];
    if (!attribute.coerceValue(value, &coerced)) {
        // A whole number outside the kind's range is kept exactly; validation refuses it at
        // the save (1610, 1620), so it is never cut to fit.
        const AttributeDescription::IntegerFit fit = attribute.integerFit(value);
        // Any other failed conversion stops here, as the value is of the wrong kind. For an
        // Integer 16 attribute that is not wide, 70000 lies above 65535 and passes on to be kept
        // as given, while a value that is no whole number does not.
        TAVREL_ASSERT(fit == AttributeDescription::IntegerFit::TooSmall
                          || fit == AttributeDescription::IntegerFit::TooLarge,
                      QStringLiteral("Unacceptable type of value for attribute: property = "
                                     "\"%1\"; entity = %2")
                          .arg(key, entityName()));
        coerced = value;
    }
    d->ensureLoaded();
    // An equal value returns before the announcement, so observers hear nothing and the object is
    // not marked as changed.
    if (sameValue(d->values.attributes.at(index), coerced))
        return;
    // What setPrimitiveValue() does, with the value coerced and the slot known already.
    changeValueForKey(key, [&] {
        // Observer code may run between the first test and this block and may itself have set the
        // value, so the two are compared again.
        if (sameValue(d->values.attributes.at(index), coerced))
            return;
        d->willModify();
        // The local value is not used after this, so it can be moved into the slot.
        d->values.attributes[index] = std::move(coerced);
        d->noteValuesWritten();
    });
}

QVariant ManagedObject::primitiveValue(const QString &key) const
{
    const int index = d->attributeIndex(key);
    TAVREL_ASSERT(index >= 0, QStringLiteral("%1 has no attribute %2").arg(entityName(), key));
    d->ensureLoaded();
    return d->values.attributes.at(index);
}

// Sets the value without announcing it. A value that cannot be converted is stored as given
// instead of stopping the program, which leaves the judgement to validation. validateProperties()
// uses this to store what a validator put in place of a value.
void ManagedObject::setPrimitiveValue(const QString &key, const QVariant &value)
{
    const int index = d->attributeIndex(key);
    TAVREL_ASSERT(index >= 0, QStringLiteral("%1 has no attribute %2").arg(entityName(), key));
    QVariant coerced;
    if (!d->entity->attributes()[size_t(index)].coerceValue(value, &coerced))
        coerced = value;
    d->ensureLoaded();
    if (sameValue(d->values.attributes.at(index), coerced))
        return;
    d->willModify();
    d->values.attributes[index] = coerced;
    d->noteValuesWritten();
}

// The typed readers convert with QVariant, so nil comes back as an empty string, 0, 0.0, false, an
// invalid date or empty bytes. Where nil and zero mean different things, value() has to be asked.
QString ManagedObject::stringValue(const QString &key) const
{
    return value(key).toString();
}

qint64 ManagedObject::integerValue(const QString &key) const
{
    return value(key).toLongLong();
}

double ManagedObject::doubleValue(const QString &key) const
{
    return value(key).toDouble();
}

bool ManagedObject::boolValue(const QString &key) const
{
    return value(key).toBool();
}

QDateTime ManagedObject::dateValue(const QString &key) const
{
    return value(key).toDateTime();
}

QByteArray ManagedObject::dataValue(const QString &key) const
{
    return value(key).toByteArray();
}

qint64 ManagedObject::primitiveIntegerValue(const QString &key) const
{
    return primitiveValue(key).toLongLong();
}

double ManagedObject::primitiveDoubleValue(const QString &key) const
{
    return primitiveValue(key).toDouble();
}

bool ManagedObject::primitiveBoolValue(const QString &key) const
{
    return primitiveValue(key).toBool();
}

// --- Relationships ---------------------------------------------------------------------------

namespace {

// Resolves the key and insists on the kind: a to-one accessor used on a to-many stops here, as
// does an unknown key. The callers can then use the position without testing it for -1.
int checkedRelationship(const ManagedObjectPrivate &d, const QString &key, bool toMany)
{
    const int index = d.relationshipIndex(key);
    TAVREL_ASSERT(index >= 0 && d.relationship(index).isToMany() == toMany,
                  QStringLiteral("%1 has no %2 relationship %3")
                      .arg(d.entity->name(),
                           toMany ? QStringLiteral("to-many") : QStringLiteral("to-one"), key));
    return index;
}

void checkSameContext(const ManagedObject *owner, const ManagedObject *other, const QString &key)
{
    if (!other)
        return;
    // An object that is not in a context yet may be linked to any other; the assertion concerns
    // two that both have one.
    TAVREL_ASSERT(!owner->managedObjectContext() || !other->managedObjectContext()
                      || owner->managedObjectContext() == other->managedObjectContext(),
                  QStringLiteral("Illegal attempt to establish a relationship '%1' between "
                                 "objects in different contexts")
                      .arg(key));
}

} // namespace

ManagedObject *ManagedObject::toOne(const QString &key) const
{
    return primitiveToOne(key);
}

// Changes this end, announces it, and then updates the other objects. Setting the object that is
// there already returns early, so neither end hears of it.
void ManagedObject::setToOne(const QString &key, ManagedObject *object)
{
    const int index = checkedRelationship(*d, key, false);
    checkSameContext(this, object, key);
    d->ensureRelationshipLoaded(index);
    const MemberSet &members = d->values.relationships.at(index).members;
    ManagedObject *old = members.isEmpty() ? nullptr : members.first();
    if (old == object)
        return;
    const RelationshipDescription &relationship = d->relationship(index);
    willChangeValueForKey(key);
    d->setToOneMember(index, object);
    didChangeValueForKey(key);
    // The old target lets go before the new one takes hold. When x moves from a to b, a drops x
    // first and b gains it after that, so x is at no moment a member of both.
    if (const RelationshipDescription *inverse = relationship.inverseRelationship()) {
        if (old)
            ManagedObjectPrivate::get(old)->unlinkInverse(*inverse, this);
        // A new object whose end was nil is in no to-many of the inverse yet.
        if (object)
            ManagedObjectPrivate::get(object)->linkInverse(*inverse, this, !old && d->inserted);
    }
}

ManagedObject *ManagedObject::primitiveToOne(const QString &key) const
{
    const int index = checkedRelationship(*d, key, false);
    d->ensureRelationshipLoaded(index);
    const MemberSet &members = d->values.relationships.at(index).members;
    return members.isEmpty() ? nullptr : members.first();
}

ObjectID ManagedObject::toOneObjectID(const QString &key) const
{
    const int index = checkedRelationship(*d, key, false);
    d->ensureLoaded();
    const RelationshipSlot &slot = d->values.relationships.at(index);
    // A pending ID answers without resolving it to an object, so asking for the ID alone registers
    // nothing new in the context.
    if (!slot.loaded && slot.hasPendingIDs)
        return slot.pendingOne();
    ManagedObject *object = primitiveToOne(key);
    return object ? object->objectID() : ObjectID();
}

// Changes this end alone: no announcement, and the inverse is left to the caller, as
// setPrimitiveValueForKey() shows.
void ManagedObject::setPrimitiveToOne(const QString &key, ManagedObject *object)
{
    const int index = checkedRelationship(*d, key, false);
    checkSameContext(this, object, key);
    d->setToOneMember(index, object);
}

QList<ManagedObject *> ManagedObject::toMany(const QString &key) const
{
    return primitiveToMany(key);
}

qsizetype ManagedObject::toManyCount(const QString &key) const
{
    const int index = checkedRelationship(*d, key, true);
    d->ensureRelationshipLoaded(index);
    return d->values.relationships.at(index).members.count();
}

bool ManagedObject::toManyContains(const QString &key, const ManagedObject *object) const
{
    const int index = checkedRelationship(*d, key, true);
    d->ensureRelationshipLoaded(index);
    // The cast away from const serves the search only; the object is not altered.
    return d->values.relationships.at(index).members.contains(const_cast<ManagedObject *>(object));
}

void ManagedObject::setToMany(const QString &key, const QList<ManagedObject *> &objects)
{
    const int index = checkedRelationship(*d, key, true);
    d->ensureRelationshipLoaded(index);
    // A copy that shares the members' data (and their index, for membership tests).
    const MemberSet before = d->values.relationships.at(index).members;
    // Collects the new members in the given order. Null entries are dropped, and an object given
    // twice counts once.
    MemberSet after;
    for (ManagedObject *object : objects) {
        checkSameContext(this, object, key);
        if (object)
            after.append(object);
    }
    if (before == after)
        return;
    willChangeValueForKey(key);
    // Takes the members and not the caller's list, so the slot gets the same filtered set that the
    // inverse updates below work with.
    setPrimitiveToMany(key, after.values());
    didChangeValueForKey(key);
    if (const RelationshipDescription *inverse = d->relationship(index).inverseRelationship()) {
        // Only the differences reach other objects: from {a, b} to {b, c}, a is unlinked and c is
        // linked, while b keeps its end.
        for (ManagedObject *old : before) {
            if (!after.contains(old))
                ManagedObjectPrivate::get(old)->unlinkInverse(*inverse, this);
        }
        for (ManagedObject *added : after) {
            if (!before.contains(added))
                ManagedObjectPrivate::get(added)->linkInverse(*inverse, this);
        }
    }
}

void ManagedObject::addToMany(const QString &key, ManagedObject *object)
{
    addToMany(key, QList<ManagedObject *> { object });
}

void ManagedObject::addToMany(const QString &key, const QList<ManagedObject *> &objects)
{
    const int index = checkedRelationship(*d, key, true);
    d->ensureRelationshipLoaded(index);
    const MemberSet &members = d->values.relationships.at(index).members;
    // Gathers what is really new. Nulls, present members and repeats fall out here, so the
    // announced range matches what is added.
    MemberSet added;
    for (ManagedObject *object : objects) {
        checkSameContext(this, object, key);
        if (object && !members.contains(object))
            added.append(object);
    }
    if (added.isEmpty())
        return;
    const RelationshipDescription &relationship = d->relationship(index);
    // New members go to the end, so their indexes follow the present count: adding 2 to 3 members
    // announces 3 and 4.
    changeMembers(
        this, relationship, KeyValueChange::Insertion,
        [&] { return IndexSet(Range(members.count(), added.count())); },
        [&] { return added.values(); },
        [&] {
            for (ManagedObject *object : added)
                d->addMember(index, object);
        });
    // The other ends follow once this one is complete and announced. If an added object's to-one
    // named another owner, linkInverse() takes it out of there.
    if (const RelationshipDescription *inverse = relationship.inverseRelationship()) {
        for (ManagedObject *object : added)
            ManagedObjectPrivate::get(object)->linkInverse(*inverse, this);
    }
}

void ManagedObject::removeFromToMany(const QString &key, ManagedObject *object)
{
    removeFromToMany(key, QList<ManagedObject *> { object });
}

void ManagedObject::removeFromToMany(const QString &key, const QList<ManagedObject *> &objects)
{
    const int index = checkedRelationship(*d, key, true);
    d->ensureRelationshipLoaded(index);
    const MemberSet &members = d->values.relationships.at(index).members;
    MemberSet removed;
    IndexSet indexes;
    for (ManagedObject *object : objects) {
        // Positions are taken while all the members are still in place, as the announcement needs
        // them: removing c and a from [a, b, c] gives the indexes 0 and 2, whatever the order they
        // were given in.
        const qint64 position = members.indexOf(object);
        // append() refuses an object that was given before, so a repeat adds no second index.
        if (position != NotFound && removed.append(object))
            indexes.addIndex(position);
    }
    if (removed.isEmpty())
        return;
    const RelationshipDescription &relationship = d->relationship(index);
    changeMembers(
        this, relationship, KeyValueChange::Removal, [&] { return indexes; },
        [&] { return removed.values(); },
        [&] {
            for (ManagedObject *object : removed)
                d->removeMember(index, object);
        });
    if (const RelationshipDescription *inverse = relationship.inverseRelationship()) {
        for (ManagedObject *object : removed)
            ManagedObjectPrivate::get(object)->unlinkInverse(*inverse, this);
    }
}

// Inserts a new member at \a index or moves a present one there. This is for ordered
// relationships; an unordered one has no positions to insert at and stops at the assertion.
void ManagedObject::insertIntoToMany(const QString &key, ManagedObject *object, qsizetype index)
{
    const int slot = checkedRelationship(*d, key, true);
    const RelationshipDescription &relationship = d->relationship(slot);
    TAVREL_ASSERT(relationship.isOrdered(),
                  QStringLiteral("%1.%2 is not ordered").arg(entityName(), key));
    TAVREL_PARAMETER_ASSERT(object);
    checkSameContext(this, object, key);
    d->ensureRelationshipLoaded(slot);
    const qint64 existing = d->values.relationships.at(slot).members.indexOf(object);
    // The member stands there already, so nothing changes and nothing is announced.
    if (existing == index)
        return;
    if (existing != NotFound) {
        // A move: out of the old place, into the new one (the inverse stays).
        const IndexSet from(existing);
        willChange(KeyValueChange::Removal, from, key);
        d->removeMember(slot, object);
        didChange(KeyValueChange::Removal, from, key);
    }
    // Counted after a moved object has left its old place, so \a index means the position in the
    // finished list. Moving a to 2 in [a, b, c] leaves [b, c], where 2 is the end, and gives [b,
    // c, a].
    const qsizetype count = d->values.relationships.at(slot).members.count();
    TAVREL_ASSERT(index >= 0 && index <= count,
                  QStringLiteral("index %1 beyond bounds [0 .. %2]").arg(index).arg(count));
    const IndexSet at(index);
    willChange(KeyValueChange::Insertion, at, key);
    d->addMember(slot, object, index);
    didChange(KeyValueChange::Insertion, at, key);
    // A moved object was linked before and still is, so its end changes only when it is new here.
    if (existing == NotFound) {
        if (const RelationshipDescription *inverse = relationship.inverseRelationship())
            ManagedObjectPrivate::get(object)->linkInverse(*inverse, this);
    }
}

void ManagedObject::removeFromToManyAt(const QString &key, qsizetype index)
{
    const int slot = checkedRelationship(*d, key, true);
    const RelationshipDescription &relationship = d->relationship(slot);
    TAVREL_ASSERT(relationship.isOrdered(),
                  QStringLiteral("%1.%2 is not ordered").arg(entityName(), key));
    d->ensureRelationshipLoaded(slot);
    const qsizetype count = d->values.relationships.at(slot).members.count();
    // One less than for an insertion: with 3 members, 3 is a valid place to insert at but holds
    // nothing to remove.
    TAVREL_ASSERT(index >= 0 && index < count,
                  QStringLiteral("index %1 beyond bounds [0 .. %2]").arg(index).arg(count - 1));
    // Read before the removal, as the position no longer leads to the object when its inverse end
    // is updated.
    ManagedObject *object = d->values.relationships.at(slot).members.at(index);
    const IndexSet at(index);
    willChange(KeyValueChange::Removal, at, key);
    d->removeMember(slot, object);
    didChange(KeyValueChange::Removal, at, key);
    if (const RelationshipDescription *inverse = relationship.inverseRelationship())
        ManagedObjectPrivate::get(object)->unlinkInverse(*inverse, this);
}

QList<ManagedObject *> ManagedObject::primitiveToMany(const QString &key) const
{
    const int index = checkedRelationship(*d, key, true);
    d->ensureRelationshipLoaded(index);
    return d->values.relationships.at(index).members.values();
}

// Replaces the members without announcement and leaves the inverse ends to the caller. Null
// entries are dropped and repeats count once. Setting what is there already does not mark the
// object as changed.
void ManagedObject::setPrimitiveToMany(const QString &key, const QList<ManagedObject *> &objects)
{
    const int index = checkedRelationship(*d, key, true);
    d->ensureRelationshipLoaded(index);
    MemberSet after;
    for (ManagedObject *object : objects) {
        if (object)
            after.append(object);
    }
    if (d->values.relationships.at(index).members == after)
        return;
    d->willModify();
    d->values.relationships[index].members = after;
}

// --- Lifecycle -------------------------------------------------------------------------------

void ManagedObject::awakeFromInsert() { }
// loadFault() calls this once the values are in place and the fault flag is cleared, so an
// override can read the object's properties.
void ManagedObject::awakeFromFetch() { }
void ManagedObject::awakeFromSnapshotEvents(SnapshotEventFlags) { }
void ManagedObject::willTurnIntoFault() { }
void ManagedObject::didTurnIntoFault() { }
void ManagedObject::prepareForDeletion() { }
void ManagedObject::willSave() { }
void ManagedObject::didSave() { }

// --- Validation ------------------------------------------------------------------------------

void ManagedObject::registerKeyValidator(const ObjectClass &objectClass, const QString &key,
                                         KeyValidator validator)
{
    ValidatorRegistry &registry = ValidatorRegistry::shared();
    std::lock_guard lock(registry.mutex);
    // Registering again for the same class and key replaces the earlier validator.
    registry.validators[&objectClass].insert(key, std::move(validator));
    // The resolved tables may lack the new validator, also those of subclasses, so all of them go.
    // Raising the generation does the same for tables that other threads keep and that cannot be
    // reached from here.
    registry.resolved.clear();
    ++registry.generation;
    registry.any = true;
}

// Checks \a value in steps: required and in range for an attribute, the bounds for a relationship,
// and then the registered key validator. The validator is called only for a value that passed the
// built-in checks, and it may replace the value through the reference.
bool ManagedObject::validateValue(const QString &key, QVariant &value, Error *error)
{
    // Called by validateProperties() for the property it checks: the description is known.
    const bool known = t_validation && t_validation->object == this && t_validation->key == &key;
    // known rests on the address of the key, not its text. An override that passes on a copy of
    // the key still gets the right answer, through the lookups by name.
    const AttributeDescription *attribute
        = known ? t_validation->attribute : d->entity->attributeNamed(key);
    const RelationshipDescription *relationship = known ? t_validation->relationship : nullptr;
    if (!known && !attribute)
        relationship = d->entity->relationshipNamed(key);
    if (attribute) {
        const bool nil = isNil(value);
        if (nil && !attribute->isOptional()) {
            return setError(error,
                            validationError(this, ValidationMissingMandatoryPropertyError, key,
                                            value,
                                            QStringLiteral("%1 is a required value.").arg(key)));
        }
        // Nil has no range, so an optional attribute left at nil skips this test. The range
        // error's own code and text are kept, and the object, key and value are added to it.
        if (!nil) {
            Error rangeError;
            if (!attribute->validateIntegerRange(value, &rangeError)) {
                return setError(error,
                                validationError(this, rangeError.code(), key, value,
                                                rangeError.localizedDescription()));
            }
        }
    } else if (relationship) {
        const qsizetype count
            = relationship->isToMany() ? ToMany::count(value) : (isNil(value) ? 0 : 1);
        if (!relationship->isToMany() && count == 0 && !relationship->isOptional()) {
            return setError(error,
                            validationError(this, ValidationMissingMandatoryPropertyError, key,
                                            value,
                                            QStringLiteral("%1 is a required value.").arg(key)));
        }
        // An optional to-many may be empty in spite of its minimum. With a minimum of 2 and
        // optional, 0 passes and 1 fails; not optional, 0 fails as well.
        if (relationship->isToMany() && (count > 0 || !relationship->isOptional())
            && relationship->minCount() > 0 && count < relationship->minCount()) {
            return setError(error,
                            validationError(this, ValidationRelationshipLacksMinimumCountError, key,
                                            value,
                                            QStringLiteral("Too few items in %1.").arg(key)));
        }
        // A maximum of 0 sets no limit.
        if (relationship->isToMany() && relationship->maxCount() > 0
            && count > relationship->maxCount()) {
            return setError(error,
                            validationError(this, ValidationRelationshipExceedsMaximumCountError,
                                            key, value,
                                            QStringLiteral("Too many items in %1.").arg(key)));
        }
    }
    if (known) {
        // A null validator means that the property has none. The scope found it once for all keys,
        // so no lock is needed here.
        const KeyValidator *validator = t_validation->validator;
        return !validator || (*validator)(*this, value, error);
    }
    // Copied out under the lock and called after it is released. A validator may validate other
    // objects, which takes the same lock, and a std::mutex cannot be locked twice by one thread.
    KeyValidator validator;
    if (ValidatorRegistry &registry = ValidatorRegistry::shared(); registry.any) {
        std::lock_guard lock(registry.mutex);
        validator = registry.validatorsFor(objectClass())->value(key);
    }
    return !validator || validator(*this, value, error);
}

namespace {

// Validates the properties one after the other and collects the failures instead of stopping at
// the first, so that a save can report them together. Attribute values that a validator replaced
// are written back on the way.
bool validateProperties(ManagedObject &object, Error *error)
{
    QList<Error> errors;
    ManagedObjectPrivate *d = ManagedObjectPrivate::get(&object);
    ValidationScope scope;
    scope.object = &object;
    if (ValidatorRegistry &registry = ValidatorRegistry::shared(); registry.any) {
        // Read before the table is made. If a validator is registered in between, the table
        // carries the older number and is made again next time; read afterwards, the number could
        // make an outdated table pass for a current one.
        const quint64 generation = registry.generation;
        ValidatorTables::Table *table = nullptr;
        if (t_validatorTables) {
            table = &t_validatorTables->tables[{ &object.objectClass(), &object.entity() }];
            const size_t properties
                = object.entity().attributes().size() + object.entity().relationships().size();
            // A kept table serves only if no registration came after it and it has one entry for
            // each property, since it is read by position below.
            if (table->generation == generation && table->validators
                && table->validators->size() == properties)
                scope.validators = table->validators;
        }
        if (!scope.validators) {
            std::lock_guard lock(registry.mutex);
            scope.validators
                = registry.propertyValidatorsFor(object.objectClass(), object.entity());
            // The pointer into the hash is still good, as nothing was inserted since it was taken.
            if (table)
                *table = { generation, scope.validators };
        }
    }
    // A validator may validate another object on this thread. Each run keeps the scope it found
    // and the guard puts it back on any way out, so the outer run goes on with its own and no
    // pointer to this frame is left behind.
    const ValidationScope *outer = std::exchange(t_validation, &scope);
    const auto restore = qScopeGuard([&] { t_validation = outer; });
    const EntityDescription &entity = object.entity();
    const auto &attributes = entity.attributes();
    const auto &relationships = entity.relationships();
    // The loop reads the values directly, past the accessors, so the fault has to be fulfilled
    // first.
    d->ensureLoaded();
    for (size_t i = 0; i < attributes.size() + relationships.size(); ++i) {
        // Attributes come first, then relationships, as in the validator table: with 3 attributes,
        // i = 4 is relationship 1. The reference is to the entity's own string, whose address
        // validateValue() compares.
        const QString &key = i < attributes.size() ? attributes[i].name()
                                                   : relationships[i - attributes.size()].name();
        // An empty function in the table stands for "no validator" and becomes a null pointer
        // here.
        const ManagedObject::KeyValidator *validator
            = scope.validators && (*scope.validators)[i] ? &(*scope.validators)[i] : nullptr;
        // The stored value, as valueForKey() gives it.
        const int index = int(i) - int(attributes.size()); // of the relationship
        if (index >= 0) {
            // A to-many not loaded here is as the last save left it, but for the inverse ends
            // of to-one changes (its delta), and that save validated it: loading it only to
            // check it again would cost a query per object and relationship. A key validator
            // of its own still sees it, and so do its bounds once it changed.
            const RelationshipDescription &relationship = relationships[size_t(index)];
            const RelationshipSlot &slot = d->values.relationships.at(index);
            // One changed through its delta still has its bounds checked.
            const bool bounded = relationship.minCount() > 0 || relationship.maxCount() > 0;
            // An unread to-many is passed over unless something asks for it: a validator of its
            // own, or a delta together with a minimum or maximum. With a maximum of 5 and one
            // recorded addition it is read and counted; without bounds the same addition is not.
            if (relationship.isToMany() && !slot.loaded && !slot.hasPendingIDs && !d->inserted
                && !(slot.hasDelta() && bounded) && !validator)
                continue;
            d->ensureRelationshipLoaded(index);
        }
        // A copy, so a validator can replace it without touching the stored value. A replacement
        // is taken over for attributes only.
        QVariant value = index < 0 ? d->values.attributes.at(qsizetype(i))
                                   : membersVariant(relationships[size_t(index)],
                                                    d->values.relationships.at(index).members);
        Error failure;
        // Describes the property in the scope before the call, so that validateValue() can use it
        // without a lookup. It has to be set anew for each key.
        scope.key = &key;
        scope.attribute = i < attributes.size() ? &attributes[i] : nullptr;
        scope.relationship
            = i < attributes.size() ? nullptr : &relationships[i - attributes.size()];
        scope.validator = validator;
        if (!object.validateValue(key, value, &failure)) {
            // A validator may refuse a value without saying why; a general error for the key then
            // takes its place, so the failure is not lost.
            errors.append(failure.isNull()
                              ? validationError(&object, ManagedObjectValidationError, key, value,
                                                QStringLiteral("%1 is invalid.").arg(key))
                              : failure);
            continue;
        }
        // A validator that replaced the value: store the replacement without notice.
        if (i < attributes.size() && !sameValue(value, d->values.attributes.at(qsizetype(i))))
            object.setPrimitiveValue(key, value);
    }
    if (errors.isEmpty())
        return true;
    return setError(error, Error::multipleErrors(errors));
}

} // namespace

// Gives the type that the class declares the contents of the file-local ValidatorTables.
struct ValidatorTableScope::Tables : ValidatorTables
{
};

ValidatorTableScope::ValidatorTableScope()
{
    // Scopes may be nested on a thread. The outermost makes the tables and the inner ones use
    // them, holding none of their own.
    if (!t_validatorTables) {
        m_tables = std::make_unique<Tables>();
        t_validatorTables = m_tables.get();
    }
}

ValidatorTableScope::~ValidatorTableScope()
{
    // Only the scope that made the tables clears the pointer. It does so before its member is
    // destroyed, so the pointer does not outlive what it points to.
    if (m_tables)
        t_validatorTables = nullptr;
}

bool ManagedObject::validateForInsert(Error *error)
{
    return validateProperties(*this, error);
}

bool ManagedObject::validateForUpdate(Error *error)
{
    return validateProperties(*this, error);
}

// Looks at relationships with the Deny rule and refuses the deletion while one of them has a live
// member. Unlike validateProperties(), it reports the first obstacle and stops.
bool ManagedObject::validateForDelete(Error *error)
{
    for (size_t i = 0; i < d->entity->relationships().size(); ++i) {
        const RelationshipDescription &relationship = d->entity->relationships()[i];
        if (relationship.deleteRule() != DeleteRule::Deny)
            continue;
        // The rule depends on who the members are now, so they are read even if nothing has
        // touched the relationship yet.
        d->ensureRelationshipLoaded(int(i));
        const MemberSet &members = d->values.relationships.at(qsizetype(i)).members;
        for (ManagedObject *member : members) {
            // Members that are deleted as well do not stand in the way, so an owner and all its
            // members can be deleted in the same save.
            if (!member->isDeleted()) {
                return setError(error,
                                validationError(this, ValidationRelationshipDeniedDeleteError,
                                                relationship.name(),
                                                valueForKey(relationship.name()),
                                                QStringLiteral("%1 cannot be deleted while %2 has "
                                                               "members.")
                                                    .arg(entityName(), relationship.name())));
            }
        }
    }
    return true;
}

} // namespace Platform
