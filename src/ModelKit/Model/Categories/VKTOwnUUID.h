#pragma once

#include "ModelKit/ModelLogging.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>
#include <QUuid>

/*!
    \brief The UUID of an object that sits on VKTModelObject but carries a UUID of its own (words
    and word lists), handled as VKTEntity handles the UUIDs of named entities: over the stored
    uuidData of \a Base.

    A new object gets a fresh random UUID. uuidDataBackup keeps the last non-empty uuidData, so
    the UUID stays readable after the object was deleted or its data cleared; it is refreshed at
    every wake-up and by setUuidData. Observers of "UUID" hear changes of "uuidData", those of
    "UUIDBackup" changes of "uuidDataBackup".

    Stored data can lack its UUID: UUID() and UUIDBackup() then answer the null UUID with the
    Warning line "Entity has invalid UUID: <object ID>" instead of stopping.
*/
template<class Base> class VKTOwnUUID : public Base
{
public:
    using Base::Base;

    void awakeFromInsert() override
    {
        Base::awakeFromInsert();
        setUUID(QUuid::createUuid());
    }

    void commonAwake() override
    {
        Base::commonAwake();
        updateUUIDDataBackup();
    }

    // Announces "uuidData", stores the data and refreshes the backup.
    void setUuidData(const QByteArray &data)
    {
        this->willChangeValueForKey(uuidDataKey());
        this->setPrimitiveValue(uuidDataKey(), data.isNull() ? QVariant() : QVariant(data));
        updateUUIDDataBackup();
        this->didChangeValueForKey(uuidDataKey());
    }

    QUuid UUID() const { return checkedUUID(this->uuidData()); }
    void setUUID(const QUuid &uuid) { setUuidData(Base::dataFromUUID(uuid)); }
    QByteArray uuidDataBackup() const { return m_uuidDataBackup; }
    QUuid UUIDBackup() const { return checkedUUID(m_uuidDataBackup); }

    // Copies uuidData into the backup; empty data leaves the backup as it was.
    void updateUUIDDataBackup()
    {
        const QByteArray data = this->uuidData();
        if (data.isEmpty() || data == m_uuidDataBackup)
            return;
        this->willChangeValueForKey(uuidDataBackupKey());
        m_uuidDataBackup = data;
        this->didChangeValueForKey(uuidDataBackupKey());
    }

    // The class table of \a T named \a name, with the read-only keys "UUID", "UUIDBackup" and
    // "uuidDataBackup".
    template<class T> static Platform::ObjectClass objectClassWithOwnUUIDKeys(const QString &name)
    {
        return typename Platform::ObjectClass::template Builder<T>(name)
            .template readOnly<QUuid>(QStringLiteral("UUID"), &T::UUID)
            .template readOnly<QUuid>(QStringLiteral("UUIDBackup"), &T::UUIDBackup)
            .template readOnly<QByteArray>(uuidDataBackupKey(), &T::uuidDataBackup)
            .build();
    }

    QStringList keyPathsForValuesAffectingValueForKey(const QString &key) const override
    {
        QStringList keys = Base::keyPathsForValuesAffectingValueForKey(key);
        if (key == QLatin1StringView("UUID"))
            keys.append(uuidDataKey());
        else if (key == QLatin1StringView("UUIDBackup"))
            keys.append(uuidDataBackupKey());
        return keys;
    }

private:
    static QString uuidDataKey() { return QStringLiteral("uuidData"); }
    static QString uuidDataBackupKey() { return QStringLiteral("uuidDataBackup"); }

    QUuid checkedUUID(const QByteArray &data) const
    {
        const QUuid uuid = Base::UUIDFromData(data);
        if (uuid.isNull()) {
            TAVREL_LOG(lcModel, Warning).noquote()
                << QStringLiteral("Entity has invalid UUID: %1")
                       .arg(this->objectID().uriRepresentation().toString());
        }
        return uuid;
    }

    QByteArray m_uuidDataBackup;
};
