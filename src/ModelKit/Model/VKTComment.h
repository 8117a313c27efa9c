#pragma once

#include "ModelKit/Model/Categories/VKTLibraryReference.h"
#include "ModelKit/Model/Generated/_VKTComment.h"
#include "ModelKit/Model/VKTContentHandle.h"

using _VKTCommentReferrer = VKTContentHandleReferrer<_VKTComment, VKTContentHandle>;

/*!
    \brief The stored comment of the project store. Its rich text lives in a library content handle,
    referred to by the handle's UUID data in contentHandleUUIDData (VKTContentHandleReferrer).
*/
class VKTComment : public _VKTCommentReferrer
{
    TAVREL_OBJECT(VKTComment, _VKTCommentReferrer)
public:
    using _VKTCommentReferrer::_VKTCommentReferrer;
};
