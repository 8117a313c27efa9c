#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>

namespace Platform {
class ManagedObject;
} // namespace Platform
class VKTEntityGroup;

/*!
    \brief Removes entities of one kind from one or several groups: the shape of the remove
    action of each group kind (documents, memos, codes, networks).

    Validation is Success when a member is given (nothing is looked up). Performing removes each
    found member from each found group that holds it and stamps that group (modification date,
    modifying user: the current user of the first found group's project). A group gone
    meanwhile changes nothing and counts as nothing done, so a run that removed nothing is
    Unchanged and makes no undo step. Success when a membership was removed.

    \note Thread: built on the main thread; validated and performed on the project's queue in the
    run's child contexts.
*/
class VKTRemoveMembersFromGroupAction : public VKTProjectAction
{
public:
    ~VKTRemoveMembersFromGroupAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    // "ItemCount": the members given.
    QVariantMap metricMeasurements() const override;

    quint64 itemEntityType() const { return m_itemEntityType; }

protected:
    VKTRemoveMembersFromGroupAction(quint64 itemEntityType,
                                    const QList<Platform::ManagedObject *> &members,
                                    const QList<VKTEntityGroup *> &groups);

private:
    quint64 m_itemEntityType;
    QList<Platform::ObjectID> m_groupIDs;
    QList<Platform::ObjectID> m_memberIDs;
    qsizetype m_givenMembers = 0;
};
