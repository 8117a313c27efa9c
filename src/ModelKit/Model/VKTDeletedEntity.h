#pragma once

#include "ModelKit/Model/Generated/_VKTDeletedEntity.h"

#include <QUuid>

/*!
    \brief The record of an entity that was deleted: its kind, UUID, the deleting user's name and
    the date.

    UUID() reads uuidData as 16 bytes (no data, or data of another length, gives the null UUID);
    setUUID() writes them (the null UUID stores no data). Observers of "UUID" hear changes of
    "uuidData".
*/
class VKTDeletedEntity : public _VKTDeletedEntity
{
    TAVREL_OBJECT(VKTDeletedEntity, _VKTDeletedEntity)
public:
    using _VKTDeletedEntity::_VKTDeletedEntity;

    QUuid UUID() const { return UUIDFromData(uuidData()); }
    void setUUID(const QUuid &uuid) { setUuidData(dataFromUUID(uuid)); }

    QStringList keyPathsForValuesAffectingValueForKey(const QString &key) const override;
};
