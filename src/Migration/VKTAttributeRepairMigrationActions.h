#pragma once

#include "Actions/VKTAction.h"

#include <QList>
#include <QUuid>

namespace Platform {
class ManagedObject;
}

/*!
    The repairs of stored dates, identifiers and optional texts older versions wrote wrongly.
    Project migration steps; nothing is saved.

    \note The thread of the action context's project context (and its library context).
*/

// Creation and modification dates that hold the placeholder of 1 January 1970 become the no-date
// placeholder, on every kind of entity and link (28 stages, a task of 30 units, "Migrating
// project…"). A date already holding the no-date placeholder is left as it is: Success exactly
// when a date was stored.
class VKTRepairDefaultDatesMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

    VKTActionResultPtr repairDatesForEntities(const QList<Platform::ManagedObject *> &objects);
};

// Every object whose UUID is missing, unreadable, all zero or already used by an object seen
// before it (entity kinds in model order) gets a fresh random UUID. Undo "Migrate Project".
class VKTFixInvalidUUIDsAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

// The project's reference to its library record is set to the migrating record; the record's
// project UUID follows the project's own UUID when the project has no password, otherwise the
// project takes the UUID its record holds. Warning lines name what was reset.
class VKTFixProjectProxyUUIDAction : public VKTProjectAction
{
public:
    explicit VKTFixProjectProxyUUIDAction(const QUuid &projectProxyUUID);

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

    QUuid projectProxyUUID() const { return m_projectProxyUUID; }
    void setProjectProxyUUID(const QUuid &uuid) { m_projectProxyUUID = uuid; }

private:
    QUuid m_projectProxyUUID;
};

// Empty (not blank) short and symbolic names of relations become no value. Undo "Migrate
// Project".
class VKTFixOptionalStringAttributesMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};
