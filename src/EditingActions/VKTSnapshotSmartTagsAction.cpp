/*
 * Turns each smart code of a run into an ordinary code linked to the quotations the smart code
 * finds at that moment. snapshot() settles project, surviving smart codes, user, date and the
 * snapshot relation once, then handles the codes in turn. For each it reads the quotations and a
 * free name, creates the code, dresses it with comment, stamp and colour, and only then codes the
 * quotations, joins the groups and links back to the smart code. Creating, coding and linking are
 * nested actions in the same context, and one that does not complete ends the run with its own
 * result.
 */
#include "EditingActions/VKTSnapshotSmartTagsAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "EditingActions/VKTCreateTagsAction.h"
#include "EditingActions/VKTLinkTagsToQuotationsAction.h"
#include "EditingActions/VKTLinkTagsToTagsAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Query/VKTTag+VKTQueries.h"

#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

const QString VKTSnapshotSmartTagsAction::snapshotRelationUUIDString
    = u"F3F21804-E4C7-49B4-A388-A5D1717AC91D"_s;

namespace {

// The check sits in this helper because its result is an argument of the base constructor: an
// empty list is caught before the base is built, which a check in the constructor's body could not
// do.
QList<VKTEntity *> checkedTags(const QList<VKTTag *> &tags)
{
    TAVREL_ASSERT(!tags.isEmpty(), Platform::invalidParameterMessage("tags"));
    return QList<VKTEntity *>(tags.begin(), tags.end());
}

// The default code-code relation that links a snapshot to its smart code; none when the
// project's list does not hold it.
VKTRelation *snapshotRelation(Platform::ManagedObjectContext &context)
{
    const QSet<VKTRelation *> relations
        = VKTRelation::defaultTagTagRelationsForManagedObjectContext(&context);
    // The comparison is on the 16 bytes of the UUID, the form uuidData() is matched against, so
    // the spelling of the text constant, such as upper or lower case, plays no part.
    const QByteArray wanted
        = QUuid::fromString(VKTSnapshotSmartTagsAction::snapshotRelationUUIDString).toRfc4122();
    const auto found = std::find_if(relations.begin(), relations.end(), [&](VKTRelation *relation) {
        return relation->uuidData() == wanted;
    });
    return found == relations.end() ? nullptr : *found;
}

// The quotations the smart code finds now, in a stable order (by object ID) so that runs on
// equal stores make equal codings.
QList<VKTQuotation *> foundQuotations(VKTTag *tag)
{
    QList<VKTQuotation *> quotations;
    // The query hands out plain entities; the cast both gives the type the coding step needs and
    // drops whatever is not a quotation.
    for (VKTEntity *entity : VKTTagQueries::validLinkedWithQuotations(tag))
        if (auto *quotation = dynamic_cast<VKTQuotation *>(entity))
            quotations.append(quotation);
    std::sort(quotations.begin(), quotations.end(),
              [](VKTQuotation *a, VKTQuotation *b) { return a->objectID() < b->objectID(); });
    return quotations;
}

} // namespace

VKTSnapshotSmartTagsAction::VKTSnapshotSmartTagsAction(const QList<VKTTag *> &tags)
    : VKTSnapshotSmartEntitiesAction(checkedTags(tags), VKTEntityTypeTag)
{ }

VKTSnapshotSmartTagsAction::~VKTSnapshotSmartTagsAction() = default;

QString VKTSnapshotSmartTagsAction::className() const
{
    return u"VKTSnapshotSmartTagsAction"_s;
}

