/*
 * Gives each inserted metadatum a random UUID and mirrors its UUID data into an in-memory backup
 * that outlives clearing. Waking and setting the data both refresh that backup, and changes to
 * either value are announced to observers under its own key.
 */
#include "ModelKit/Model/VKTMediumMetadatum.h"

using namespace Qt::StringLiterals;

namespace {

const QString uuidDataKey = u"uuidData"_s;
const QString uuidDataBackupKey = u"uuidDataBackup"_s;

} // namespace

const Platform::ObjectClass &VKTMediumMetadatum::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTMediumMetadatum>(u"VKTMediumMetadatum"_s)
              .readOnly(uuidDataBackupKey, &VKTMediumMetadatum::uuidDataBackup)
              .affecting(u"UUID"_s, { uuidDataKey })
              .affecting(u"contentHandleUUID"_s, { u"contentHandleUUIDData"_s })
              .affecting(u"UUIDBackup"_s, { uuidDataBackupKey })
              .build();
    return info;
}

void VKTMediumMetadatum::awakeFromInsert()
{
    _VKTMediumMetadatumReferrer::awakeFromInsert();
    // The inherited call has already run commonAwake, so the backup is filled by this setter
    // rather than by the wake-up.
    setUUID(QUuid::createUuid());
}

void VKTMediumMetadatum::commonAwake()
{
    _VKTMediumMetadatumReferrer::commonAwake();
    updateUUIDDataBackup();
}

void VKTMediumMetadatum::setUuidData(const QByteArray &data)
{
    willChangeValueForKey(uuidDataKey);
    setPrimitiveValue(uuidDataKey, data.isNull() ? QVariant() : QVariant(data));
    // Refreshed before the change of uuidData ends, so observers told of the new data already find
    // the matching backup.
    updateUUIDDataBackup();
    didChangeValueForKey(uuidDataKey);
}

void VKTMediumMetadatum::setUuidDataBackup(const QByteArray &data)
{
    if (data == m_uuidDataBackup)
        return;
    willChangeValueForKey(uuidDataBackupKey);
    m_uuidDataBackup = data;
    didChangeValueForKey(uuidDataBackupKey);
}

void VKTMediumMetadatum::updateUUIDDataBackup()
{
    const QByteArray data = uuidData();
    if (!data.isEmpty())
        setUuidDataBackup(data);
}
