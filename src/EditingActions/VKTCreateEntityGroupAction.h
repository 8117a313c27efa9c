#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

#include <optional>

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
} // namespace Platform
class VKTEntity;
class VKTEntityGroup;
class VKTProject;
class VKTUser;

/*!
    \brief Creates one group of a fixed item type and fills it with the given members: the shape
    of the create action of each group kind (documents, memos, codes, networks).

    A given name is cleaned and checked by the group name rule of the item type in validation
    (515 "No group name given.", 514 "Group \"%@\" has a non unique name"); an empty name is
    not the same as none. Without a name, performing names the group after its one found member,
    "A + B" after two, else the kind's base name ("Code Group"), made unique with " (2)", " (3)"
    …. All but document groups check the name once more before inserting (a step earlier in the
    run may have taken it since validation) and number it on with " (%ld)". The group is
    stamped with the run's date and acting user, its name noted in the run's name map, and the
    found members are added through the add action of the kind. entityGroup() is the new group:
    of the run's context after performing, of the main context after finishing.
*/
class VKTCreateEntityGroupAction : public VKTProjectAction
{
public:
    ~VKTCreateEntityGroupAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    // "NameLength": the new group's name in UTF-16 code units, 0 without a group.
    QVariantMap metricMeasurements() const override;

    // A new group of \a itemEntityType in \a project's context, stamped as created by \a user at
    // \a date, its name noted in the context's name map so the rest of the run sees it.
    static VKTEntityGroup *insertGroup(quint64 itemEntityType, const QString &name,
                                       const QDateTime &date, VKTUser *user, VKTProject *project);

    // The create action of the group kind of \a itemEntityType (documents, memos, codes,
    // networks) for the members of that kind among \a members; null for a kind no group holds.
    static std::shared_ptr<VKTCreateEntityGroupAction>
    actionForItemEntityType(quint64 itemEntityType, VKTProject *project,
                            std::optional<QString> name, const QList<VKTEntity *> &members);

    quint64 itemEntityType() const { return m_itemEntityType; }
    std::optional<QString> name() const { return m_name; }
    VKTEntityGroup *entityGroup() const;

protected:
    // \a members of the item type; \a recheckName: check the chosen name again before inserting.
    VKTCreateEntityGroupAction(quint64 itemEntityType, VKTProject *project,
                               std::optional<QString> name,
                               const QList<Platform::ManagedObject *> &members, bool recheckName,
                               const char *undoName);

private:
    QString numberedFreeName(const QString &name, Platform::ManagedObjectContext &context) const;

    quint64 m_itemEntityType;
    Platform::ObjectID m_projectID;
    std::optional<QString> m_name;
    QList<Platform::ObjectID> m_memberIDs;
    bool m_recheckName;
    const char *m_undoName;
    Platform::WeakRef<VKTEntityGroup> m_entityGroup;
};
