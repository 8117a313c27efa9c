#pragma once

#include "Platform/ObjectStore/ObjectID.h"

#include <QtCore/QByteArray>

#include <memory>

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
}
class VKTContentHandle;

/*!
    \brief The resolved end of a reference from a project object into the library store: the
    project object stores the 16 UUID bytes of a library content handle; this remembers which
    handle they were resolved to.

    The stored UUID data is the truth; the remembered handle is trusted only while it still
    exists in its library context, is not deleted and carries the same UUID data. It is held by
    object ID (never as a pointer that could outlive its object), so a handle deleted or dropped
    in the library is looked up afresh.

    \note Thread: the project object's context queue; the library context must be usable there.
*/
class VKTContentHandleReference
{
public:
    // The handle of \a uuidData for \a owner: the remembered one when it still matches, else
    // resolved through the library context attached to the owner's context. Without an attached
    // library context: null and a Warning line (the reference stays unresolved).
    VKTContentHandle *handle(const Platform::ManagedObject &owner, const QByteArray &uuidData);
    // Fetches the handle of \a uuidData in \a library afresh (null when there is none). A null
    // context fails the hard assertion "Invalid parameter not satisfying: context".
    static VKTContentHandle *handleInLibraryContext(Platform::ManagedObjectContext *library,
                                                    const QByteArray &uuidData);
    // Remembers \a handle (null forgets).
    void remember(VKTContentHandle *handle);

private:
    Platform::ObjectID m_handleID;
    std::weak_ptr<Platform::ManagedObjectContext> m_library;
};
