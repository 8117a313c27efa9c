#include "EditingActions/VKTDeleteGroupsAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "Externals/WZFoundation/Common/NSError+WZRecovery.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/VKTModelErrors.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

#include <QSet>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

constexpr qint64 groupInUseCode = 12;

template<class T> QList<Platform::ManagedObject *> groupsAsObjects(const QList<T *> &entities)
{
    return QList<Platform::ManagedObject *>(entities.begin(), entities.end());
}

} // namespace

VKTDeleteGroupsAction::VKTDeleteGroupsAction(const QList<VKTEntityGroup *> &groups)
    : m_groupIDs(Support::objectIDs(groups))
{ }

VKTDeleteGroupsAction::~VKTDeleteGroupsAction() = default;

std::shared_ptr<VKTAction>
VKTDeleteGroupsAction::actionForEntities(const QList<VKTEntity *> &entities)
{
    QList<VKTEntityGroup *> groups;
    for (VKTEntity *entity : entities)
        if (auto *group = dynamic_cast<VKTEntityGroup *>(entity))
            groups.append(group);
    return std::make_shared<VKTDeleteGroupsAction>(groups);
}

QString VKTDeleteGroupsAction::className() const
{
    return u"VKTDeleteGroupsAction"_s;
}

VKTActionResultPtr VKTDeleteGroupsAction::validateWithContext(VKTActionContext &context)
{
    if (m_groupIDs.isEmpty())
        return VKTActionResult::unchanged();
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    QList<VKTEntityGroup *> used;
    QList<VKTTag *> smartCodes;
    QList<VKTEntityGroup *> smartGroups;
    for (const Platform::ObjectID &id : std::as_const(m_groupIDs)) {
        auto *group = Support::existing<VKTEntityGroup>(id, projectContext);
        if (!group)
            continue;
        const QList<VKTQueryTerm *> terms = group->usedInQueryTerms();
        if (terms.isEmpty())
            continue;
        used.append(group);
        // Every ancestor up to the roots; a damaged store's loop ends where it repeats.
        QList<VKTQueryTerm *> walk = terms;
        QSet<VKTQueryTerm *> seen(walk.begin(), walk.end());
        for (qsizetype i = 0; i < walk.size(); ++i) {
            VKTQueryTerm *term = walk.at(i);
            if (VKTQueryTerm *super = term->superTerm(); super && !seen.contains(super)) {
                seen.insert(super);
                walk.append(super);
            }
            if (VKTTag *code = term->owningTag(); code && !smartCodes.contains(code))
                smartCodes.append(code);
            if (VKTEntityGroup *owner = term->owningGroup(); owner && !smartGroups.contains(owner))
                smartGroups.append(owner);
        }
    }
    if (used.isEmpty())
        return VKTActionResult::success();

    QString description;
    if (used.size() == 1) {
        description = Support::localized("Unable to delete group \"%@\"")
                          .replace(u"%@"_s, used.first()->name());
    } else if (used.size() <= 4) {
        description = Support::localized("Unable to delete groups") + u' '
            + VKTEntity::entityNamesQuotedAndJoinedByCommaForEntities(groupsAsObjects(used));
    } else {
        description = Support::localized("Unable to delete groups");
    }
    QString suggestion;
    if (!smartCodes.isEmpty()) {
        suggestion += Support::localized(
                          "Please remove the following smart codes to be able to delete the "
                          "group(s):")
            + u'\n' + Support::localized("Group is used in the following smart codes:") + u' '
            + VKTEntity::entityNamesQuotedAndJoinedByCommaForEntities(groupsAsObjects(smartCodes));
    }
    if (!smartGroups.isEmpty()) {
        if (!suggestion.isEmpty())
            suggestion += u'\n';
        suggestion += Support::localized(
                          "Please remove the following smart groups to be able to delete the "
                          "group(s):")
            + u'\n' + Support::localized("Group is used in the following smart groups:") + u' '
            + VKTEntity::entityNamesQuotedAndJoinedByCommaForEntities(groupsAsObjects(smartGroups));
    }
    return VKTActionResult::failureWithError(
        WZRecovery::errorWithDomain(VKTModelErrorDomain, groupInUseCode, description, suggestion));
}

VKTActionResultPtr VKTDeleteGroupsAction::performWithContext(VKTActionContext &context)
{
    if (m_groupIDs.isEmpty())
        return VKTActionResult::unchanged();
    VKTActionProgressTask task(Support::currentMonitor(), quint64(m_groupIDs.size()),
                               Support::localized("Deleting group(s)…"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    VKTProject *project = Support::projectInContext(projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    const Support::ActingUser acting = Support::actingUser(context, project);
    if (acting.result->hasNotCompleted())
        return acting.result;
    VKTActionResultPtr result = acting.result;
    const QDateTime date = QDateTime::currentDateTimeUtc();

    for (const Platform::ObjectID &id : std::as_const(m_groupIDs)) {
        auto *group = Support::existing<VKTEntityGroup>(id, projectContext);
        if (!group)
            continue;
        Support::deleteWithTombstone(*group, date, acting.user);
        result = VKTActionResult::success();
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    context.setUndoActionName(Support::localized("Delete Group(s)"));
    return result;
}
