#pragma once

#include "ModelKit/Model/Categories/VKTLibraryReference.h"
#include "ModelKit/Model/Generated/_VKTMedium.h"
#include "ModelKit/Model/VKTContentHandle.h"

using _VKTMediumReferrer = VKTContentHandleReferrer<_VKTMedium, VKTContentHandle>;

/*!
    \brief The content of one or more documents of the project store. Its file lives in a library
   content handle, referred to by the handle's UUID data in contentHandleUUIDData
   (VKTContentHandleReferrer).
*/
class VKTMedium : public _VKTMediumReferrer
{
    TAVREL_OBJECT(VKTMedium, _VKTMediumReferrer)
public:
    using _VKTMediumReferrer::_VKTMediumReferrer;
};
