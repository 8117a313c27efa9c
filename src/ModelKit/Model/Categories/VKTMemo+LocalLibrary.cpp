// The cross-store reference of a memo to its library content handle.
#include "ModelKit/Model/VKTMemo.h"

#include "ModelKit/Model/VKTContentHandle.h"

using namespace Qt::StringLiterals;

// Changes of the stored UUID bytes are announced for contentHandle too, since that key has no
// storage of its own.
const Platform::ObjectClass &VKTMemo::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTMemo>(u"VKTMemo"_s)
                                 .affecting(u"contentHandle"_s,
                                            {VKTMemoAttributes::contentHandleUUIDData()})
                                 .build();
    return info;
}

// Not const, because resolving updates the remembered handle.
VKTContentHandle *VKTMemo::contentHandle()
{
    return m_contentHandle.handle(*this, contentHandleUUIDData());
}

void VKTMemo::setContentHandle(VKTContentHandle *handle)
{
    // Resolves the current handle first, which may fetch from the library.
    if (contentHandle() == handle)
        return;
    setContentHandleUUIDData(handle ? handle->uuidData() : QByteArray());
    m_contentHandle.remember(handle);
}

// Bypasses the remembered handle and does not update it; the context must not be null.
VKTContentHandle *VKTMemo::contentHandleInLibraryContext(Platform::ManagedObjectContext *context) const
{
    return VKTContentHandleReference::handleInLibraryContext(context, contentHandleUUIDData());
}
