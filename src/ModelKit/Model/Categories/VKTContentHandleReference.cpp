/*
 * Resolves the UUID bytes stored in a project object to a content handle in the library context
 * and remembers the last result by object ID. A look-up tries the remembered handle first and
 * fetches only when that one is gone, deleted or carries other bytes. Setters elsewhere can feed
 * the memory directly, which spares the next fetch.
 */
#include "ModelKit/Model/Categories/VKTContentHandleReference.h"

#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTModelLog.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"

using namespace Qt::StringLiterals;

VKTContentHandle *VKTContentHandleReference::handle(const Platform::ManagedObject &owner,
                                                    const QByteArray &uuidData)
{
    if (uuidData.isEmpty())
        return nullptr;
    if (auto library = m_library.lock(); library && !m_handleID.isNull()) {
        auto *cached = dynamic_cast<VKTContentHandle *>(library->objectRegisteredForID(m_handleID));
        // The owner's bytes may have changed since the handle was remembered, so an ID that still
        // resolves is not enough.
        if (cached && !cached->isDeleted() && cached->uuidData() == uuidData)
            return cached;
    }
    Platform::ManagedObjectContext *context = owner.managedObjectContext();
    const std::shared_ptr<Platform::ManagedObjectContext> library =
        context ? VKTModel::libraryManagedObjectContext(context) : nullptr;
    if (!library) {
        VKT_MODEL_LOG(Platform::LogLevel::Warning,
                      u"No library context to resolve the content handle of %1"_s.arg(
                          owner.objectID().uriRepresentation().toString()));
        return nullptr;
    }
    VKTContentHandle *found = handleInLibraryContext(library.get(), uuidData);
    // Set here because remember() leaves m_library alone for a null handle. A miss clears the ID,
    // so the next call fetches again.
    m_library = library;
    remember(found);
    return found;
}

VKTContentHandle *VKTContentHandleReference::handleInLibraryContext(
    Platform::ManagedObjectContext *context, const QByteArray &uuidData)
{
    TAVREL_PARAMETER_ASSERT(context);
    Platform::FetchRequest request(VKTContentHandle::entityName(),
                                   Platform::Predicate::equal(u"uuidData"_s, uuidData));
    request.fetchLimit = 1;
    const std::optional<QList<Platform::ManagedObject *>> found = context->fetch(request);
    // A failed fetch and an empty result both answer null.
    if (!found || found->isEmpty())
        return nullptr;
    return dynamic_cast<VKTContentHandle *>(found->first());
}

void VKTContentHandleReference::remember(VKTContentHandle *handle)
{
    // The qualified call takes the store's object ID even if the handle class declares an objectID
    // of its own.
    m_handleID = handle ? handle->Platform::ManagedObject::objectID() : Platform::ObjectID();
    if (handle && handle->managedObjectContext())
        m_library = handle->managedObjectContext()->shared_from_this();
}
