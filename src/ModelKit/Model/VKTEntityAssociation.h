#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QString>

#include <memory>

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
} // namespace Platform

/*!
    \brief An unstored pair of two stored objects, shown by views as one item.

    Holds both objects and the source's context weakly, and their IDs: an object that was freed
    (turned into a fault and dropped) is fetched again by its ID from that context; an ID the
    context can no longer resolve gives null, with the context's error handed to its error
    handler. Two associations are equal when they join the same two IDs in the same order.

    Key-value coding answers "source" and "target" (read-only).

    \note Thread: the queue of the remembered context.
*/
class VKTEntityAssociation : public Platform::Object
{
    TAVREL_OBJECT(VKTEntityAssociation, Platform::Object)
public:
    // Both objects are required (hard assertions "source", "target").
    VKTEntityAssociation(Platform::ManagedObject *source, Platform::ManagedObject *target);
    virtual ~VKTEntityAssociation();

    virtual Platform::ManagedObject *source() const;
    virtual Platform::ManagedObject *target() const;
    Platform::ObjectID sourceID() const { return m_sourceID; }
    Platform::ObjectID targetID() const { return m_targetID; }
    std::shared_ptr<Platform::ManagedObjectContext> managedObjectContext() const
    {
        return m_context.lock();
    }

    virtual bool isEqual(const VKTEntityAssociation &other) const;
    virtual size_t hash() const;
    QString description() const override;

protected:
    // The object of \a weak while it lives, else the one of \a id in the remembered context.
    Platform::ManagedObject *refetch(const Platform::WeakRef<Platform::ManagedObject> &weak,
                                     const Platform::ObjectID &id) const;

private:
    std::weak_ptr<Platform::ManagedObjectContext> m_context;
    Platform::WeakRef<Platform::ManagedObject> m_source;
    Platform::WeakRef<Platform::ManagedObject> m_target;
    Platform::ObjectID m_sourceID;
    Platform::ObjectID m_targetID;
};
