#pragma once

#include "Platform/Foundation/IndexSet.h"
#include "Platform/Foundation/KeyValueChange.h"
#include "Platform/ObjectStore/ManagedObject.h"

#include <QUuid>

/*!
    \brief The root of every object kept in a library or project store.

    Runs one common wake-up step (commonAwake) after insertion, fetch and snapshot events, and
    starts and stops the object's own observations around it: commonAwake starts them, turning
    into a fault stops them. Deleting an object does not stop them; its context's
    VKTModel::stopObservationsIfNecessary does.

    \note Thread: the context's queue.
*/
class VKTModelObject : public Platform::ManagedObject
{
    TAVREL_OBJECT(VKTModelObject, Platform::ManagedObject)
public:
    explicit VKTModelObject(const Platform::EntityDescription &entity);

    void awakeFromInsert() override;
    void awakeFromFetch() override;
    void awakeFromSnapshotEvents(Platform::SnapshotEventFlags flags) override;
    void willTurnIntoFault() override;

    // Fails the hard assertion "Unsupported class of managed object context, stopObservations
    // might not work: %@" in a context that is not a VKTManagedObjectContext, then starts the
    // observations. Subclasses call the inherited step first.
    virtual void commonAwake();

    // The UUID of 16 bytes of UUID data; null for data of any other length.
    static QUuid UUIDFromData(const QByteArray &data);
    // The 16 bytes of a UUID; empty for the null UUID.
    static QByteArray dataFromUUID(const QUuid &uuid);

    void startObservationsIfNecessary();
    void stopObservationsIfNecessary();
    bool observationsActive() const { return m_observationsActive; }

    // The index-based change of an ordered to-many relationship: announces \a kind at \a indexes
    // for \a key, applies it to a copy of the members (\a objects in index order for insertions
    // and replacements), stores the copy (inverses kept) and ends the announcement.
    void changeOrderedToMany(const QString &key, Platform::KeyValueChange kind,
                             const Platform::IndexSet &indexes,
                             const QList<Platform::ManagedObject *> &objects = {});

    // Keys the model does not store go to the query engine's hook (derived relationships, their
    // counts, valid forms and terms) before the inherited failure; the hook also names the key
    // paths those keys follow.
    QVariant valueForUndefinedKey(const QString &key) const override;
    QStringList keyPathsForValuesAffectingValueForKey(const QString &key) const override;

protected:
    // Nothing here; subclasses add and remove their observations, calling the base first.
    virtual void startObservations();
    virtual void stopObservations();

private:
    bool m_observationsActive = false;
};
