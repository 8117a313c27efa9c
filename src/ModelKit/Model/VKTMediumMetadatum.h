#pragma once

#include "ModelKit/Model/Categories/VKTLibraryReference.h"
#include "ModelKit/Model/Generated/_VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTContentHandle.h"

using _VKTMediumMetadatumReferrer = VKTContentHandleReferrer<_VKTMediumMetadatum, VKTContentHandle>;

/*!
    \brief A named item of data derived from a medium (lookup tables, for example). Its bytes live
   in a library content handle, referred to by the handle's UUID data in contentHandleUUIDData
   (VKTContentHandleReferrer).
*/
class VKTMediumMetadatum : public _VKTMediumMetadatumReferrer
{
    TAVREL_OBJECT(VKTMediumMetadatum, _VKTMediumMetadatumReferrer)
public:
    using _VKTMediumMetadatumReferrer::_VKTMediumMetadatumReferrer;
};
