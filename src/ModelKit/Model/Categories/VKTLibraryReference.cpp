/*
 * Resolves stored UUID bytes to a library object of a named entity, as the untyped core beneath
 * the VKTLibraryReference template, which adds the casts. The remembered object ID is tried first;
 * a fetch through the library context follows when it no longer fits, and its result is remembered
 * in turn.
 */
#include "ModelKit/Model/Categories/VKTLibraryReference.h"

#include "ModelKit/ModelLogging.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"

using namespace Qt::StringLiterals;

namespace {

const QString uuidDataKey = u"uuidData"_s;

} // namespace

Platform::ManagedObject *VKTLibraryReferenceBase::resolve(const Platform::ManagedObject &owner,
                                                          const QString &entityName,
                                                          const QByteArray &uuidData)
{
    if (uuidData.isEmpty())
        return nullptr;
    // Locking keeps the library context alive during the check; once it has been destroyed, the
    // look-up starts again from the owner's context.
    if (auto library = m_library.lock(); library && !m_objectID.isNull()) {
        Platform::ManagedObject *cached = library->objectRegisteredForID(m_objectID);
        if (cached && !cached->isDeleted() && uuidDataOf(cached) == uuidData)
            return cached;
    }
    Platform::ManagedObjectContext *context = owner.managedObjectContext();
    // An owner that belongs to no context is treated like one without a library: warning and null.
    const std::shared_ptr<Platform::ManagedObjectContext> library
        = context ? VKTModel::libraryManagedObjectContext(context) : nullptr;
    if (!library) {
        TAVREL_LOG(lcModel, Warning).noquote()
            << (u"No library context to resolve the %1 of %2"_s.arg(
                   entityName, owner.objectID().uriRepresentation().toString()));
        return nullptr;
    }
    Platform::ManagedObject *found = objectInLibraryContext(library.get(), entityName, uuidData);
    // Kept even when nothing was found; rememberObject() then clears only the ID, so a miss is
    // fetched again next time.
    m_library = library;
    rememberObject(found);
    return found;
}

Platform::ManagedObject *VKTLibraryReferenceBase::objectInLibraryContext(
    Platform::ManagedObjectContext *context, const QString &entityName, const QByteArray &uuidData)
{
    TAVREL_PARAMETER_ASSERT(context);
    Platform::FetchRequest request(entityName, Platform::Predicate::equal(uuidDataKey, uuidData));
    // There is no sort order, so among objects sharing a UUID the store decides which one is
    // answered.
    request.fetchLimit = 1;
    const std::optional<QList<Platform::ManagedObject *>> found = context->fetch(request);
    return found && !found->isEmpty() ? found->first() : nullptr;
}

void VKTLibraryReferenceBase::rememberObject(Platform::ManagedObject *object)
{
    m_objectID = object ? object->objectID() : Platform::ObjectID();
    // shared_from_this() needs a context that is owned by a shared_ptr. An object without a
    // context leaves the earlier library in place.
    if (object && object->managedObjectContext())
        m_library = object->managedObjectContext()->shared_from_this();
}

QByteArray VKTLibraryReferenceBase::uuidDataOf(const Platform::ManagedObject *object)
{
    return object ? object->dataValue(uuidDataKey) : QByteArray();
}
