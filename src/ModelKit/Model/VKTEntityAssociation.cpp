/*
 * Joins two managed objects in an unstored pair that still answers after either object has been
 * freed. The constructor records weak references, both IDs and the source's context; source() and
 * target() go through refetch(), which prefers the living object and falls back to a lookup by ID.
 * Equality and hash read only the IDs, which stay fixed after construction, so they hold while the
 * objects come and go.
 */
#include "ModelKit/Model/VKTEntityAssociation.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

using namespace Qt::StringLiterals;

namespace {

QString address(const void *pointer)
{
    return u"0x"_s + QString::number(quintptr(pointer), 16);
}

} // namespace

const Platform::ObjectClass &VKTEntityAssociation::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTEntityAssociation>(u"VKTEntityAssociation"_s)
              .readOnly(u"source"_s, &VKTEntityAssociation::source)
              .readOnly(u"target"_s, &VKTEntityAssociation::target)
              .build();
    return info;
}

VKTEntityAssociation::VKTEntityAssociation(Platform::ManagedObject *source,
                                           Platform::ManagedObject *target)
{
    TAVREL_PARAMETER_ASSERT(source);
    TAVREL_PARAMETER_ASSERT(target);
    // Without a context m_context stays empty, and a freed end then reads as null, since refetch()
    // has nowhere to look.
    if (Platform::ManagedObjectContext *context = source->managedObjectContext())
        m_context = context->weak_from_this();
    m_source = source;
    m_target = target;
    m_sourceID = source->objectID();
    m_targetID = target->objectID();
}

VKTEntityAssociation::~VKTEntityAssociation() = default;

Platform::ManagedObject *VKTEntityAssociation::source() const
{
    return refetch(m_source, m_sourceID);
}

Platform::ManagedObject *VKTEntityAssociation::target() const
{
    return refetch(m_target, m_targetID);
}

Platform::ManagedObject *
VKTEntityAssociation::refetch(const Platform::WeakRef<Platform::ManagedObject> &weak,
                              const Platform::ObjectID &id) const
{
    if (Platform::ManagedObject *object = weak.get())
        return object;
    // The lock keeps the context alive during the lookup. The object found is not stored back, so
    // each call with an empty weak reference looks again.
    const std::shared_ptr<Platform::ManagedObjectContext> context = m_context.lock();
    if (!context || id.isNull())
        return nullptr;
    Platform::Error error;
    Platform::ManagedObject *object = context->existingObjectWithID(id, &error);
    if (!object)
        context->reportError(error);
    return object;
}

bool VKTEntityAssociation::isEqual(const VKTEntityAssociation &other) const
{
    return m_sourceID == other.m_sourceID && m_targetID == other.m_targetID;
}

size_t VKTEntityAssociation::hash() const
{
    // XOR ignores order, so A -> B and B -> A share a hash and isEqual() tells them apart.
    return qHash(m_sourceID) ^ qHash(m_targetID);
}

QString VKTEntityAssociation::description() const
{
    // Reads the weak references directly, so describing a pair fetches nothing and a freed end
    // prints as 0x0.
    return u"<%1: %2> {source=%3, target=%4}"_s.arg(
        className(), address(this), address(m_source.get()), address(m_target.get()));
}
