#pragma once

#include "ModelKit/Model/Categories/VKTLibraryReference.h"
#include "ModelKit/Model/Generated/_VKTMedium.h"
#include "ModelKit/Model/VKTContentHandle.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <optional>

using _VKTMediumReferrer = VKTContentHandleReferrer<_VKTMedium, VKTContentHandle>;

/*!
    \brief The content of one or more documents of the project store. Its file lives in a library
   content handle, referred to by the handle's UUID data in contentHandleUUIDData
   (VKTContentHandleReferrer).

    A medium must have at least one document or one successor: insert and update validation
    fail otherwise with VKTModelErrorDomain 11, with or without extended validations.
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

    // The UUID of contentHandleUUIDData; null without data. Observers hear changes of the data.
    QUuid contentHandleUUID() const;
    // Stores the UUID's 16 bytes; the null UUID clears the data.
    void setContentHandleUUID(const QUuid &uuid);

    // The identifier an importer gives the medium's source while the import runs; never stored,
    // so a refetched medium has none.
    QString dataSourceID() const { return m_dataSourceID; }
    void setDataSourceID(const QString &identifier) { m_dataSourceID = identifier; }

    // The inherited validation and, in any case, validateConsistency; the errors of both reach
    // the caller.
    bool validateForInsert(Platform::Error *error = nullptr) override;
    bool validateForUpdate(Platform::Error *error = nullptr) override;
    // At least one document or one successor; otherwise 11, combined with what \a error holds.
    bool validateConsistency(Platform::Error *error);

private:
    QString m_dataSourceID;
};
