#pragma once

#include "ModelKit/Model/Categories/VKTLibraryReference.h"
#include "ModelKit/Model/Generated/_VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTContentHandle.h"

#include <QUuid>

using _VKTMediumMetadatumReferrer = VKTContentHandleReferrer<_VKTMediumMetadatum, VKTContentHandle>;

/*!
    \brief A named item of data derived from a medium (lookup tables, for example). Its bytes live
   in a library content handle, referred to by the handle's UUID data in contentHandleUUIDData
   (VKTContentHandleReferrer).

   A new metadatum gets a fresh random UUID. uuidDataBackup keeps the last non-empty uuidData
   (clearing uuidData leaves it as it was). The UUID properties answer the null UUID for data
   that is not 16 bytes.
*/
class VKTMediumMetadatum : public _VKTMediumMetadatumReferrer
{
    TAVREL_OBJECT(VKTMediumMetadatum, _VKTMediumMetadatumReferrer)
public:
    using _VKTMediumMetadatumReferrer::_VKTMediumMetadatumReferrer;

    void awakeFromInsert() override;
    void commonAwake() override;

    // Announces "uuidData", stores the data and refreshes the backup.
    void setUuidData(const QByteArray &data);
    QUuid UUID() const { return UUIDFromData(uuidData()); }
    void setUUID(const QUuid &uuid) { setUuidData(dataFromUUID(uuid)); }
    QUuid contentHandleUUID() const { return UUIDFromData(contentHandleUUIDData()); }
    void setContentHandleUUID(const QUuid &uuid) { setContentHandleUUIDData(dataFromUUID(uuid)); }

    QByteArray uuidDataBackup() const { return m_uuidDataBackup; }
    void setUuidDataBackup(const QByteArray &data);
    QUuid UUIDBackup() const { return UUIDFromData(m_uuidDataBackup); }
    void updateUUIDDataBackup();

private:
    QByteArray m_uuidDataBackup;
};
