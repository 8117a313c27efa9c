// The cross-store reference of a comment to its library content handle.
#include "ModelKit/Model/VKTComment.h"

#include "ModelKit/Model/VKTContentHandle.h"

using namespace Qt::StringLiterals;

// Built once on first use, the table ties the derived contentHandle key to the stored UUID
// attribute, so a new UUID also notifies observers of the handle.
const Platform::ObjectClass &VKTComment::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTComment>(u"VKTComment"_s)
                                 .affecting(u"contentHandle"_s,
                                            {VKTCommentAttributes::contentHandleUUIDData()})
                                 .build();
    return info;
}

VKTContentHandle *VKTComment::contentHandle()
{
    return m_contentHandle.handle(*this, contentHandleUUIDData());
}

void VKTComment::setContentHandle(VKTContentHandle *handle)
{
    // Comparing resolved handles means that setting the current one writes nothing and leaves the
    // comment unchanged.
    if (contentHandle() == handle)
        return;
    setContentHandleUUIDData(handle ? handle->uuidData() : QByteArray());
    // Follows the store, so the remembered handle matches the new bytes.
    m_contentHandle.remember(handle);
}

VKTContentHandle *VKTComment::contentHandleInLibraryContext(Platform::ManagedObjectContext *context) const
{
    return VKTContentHandleReference::handleInLibraryContext(context, contentHandleUUIDData());
}