VKTActionResultPtr VKTSnapshotSmartTagsAction::snapshot(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    VKTProject *project = Support::projectInContext(projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    if (entities().isEmpty())
        return VKTActionResult::unchanged();
    VKTActionProgressTask task(Support::currentMonitor(), 2,
                               Support::localized("Creating smart code snapshot(s)…"));

    const QList<VKTTag *> smartTags = existingSmartEntities<VKTTag>(projectContext);
    if (smartTags.isEmpty())
        return VKTActionResult::unchanged();

    const RunStamps stamps = runStamps(context, project);
    if (stamps.acting.result->hasNotCompleted())
        return stamps.acting.result;
    const QDateTime &date = stamps.date;
    const QString &dateText = stamps.dateText;
    const QString &userName = stamps.userName;
    VKTUser *user = stamps.acting.user;
    task.advance();
    VKTActionProgressTask inner(task.monitor(), quint64(smartTags.size()));
    // Looked up once for the run. A null relation is not an error: the snapshots are still made,
    // only without the link to their smart codes.
    VKTRelation *relation = snapshotRelation(projectContext);

    qsizetype made = 0;
    for (VKTTag *smartTag : std::as_const(smartTags)) {
        const QString smartName = smartTag->name();
        // Read before the new code is created, so neither that code nor its codings can change the
        // list. The comment's count and the coding step both use it.
        const QList<VKTQuotation *> quotations = foundQuotations(smartTag);
        const VKTEntityNameRule rule = VKTEntityNameRule::ruleWithResultType(
            VKTResultTypeWithEntityType(VKTEntityTypeTag), &projectContext);
        QString name = rule.uniqueNameWithBaseName(smartName, suffixRuleForNameRule());
        // A name too long for its number is cut back by the cleaning, possibly to one a code
        // bears (the smart code's own): the create step would then hand back that code instead
        // of a new one. Such a name fails as taken.
        if (!rule.validateName(name, false, &error))
            return VKTActionResult::failureWithError(error);

        const auto create = std::make_shared<VKTCreateTagsAction>(project, QStringList { name });
        const VKTActionResultPtr created = context.performAction(create);
        if (created->hasNotCompleted())
            return created;
        // value(0) yields null for an empty list, which the next test turns into a failure;
        // first() would require an element.
        VKTTag *tag = create->tags().value(0);
        if (!tag)
            return VKTActionResult::failureWithError(Support::missingObjectError());

        // With 12 quotations found by a smart code "Trust", the text after date and user reads
        // "Created snapshot with 12 quotations from smart code: Trust". The name is the smart
        // code's own, without the snapshot number.
        const QString text = Support::filledFormat(
            Support::localized("%@ (%@): Created snapshot with %lu quotations from smart code: %@"),
            { dateText, userName, QString::number(quotations.size()), smartName });
        VKTComment *comment = createCommentWithString(text, project, context, user, &error);
        if (!comment)
            return VKTActionResult::failureWithError(error);
        tag->commentsSet().add(comment);
        Support::stampCreated(*tag, date, user);
        tag->setColor(smartTag->color());

        // A smart code that finds nothing still gets its snapshot, with 0 in the comment; just the
        // coding step is left out.
        if (!quotations.isEmpty()) {
            const VKTActionResultPtr coded = context.performAction(
                std::make_shared<VKTLinkTagsToQuotationsAction>(QList { tag }, quotations));
            if (coded->hasNotCompleted())
                return coded;
        }

        // Smart groups are passed over because a query decides what they hold; only in ordinary
        // groups is membership something to add to. The new code joins the set beside the smart
        // code, which stays a member.
        for (VKTEntity *entity : VKTTagQueries::validMemberOfGroups(smartTag)) {
            auto *group = dynamic_cast<VKTEntityGroup *>(entity);
            if (group && !group->isDeleted() && !group->isSmart())
                group->mutableSetValueForKey(u"includedTags"_s).add(tag);
        }

        if (relation) {
            // The new code goes in as the first list and the smart code as the last, so the order
            // of the arguments tells the two ends of the relation apart.
            const VKTActionResultPtr linked
                = context.performAction(std::make_shared<VKTLinkTagsToTagsAction>(
                    QList { tag }, relation, QList { smartTag }));
            if (linked->hasNotCompleted())
                return linked;
        }
        ++made;
        inner.advance();
    }

    if (made == 0)
        return VKTActionResult::unchanged();
    // Set after the nested actions have run, so this is the last name given during a successful
    // run.
    context.setUndoActionName(Support::localized("Create Smart Code Snapshot(s)"));
    return VKTActionResult::success();
}
