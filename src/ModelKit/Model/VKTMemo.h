#pragma once

#include "ModelKit/Model/Categories/VKTContentHandleReference.h"
#include "ModelKit/Model/Generated/_VKTMemo.h"

class VKTContentHandle;

/*!
    \brief The stored memo of the project store. Its rich text lives in a library content handle,
    referred to by the handle's UUID data in contentHandleUUIDData (the cross-store reference,
    VKTMemo+LocalLibrary.cpp).
*/
class VKTMemo : public _VKTMemo
{
    TAVREL_OBJECT(VKTMemo, _VKTMemo)
public:
    using _VKTMemo::_VKTMemo;

    // The library handle whose uuidData equals contentHandleUUIDData; null when there is none,
    // when no UUID data is set, or (with a Warning line) when the context has no library context.
    // Repeated reads of an unchanged reference compare 16 bytes and fetch nothing.
    VKTContentHandle *contentHandle();
    // Refers to \a handle (null clears the reference); setting the current handle changes nothing.
    void setContentHandle(VKTContentHandle *handle);
    // The handle fetched afresh in \a context.
    VKTContentHandle *contentHandleInLibraryContext(Platform::ManagedObjectContext *context) const;

private:
    VKTContentHandleReference m_contentHandle;
};
