#pragma once

#include "ModelKit/Model/Categories/VKTLibraryReference.h"
#include "ModelKit/Model/Generated/_VKTMemo.h"
#include "ModelKit/Model/VKTContentHandle.h"

using _VKTMemoReferrer = VKTContentHandleReferrer<_VKTMemo, VKTContentHandle>;

/*!
    \brief The stored memo of the project store. Its rich text lives in a library content handle,
    referred to by the handle's UUID data in contentHandleUUIDData (VKTContentHandleReferrer).
*/
class VKTMemo : public _VKTMemoReferrer
{
    TAVREL_OBJECT(VKTMemo, _VKTMemoReferrer)
public:
    using _VKTMemoReferrer::_VKTMemoReferrer;
};
