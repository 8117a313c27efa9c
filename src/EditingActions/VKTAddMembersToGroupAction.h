#pragma once

#include "Actions/VKTAction.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QString>

#include <memory>

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
} // namespace Platform
class VKTEntity;
class VKTEntityGroup;

/*!
    \brief Adds entities of one kind to one group: the shape of the add action of each group
    kind (documents, memos, codes, networks).

    Validation is Unchanged when the group is gone, smart, or already holds every given member
    that is still there; Success otherwise. Performing looks the group and the members up itself
    (the document-group import calls it without a validation before): a gone or smart group is
    Unchanged without an undo name, as the save refuses explicit members of a smart group. Each
    found member that is not in the group yet is added, and only then is the group stamped (its
    modification date and modifying user, the group's project's current user). Members are not
    stamped and nothing is deleted. Success when the group's members changed, else Unchanged.

    \note Thread: built on the main thread; validated and performed on the project's queue in the
    run's child contexts.
*/
class VKTAddMembersToGroupAction : public VKTProjectAction
{
public:
    ~VKTAddMembersToGroupAction() override;

    // The add action of \a itemEntityType (3, 7, 8, 12) with \a members and \a group; null for
    // any other item type.
    static std::shared_ptr<VKTAddMembersToGroupAction>
    actionForItemEntityType(quint64 itemEntityType, const QList<VKTEntity *> &members,
                            VKTEntityGroup *group);

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    // "ItemCount": the members given.
    QVariantMap metricMeasurements() const override;

    quint64 itemEntityType() const { return m_itemEntityType; }

protected:
    VKTAddMembersToGroupAction(quint64 itemEntityType,
                               const QList<Platform::ManagedObject *> &members,
                               VKTEntityGroup *group, const char *membersName);

    // What the kind does to a found member before it joins (networks: no longer ad hoc).
    virtual void prepareMember(Platform::ManagedObject *member);

private:
    QList<Platform::ManagedObject *> foundMembers(Platform::ManagedObjectContext &context) const;

    quint64 m_itemEntityType;
    Platform::ObjectID m_groupID;
    QList<Platform::ObjectID> m_memberIDs;
    qsizetype m_givenMembers = 0;
};

// The members as objects, for the add and remove actions' initialisers.
template<class T>
QList<Platform::ManagedObject *> VKTGroupMembersAsObjects(const QList<T *> &members)
{
    QList<Platform::ManagedObject *> objects;
    objects.reserve(members.size());
    for (T *member : members)
        objects.append(member);
    return objects;
}
