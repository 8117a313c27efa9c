#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace Platform {

class EntityDescription;
class Error;
class ManagedObjectContext;
struct ManagedObjectPrivate;

// Why awakeFromSnapshotEvents() is called (bits may combine).
enum SnapshotEventFlag : unsigned {
    SnapshotEventUndoInsertion = 1u << 1,
    SnapshotEventUndoDeletion = 1u << 2,
    SnapshotEventUndoUpdate = 1u << 3,
    SnapshotEventRollback = 1u << 4,
    SnapshotEventRefresh = 1u << 5,
    SnapshotEventMergePolicy = 1u << 6,
};
using SnapshotEventFlags = unsigned;

/*!
    \brief One object of an entity, living in one Platform::ManagedObjectContext.

    Values are kept generically by property name: attributes as QVariant in the attribute's value
    form (see AttributeType), to-ones as the related object, to-manys as lists of objects (ordered
    ones in their order, unordered ones as a set kept in the order members were added).

    \section Key-value coding and observing
    valueForKey() and setValueForKey() work for every property of the entity, so observers of a
    property hear its changes: setValue()/setToOne() announce a setting, the to-many helpers
    announce set mutations (unordered) or insertions and removals with their indexes (ordered).
    Through valueForKey() a to-one reads as the object (objectVariant()), an unordered to-many as
    an ObjectSet and an ordered one as an ObjectOrderedSet. The primitive forms (primitiveValue,
    setPrimitiveValue, ...ToOne, ...ToMany) store without any announcement and without inverse
    maintenance; the change is still tracked (the object counts as updated). The runtime's
    storing hook setPrimitiveValueForKey(), which the mutable proxies of Platform::Object call
    between their own announcements, keeps inverses (announcing the other ends) but announces
    nothing of its own key.

    \section Relationships
    Setting one end of a relationship with an inverse sets the other end too (both ends are
    announced and both objects count as updated): `quotation->setToOne("layer", layer)` removes
    the quotation from the old layer's "quotations" and adds it to the new one's. Related
    objects must live in the same context (hard assertion).

    \section Change tracking
    A write that stores a value equal to the current one marks nothing. Otherwise the object
    counts as updated (unless inserted) and its context reports it at the next
    processPendingChanges(). changedValues() gives the values that differ from the last saved
    (or loaded) state, committedValues() that state.

    \section Faults
    An object returned by objectWithID() or a faulting fetch has no values yet (isFault()); the
    first access of any value loads them from the context's parent or store. A fault whose row
    is gone (deleted elsewhere) logs a warning and turns into a deleted object (isDeleted(),
    no longer registered) that reads its defaults; relationships that name a row known to be
    gone resolve without it (a to-one reads nil).

    \section Subclasses
    The class registry of the model (ObjectModel::registerClass) makes the right subclass for an
    entity; a subclass keeps the constructor's signature. Lifecycle virtuals run on the context's
    queue: awakeFromInsert() once after insertion (values set there are part of the insert),
    awakeFromFetch() when a fault's values first arrive, awakeFromSnapshotEvents() after undo,
    redo, rollback or a refresh restored values, willTurnIntoFault()/didTurnIntoFault() around
    refreshObject() and reset(), prepareForDeletion() when deleteObject() is processed, willSave()
    and didSave() around each save that writes the object.

    Validation at save: validateForInsert(), validateForUpdate() and validateForDelete() check
    every property through validateValue(), which checks optionality and then runs the key
    validator registered for the class or a superclass (registerKeyValidator, the form of a
    `validate<Key>` method). A validator may replace the value (it is then stored without
    notice) or fail with an error. Several errors combine into ValidationMultipleErrorsError.

    \note Thread: the context's queue. Not copyable; owned by its context once inserted or
    registered (the context deletes it), by the caller before.
*/
class ManagedObject : public Object
{
    TAVREL_OBJECT(ManagedObject, Object)
public:
    // A new object of \a entity, in no context yet. \a entity must outlive the object (it does
    // while a copy of its model lives).
    explicit ManagedObject(const EntityDescription &entity);
    ~ManagedObject() override;

