#pragma once

#include "ModelKit/Model/Categories/VKTLibraryReference.h"
#include "ModelKit/Model/Generated/_VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"

/*!
    \brief The project of a project store. The library's record of it (VKTProjectProxy) is
    referred to by the record's UUID data in projectProxyUUIDData, as every reference into the
    library is (VKTLibraryReference).
*/
class VKTProject : public _VKTProject
{
    TAVREL_OBJECT(VKTProject, _VKTProject)
public:
    using _VKTProject::_VKTProject;

    QUuid projectProxyUUID() const { return UUIDFromData(projectProxyUUIDData()); }
    void setProjectProxyUUID(const QUuid &uuid) { setProjectProxyUUIDData(dataFromUUID(uuid)); }

    // The intercoder agreement mode, kept in allowsDuplicateTagQuotationLinks: while it is on,
    // one code may be linked to one quotation more than once. Observers of
    // "inIntercoderAgreementMode" also hear changes of the attribute.
    bool isInIntercoderAgreementMode() const;
    void setInIntercoderAgreementMode(bool value);

    // The library record whose uuidData equals projectProxyUUIDData; null when there is none,
    // when no UUID data is set, or (with a Warning line) when the context has no library context.
    VKTProjectProxy *projectProxy();
    // Refers to \a record (null clears the reference); setting the current one changes nothing.
    void setProjectProxy(VKTProjectProxy *record);
    // The record fetched afresh in \a library.
    VKTProjectProxy *projectProxyInLibraryContext(Platform::ManagedObjectContext *library) const;

private:
    VKTLibraryReference<VKTProjectProxy> m_projectProxy;
};
