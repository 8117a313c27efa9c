#pragma once

#include "ModelKit/Model/Categories/VKTLibraryReference.h"
#include "ModelKit/Model/Generated/_VKTMedium.h"
#include "ModelKit/Model/VKTContentHandle.h"

#include <QByteArray>
#include <optional>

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

    // The medium's metadatum named \a name (exact comparison), or null.
    VKTMediumMetadatum *metadatumWithName(const QString &name) const;
    // The bytes of that metadatum's content file: metadatum, its content handle, the handle's
    // main content, the content's current URL, the whole file. Nothing when a step finds nothing
    // or the file cannot be read. The hard assertion "Missing library context" fails when the
    // medium's context has no library context.
    std::optional<QByteArray> dataOfMetadatumWithName(const QString &name);
};
