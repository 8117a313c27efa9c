#pragma once

#include "Actions/VKTAction.h"
#include "EditingActions/VKTSmartEntityQuery.h"
#include "Platform/Foundation/WeakRef.h"

#include <QString>

#include <optional>

class VKTEntityGroup;
class VKTProject;

/*!
    \brief Creates a smart group of documents, memos, codes or networks: its members are what its
    stored query term yields.

    The query is a ready ephemeral term, or the union, intersection or exactly-one of groups
    (stored as a root of operation 9, 8 or 10 over leaves of operation 1, one per group in the
    given order, repeats and other kinds kept). A given name is cleaned and checked by the
    smart group rule of the item type (unique among all groups of the kind, smart or not);
    without one the group is named "Smart Document Group" … made unique with " (2)" ….
    Without a query the group stores the empty term (operation 500). Undo name "Create Smart
    Group"; entityGroup() is the new group (the main context's after finishing).
*/
class VKTCreateSmartGroupAction : public VKTProjectAction
{
public:
    // Hard assertions: a project; an item type of 3, 7, 8 or 12.
    VKTCreateSmartGroupAction(VKTProject *project, std::optional<QString> name,
                              quint64 itemEntityType, VKTEphemeralQueryTermPointer queryTerm);
    VKTCreateSmartGroupAction(VKTProject *project, quint64 itemEntityType);
    ~VKTCreateSmartGroupAction() override;

    // A smart group over \a groups with the root \a operation (23 union, 22 intersection, 24
    // exactly one), of the first group's item type; none for an empty list.
    static std::shared_ptr<VKTCreateSmartGroupAction>
    makeWithGroups(VKTProject *project, std::optional<QString> name,
                   const QList<VKTEntityGroup *> &groups, quint64 operation);
    static std::shared_ptr<VKTCreateSmartGroupAction>
    makeWithUnionOfGroups(VKTProject *project, std::optional<QString> name,
                          const QList<VKTEntityGroup *> &groups);
    static std::shared_ptr<VKTCreateSmartGroupAction>
    makeWithIntersectionOfGroups(VKTProject *project, std::optional<QString> name,
                                 const QList<VKTEntityGroup *> &groups);
    static std::shared_ptr<VKTCreateSmartGroupAction>
    makeWithExactlyOneOfGroups(VKTProject *project, std::optional<QString> name,
                               const QList<VKTEntityGroup *> &groups);

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    // "NameLength": the new group's name in UTF-16 code units.
    QVariantMap metricMeasurements() const override;
    QString className() const override;

    quint64 itemEntityType() const { return m_itemEntityType; }
    std::optional<QString> name() const { return m_name; }
    VKTEntityGroup *entityGroup() const;

private:
    Platform::ObjectID m_projectID;
    std::optional<QString> m_name;
    quint64 m_itemEntityType;
    VKTSmartEntityQuery m_query;
    Platform::WeakRef<VKTEntityGroup> m_entityGroup;
};
