/*
 * Turns each smart group of a run into an ordinary group holding the members its query yields at
 * that moment. snapshot() first settles what the whole run shares: the project, the smart groups
 * that still exist, and one user and date. It then takes the groups in turn, picking the comment
 * text by item type, finding a free name, computing the members and running a nested create
 * action, before it adds comment, stamp and colour to the new group. A step that fails leaves the
 * loop at once with its result.
 */
#include "EditingActions/VKTSnapshotSmartGroupsAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "EditingActions/VKTCreateEntityGroupAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Query/VKTEntityGroup+VKTQueries.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

constexpr qint64 snapshotUnsupportedItemTypeCode = 269;

// The comment's format for the members' kind; null for a kind no group holds.
const char *snapshotCommentFormat(quint64 itemEntityType)
{
    // Each kind has a whole sentence of its own because the returned text is handed to localized()
    // as the string to translate. Tags are worded as codes. Null is the caller's sign that the
    // kind is not supported.
    switch (itemEntityType) {
    case VKTEntityTypeDocument:
        return "%@ (%@): Created snapshot with %lu documents from smart group: %@";
    case VKTEntityTypeMemo:
        return "%@ (%@): Created snapshot with %lu memos from smart group: %@";
    case VKTEntityTypeTag:
        return "%@ (%@): Created snapshot with %lu codes from smart group: %@";
    case VKTEntityTypeNetwork:
        return "%@ (%@): Created snapshot with %lu networks from smart group: %@";
    default:
        return nullptr;
    }
}

} // namespace

// The base takes entity pointers, so the list is converted element by element; the base then holds
// on to object IDs, not to these pointers.
VKTSnapshotSmartGroupsAction::VKTSnapshotSmartGroupsAction(const QList<VKTEntityGroup *> &groups)
    : VKTSnapshotSmartEntitiesAction(QList<VKTEntity *>(groups.begin(), groups.end()),
                                     VKTEntityTypeGroup)
{ }

VKTSnapshotSmartGroupsAction::~VKTSnapshotSmartGroupsAction() = default;

QString VKTSnapshotSmartGroupsAction::className() const
{
    return u"VKTSnapshotSmartGroupsAction"_s;
}

VKTActionResultPtr VKTSnapshotSmartGroupsAction::snapshot(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    VKTProject *project = Support::projectInContext(projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    if (entities().isEmpty())
        return VKTActionResult::unchanged();
    // The outer task counts two steps: the first is ticked off after the user step, and the loop
    // reports through the inner task, one step per smart group.
    VKTActionProgressTask task(Support::currentMonitor(), 2,
                               Support::localized("Creating smart group snapshot(s)…"));

    const QList<VKTEntityGroup *> smartGroups
        = existingSmartEntities<VKTEntityGroup>(projectContext);
    // Tested before the user step, so a run whose groups are all gone or no longer smart does not
    // perform that step.
    if (smartGroups.isEmpty())
        return VKTActionResult::unchanged();

    const RunStamps stamps = runStamps(context, project);
    if (stamps.acting.result->hasNotCompleted())
        return stamps.acting.result;
    const QDateTime &date = stamps.date;
    const QString &dateText = stamps.dateText;
    const QString &userName = stamps.userName;
    VKTUser *user = stamps.acting.user;
    task.advance();
    VKTActionProgressTask inner(task.monitor(), quint64(smartGroups.size()));

    qsizetype made = 0;
    for (VKTEntityGroup *smartGroup : std::as_const(smartGroups)) {
        const quint64 itemType = smartGroup->itemEntityTypeValue();
        const char *format = snapshotCommentFormat(itemType);
        // Tested before anything is created for this group, so an unsupported kind does not get as
        // far as the create action.
        if (!format)
            return VKTActionResult::failureWithError(
                Platform::Error::make(VKTErrorDomain, snapshotUnsupportedItemTypeCode,
                                      Support::localized("No action for entity type %lu")
                                          .replace(u"%lu"_s, QString::number(itemType))));
        // The rule is built anew for each group because the groups of one run may hold different
        // item types.
        const QString name
            = VKTEntityNameRule::ruleWithResultType(
                  VKTResultTypeWithItemEntityType(VKTEntityType(itemType)), &projectContext)
                  .uniqueNameWithBaseName(smartGroup->name(), suffixRuleForNameRule());
        // Computed once, before the new group exists, so the members given to the create action
        // and the number in the comment come from the same list.
        const QSet<VKTEntity *> found = VKTEntityGroupQueries::validAllEntities(smartGroup);
        const QList<VKTEntity *> members(found.begin(), found.end());

        const auto create
            = VKTCreateEntityGroupAction::actionForItemEntityType(itemType, project, name, members);
        const VKTActionResultPtr created = context.performAction(create);
        if (created->hasNotCompleted())
            return created;
        VKTEntityGroup *group = create->entityGroup();
        if (!group)
            return VKTActionResult::failureWithError(Support::missingObjectError());

        // The values must stand in the order of the placeholders: date, user, count, name. A smart
        // group "Risks" that finds 3 documents gives "Created snapshot with 3 documents from smart
        // group: Risks" after the date and user.
        const QString text = Support::filledFormat(
            Support::localized(format),
            { dateText, userName, QString::number(members.size()), smartGroup->name() });
        VKTComment *comment = createCommentWithString(text, project, context, user, &error);
        if (!comment)
            return VKTActionResult::failureWithError(error);
        group->commentsSet().add(comment);
        // The group bears the same date and user that its comment names.
        Support::stampCreated(*group, date, user);
        group->setColor(smartGroup->color());
        ++made;
        inner.advance();
    }

    if (made == 0)
        return VKTActionResult::unchanged();
    context.setUndoActionName(Support::localized("Create Smart Group Snapshot(s)"));
    return VKTActionResult::success();
}
