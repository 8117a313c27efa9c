/*
 * Ties an object's observations to its life in a context and supplies the UUID conversions and
 * ordered-relationship edits that subclasses share. Every wake-up runs the platform's step first
 * and then commonAwake, which may come several times for one object; a flag keeps the observations
 * from being started twice. Turning into a fault stops them, and a later fetch can start them
 * again. Keys the platform does not know are offered to installed query hooks.
 */
#include "ModelKit/Model/VKTModelObject.h"

#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTQueryHooks.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/ObjectValue.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTModelObject::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTModelObject>(u"VKTModelObject"_s)
              .readOnly(u"observationsActive"_s, &VKTModelObject::observationsActive)
              .build();
    return info;
}

VKTModelObject::VKTModelObject(const Platform::EntityDescription &entity)
    : Platform::ManagedObject(entity)
{ }

void VKTModelObject::awakeFromInsert()
{
    Platform::ManagedObject::awakeFromInsert();
    commonAwake();
}

void VKTModelObject::awakeFromFetch()
{
    Platform::ManagedObject::awakeFromFetch();
    commonAwake();
}

void VKTModelObject::awakeFromSnapshotEvents(Platform::SnapshotEventFlags flags)
{
    Platform::ManagedObject::awakeFromSnapshotEvents(flags);
    commonAwake();
}

QVariant VKTModelObject::valueForUndefinedKey(const QString &key) const
{
    if (const auto hook = VKTModelQueryHooks::installed().derivedValueForKey) {
        // A true result means the hook knows the key, and its value is returned even if that value
        // is empty; false leads on to the inherited handling.
        QVariant value;
        // Reading a derived key builds its term on first use, which the object keeps.
        if (hook(const_cast<VKTModelObject *>(this), key, &value))
            return value;
    }
    return Platform::ManagedObject::valueForUndefinedKey(key);
}

QStringList VKTModelObject::keyPathsForValuesAffectingValueForKey(const QString &key) const
{
    QStringList keys = Platform::ManagedObject::keyPathsForValuesAffectingValueForKey(key);
    if (const auto hook = VKTModelQueryHooks::installed().keyPathsAffectingDerivedKey)
        keys += hook(this, key);
    return keys;
}

void VKTModelObject::willTurnIntoFault()
{
    // Stopped before the base class turns the object into a fault, so stopObservations still runs
    // on the awake object.
    stopObservationsIfNecessary();
    Platform::ManagedObject::willTurnIntoFault();
}

void VKTModelObject::commonAwake()
{
    TAVREL_ASSERT(
        VKTManagedObjectContext::isVKTManagedObjectContext(managedObjectContext()),
        u"Unsupported class of managed object context, stopObservations might not "
        u"work: %1"_s.arg(managedObjectContext() ? managedObjectContext()->name() : u"(null)"_s));
    startObservationsIfNecessary();
}

QUuid VKTModelObject::UUIDFromData(const QByteArray &data)
{
    // The length is tested first, so 15 or 17 bytes give the null UUID instead of a partly read
    // one.
    return data.size() == 16 ? QUuid::fromRfc4122(data) : QUuid();
}

QByteArray VKTModelObject::dataFromUUID(const QUuid &uuid)
{
    return uuid.isNull() ? QByteArray() : uuid.toRfc4122();
}

void VKTModelObject::startObservationsIfNecessary()
{
    if (m_observationsActive)
        return;
    startObservations();
    // Set only after startObservations returns, so observationsActive still answers false while a
    // subclass is starting.
    m_observationsActive = true;
}

void VKTModelObject::stopObservationsIfNecessary()
{
    if (!m_observationsActive)
        return;
    stopObservations();
    m_observationsActive = false;
}

void VKTModelObject::startObservations() { }

void VKTModelObject::stopObservations() { }

// Insertion indexes are positions in the finished list: X and Y at {1, 3} turn A B C into A X B C
// and then A X B Y C. Removal and replacement indexes refer to the members as they were, and each
// must name an existing one.
void VKTModelObject::changeOrderedToMany(const QString &key, Platform::KeyValueChange kind,
                                         const Platform::IndexSet &indexes,
                                         const QList<Platform::ManagedObject *> &objects)
{
    TAVREL_PARAMETER_ASSERT(kind == Platform::KeyValueChange::Insertion
                            || kind == Platform::KeyValueChange::Removal
                            || kind == Platform::KeyValueChange::Replacement);
    TAVREL_PARAMETER_ASSERT(kind == Platform::KeyValueChange::Removal
                            || objects.size() == indexes.count());
    willChange(kind, indexes, key);
    QList<Platform::ManagedObject *> members = primitiveToMany(key);
    qsizetype next = 0;
    indexes.enumerateIndexes([&](qint64 index, bool *) {
        switch (kind) {
        case Platform::KeyValueChange::Insertion:
            // An index past the end is clamped and appends: 9 in a list of three inserts at 3.
            members.insert(qMin<qsizetype>(index, members.size()), objects.at(next++));
            break;
        case Platform::KeyValueChange::Removal:
            // Indexes ascend; each earlier removal moved the later ones down by one.
            members.removeAt(index - next++);
            break;
        default:
            members[index] = objects.at(next++);
            break;
        }
    });
    Platform::ObjectList stored;
    for (Platform::ManagedObject *member : members)
        stored.append(member);
    setPrimitiveValueForKey(key, QVariant::fromValue(stored));
    didChange(kind, indexes, key);
}