    const EntityDescription &entity() const;
    QString entityName() const;
    ObjectID objectID() const;
    // Null when the object was never inserted or registered, or after its context dropped it.
    ManagedObjectContext *managedObjectContext() const;

    // Inserted since the last save of its context (not yet in the parent or store).
    bool isInserted() const;
    // Changed since the last save, and neither inserted nor deleted.
    bool isUpdated() const;
    // Deleted and not yet saved; after the save too (the object is then no longer registered).
    bool isDeleted() const;
    bool isFault() const;
    // Inserted, updated or deleted.
    bool hasChanges() const;
    // Keys whose values differ from the last saved state, with their current values.
    QVariantMap changedValues() const;
    // Whether \a key's value differs from the last saved (or loaded) state, as changedValues()
    // tells it: true for every key of an inserted object, false for a key that is no property.
    bool hasChangedValueForKey(const QString &key) const;
    // The last saved (or loaded) values of \a keys (every property when empty); to-ones as
    // objectVariant(), to-manys as ObjectList.
    QVariantMap committedValues(const QStringList &keys = {}) const;

    // "<Entity: 0x... id=<x-tavrel-store://...>>".
    QString description() const override;

    // --- Key-value coding -----------------------------------------------------------------

    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QString &key, const QVariant &value) override;
    // Stores without announcing this key (relationships keep their inverses; see above). Keys
    // that are not properties of the entity go to the runtime's property table.
    void setPrimitiveValueForKey(const QString &key, const QVariant &value) override;
    bool automaticallyNotifiesObserversForKey(const QString &key) const override;
    // The set proxy's steps on a to-many relationship work on its members in place (a fault's
    // members are read first) and keep the inverses; other keys take the runtime's.
    bool setMemberForKeyContains(const QString &key, Object *object) const override;
    qsizetype setMemberCountForKey(const QString &key) const override;
    void addSetMembersForKey(const QString &key, const ObjectList &objects) override;
    void removeSetMembersForKey(const QString &key, const ObjectList &objects) override;

    // Bracket a read of \a key done around the accessors (the generated mutable to-many
    // accessors do): willAccessValueForKey() loads a fault's values, and with a relationship's
    // key that relationship's members too; an empty key only loads the fault.
    // didAccessValueForKey() ends the access. Neither announces anything or changes a value.
    void willAccessValueForKey(const QString &key) const;
    void didAccessValueForKey(const QString &key) const;

    // --- Attributes -----------------------------------------------------------------------

    // The attribute's value; nil when unset. A hard assertion fails for a key that is no
    // attribute of the entity.
    QVariant value(const QString &key) const;
    // Coerces \a value to the attribute's kind (a hard assertion fails when it cannot be one),
    // stores it and announces the change.
    void setValue(const QString &key, const QVariant &value);
    QVariant primitiveValue(const QString &key) const;
    void setPrimitiveValue(const QString &key, const QVariant &value);

    // Typed reads; nil reads as the type's empty value.
    QString stringValue(const QString &key) const;
    qint64 integerValue(const QString &key) const;
    double doubleValue(const QString &key) const;
    bool boolValue(const QString &key) const;
    QDateTime dateValue(const QString &key) const;
    QByteArray dataValue(const QString &key) const;
    // Primitive typed reads (what the scalar `...Value` accessors of generated classes use).
    qint64 primitiveIntegerValue(const QString &key) const;
    double primitiveDoubleValue(const QString &key) const;
    bool primitiveBoolValue(const QString &key) const;

    // --- To-one relationships -------------------------------------------------------------

    ManagedObject *toOne(const QString &key) const;
    // Sets the relationship and its inverse, announcing both ends.
    void setToOne(const QString &key, ManagedObject *object);
    ManagedObject *primitiveToOne(const QString &key) const;
    // The ID of the to-one's object without making that object (null for none): while the
    // relationship is not resolved yet, the ID it was loaded with.
    ObjectID toOneObjectID(const QString &key) const;
    void setPrimitiveToOne(const QString &key, ManagedObject *object);
    template<class T> T *toOneAs(const QString &key) const { return dynamic_cast<T *>(toOne(key)); }

    // --- To-many relationships ------------------------------------------------------------

    // The members: an ordered relationship in its order, an unordered one in the order members
    // were added.
    QList<ManagedObject *> toMany(const QString &key) const;
    qsizetype toManyCount(const QString &key) const;
    bool toManyContains(const QString &key, const ManagedObject *object) const;
    // Replaces the members (inverses maintained, one announcement).
    void setToMany(const QString &key, const QList<ManagedObject *> &objects);
    // Adds members not yet present (ordered: at the end).
    void addToMany(const QString &key, ManagedObject *object);
    void addToMany(const QString &key, const QList<ManagedObject *> &objects);
    void removeFromToMany(const QString &key, ManagedObject *object);
    void removeFromToMany(const QString &key, const QList<ManagedObject *> &objects);
    // Ordered relationships: insert at \a index (0 ... count; a member already present is
    // moved there) and remove at \a index (0 ... count - 1). A hard assertion fails for an
    // unordered relationship or an index out of range.
    void insertIntoToMany(const QString &key, ManagedObject *object, qsizetype index);
    void removeFromToManyAt(const QString &key, qsizetype index);
    QList<ManagedObject *> primitiveToMany(const QString &key) const;
    void setPrimitiveToMany(const QString &key, const QList<ManagedObject *> &objects);
    template<class T> QList<T *> toManyAs(const QString &key) const
    {
        QList<T *> result;
        for (ManagedObject *object : toMany(key)) {
            if (T *cast = dynamic_cast<T *>(object))
                result.append(cast);
        }
        return result;
    }

    // --- Lifecycle ------------------------------------------------------------------------

    virtual void awakeFromInsert();
    virtual void awakeFromFetch();
    virtual void awakeFromSnapshotEvents(SnapshotEventFlags flags);
    virtual void willTurnIntoFault();
    virtual void didTurnIntoFault();
    virtual void prepareForDeletion();
    virtual void willSave();
    virtual void didSave();

    // --- Validation -----------------------------------------------------------------------

    // A key validator: may change \a value; returns false and fills \a error to refuse it.
    using KeyValidator = std::function<bool(ManagedObject &object, QVariant &value, Error *error)>;
    // Registers \a validator for \a key on the objects of \a objectClass and its subclasses
    // (a subclass's own registration wins). Any thread; usually once, from a static initialiser
    // or the class's first construction.
    static void registerKeyValidator(const ObjectClass &objectClass, const QString &key,
                                     KeyValidator validator);
    template<class T>
    static void registerKeyValidator(const QString &key, bool (T::*method)(QVariant &, Error *))
    {
        registerKeyValidator(T::staticObjectClass(), key,
                             [method](ManagedObject &object, QVariant &value, Error *error) {
                                 return (static_cast<T &>(object).*method)(value, error);
                             });
    }

    // Optionality (nil for a non-optional attribute or to-one: 1570; too few or too many
    // members: 1580, 1590), then the registered key validator. \a value is the value to check;
    // it may be replaced.
    virtual bool validateValue(const QString &key, QVariant &value, Error *error = nullptr);
    virtual bool validateForInsert(Error *error = nullptr);
    virtual bool validateForUpdate(Error *error = nullptr);
    // Refuses (1600) while a relationship with the deny rule has destinations.
    virtual bool validateForDelete(Error *error = nullptr);

private:
    friend class ManagedObjectContext;
    friend struct ManagedObjectPrivate;
    friend struct ManagedObjectContextPrivate;

    std::unique_ptr<ManagedObjectPrivate> const d;
};

} // namespace Platform
