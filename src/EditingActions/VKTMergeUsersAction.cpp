/*
 * Folds several user records into one, in two phases. Validation turns the stored object IDs into
 * live objects of the run's context and keeps them in members, which the perform step relies on
 * and without which it fails with 269. Performing settles the password question first, then
 * collapses codings that would become duplicates, then takes the absorbed users one at a time:
 * comment, references, deletion. The outcomes of these steps are folded into one result that
 * starts as unchanged, and a step that does not complete ends the run with it. Cancellation is
 * polled between the stages and after each user.
 */
#include "EditingActions/VKTMergeUsersAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/VKTProgressMonitor.h"
#include "EditingActions/VKTActionQuestion.h"
#include "EditingActions/VKTCommentMerging.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EditingActions/VKTUnlinkTagsFromQuotationsAction.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/Validation/VKTUserEntityMap.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;
namespace Merging = VKTCommentMerging;

namespace {

// Without a suggestion the info map stays empty, so the error carries no recovery key at all
// instead of an empty text.
Platform::Error userMergeError(qint64 code, const char *text, const char *suggestion = nullptr)
{
    QVariantMap info;
    if (suggestion)
        info.insert(Platform::LocalizedRecoverySuggestionErrorKey, Support::localized(suggestion));
    return Platform::Error::make(VKTErrorDomain, code, Support::localized(text), info);
}

// \a object names \a user in \a key ("creatingUser", "modifyingUser", "owner"): it names
// \a target instead.
void takeOver(Platform::ManagedObject *object, const QString &key, VKTUser *target)
{
    // The sets handed over may mix entity types; an object whose entity lacks this relationship is
    // passed over instead of being written under an unknown key.
    if (!object || !object->entity().hasRelationship(key))
        return;
    // Only the creating user of a VKTEntity goes through its own setter; the other keys, and
    // objects of other classes, are written by relationship name. No modification date is set on
    // either path.
    if (auto *entity = dynamic_cast<VKTEntity *>(object); entity && key == u"creatingUser"_s)
        entity->setCreatingUser(target);
    else
        object->setToOne(key, target);
}

} // namespace

// IDs are kept instead of pointers because the users are looked up again in the context of the
// run. A null target leaves an empty ID, which validation then has to resolve.
VKTMergeUsersAction::VKTMergeUsersAction(VKTUser *targetUser, const QList<VKTUser *> &absorbedUsers)
    : m_targetID(targetUser ? targetUser->objectID() : Platform::ObjectID())
    , m_absorbedIDs(Support::objectIDs(absorbedUsers))
{ }

VKTMergeUsersAction::~VKTMergeUsersAction() = default;

QString VKTMergeUsersAction::className() const
{
    return u"VKTMergeUsersAction"_s;
}

VKTActionResultPtr VKTMergeUsersAction::validateWithContext(VKTActionContext &context)
{
    // Drops what an earlier validation left behind, so that a failure further down cannot leave
    // old pointers for performWithContext to use.
    m_hasLocals = false;
    m_localTarget = nullptr;
    m_localAbsorbed.clear();
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    QList<VKTUser *> absorbed;
    // Collected in a local list; the members are filled only after every check has passed.
    for (const Platform::ObjectID &id : std::as_const(m_absorbedIDs)) {
        auto *user = Support::existing<VKTUser>(id, projectContext, &error);
        if (!user)
            return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
        absorbed.append(user);
    }
    auto *target = Support::existing<VKTUser>(m_targetID, projectContext, &error);
    if (!target)
        return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
    VKTProject *project = Support::projectInContext(projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    VKTUser *current = project->currentUser();
    for (VKTUser *user : std::as_const(absorbed)) {
        // The UUID is compared as well as the pointer: two separate objects with one UUID count as
        // the same user.
        if (user == target || user->uuidData() == target->uuidData())
            return VKTActionResult::failureWithError(
                userMergeError(272, "Cannot merge user with itself"));
        // Only an absorbed user is refused here. The current user may be the target, which is how
        // VKTMergeUsersByNameAction gets past this check.
        if (user == current)
            return VKTActionResult::failureWithError(userMergeError(
                160, "Merging current user is not possible", "Please change current user."));
    }
    m_localTarget = target;
    m_localAbsorbed = absorbed;
    m_hasLocals = true;
    return VKTActionResult::success();
}

VKTActionResultPtr VKTMergeUsersAction::performWithContext(VKTActionContext &context)
{
    if (!m_hasLocals || !m_localTarget)
        return VKTActionResult::failureWithError(userMergeError(269, "Missing local entities"));
    VKTUser *target = m_localTarget;
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    // Two units for the coding stage and one for each absorbed user: three absorbed users make 5.
    // Every path below has to advance by exactly that much.
    VKTActionProgressTask task(Support::currentMonitor(), quint64(m_localAbsorbed.size()) + 2,
                               Support::localized("Merging users…"));

    // Looks at the absorbed users only; a password on the target raises no question.
    const bool withPasswords
        = std::any_of(m_localAbsorbed.cbegin(), m_localAbsorbed.cend(),
                      [](const VKTUser *user) { return !user->passwordHash().isEmpty(); });
    if (withPasswords && !m_force) {
        const std::optional<VKTActionQuestionAnswer> answer
            = VKTActionQuestions::ask(context,
                                      { Support::localized("The users have passwords"),
                                        Support::localized("Do you want to continue?"),
                                        { Support::localized("OK"), Support::localized("Cancel") },
                                        {} });
        // Button 0 is "OK". A missing answer counts as consent and the merge goes on. On any other
        // button the monitor is cancelled too, so that whatever shares it sees the cancellation.
        if (answer && answer->button != 0 && task.monitor())
            task.monitor()->setCancelled(true);
        if (answer && answer->button != 0)
            return VKTActionResult::cancelled();
    }
    if (task.isCancelled())
        return VKTActionResult::cancelled();

    Platform::Error error;
    VKTProject *project
        = Support::projectOrProjectInContext(target->project(), projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    VKTActionResultPtr result = VKTActionResult::unchanged();
    // Folds a step into the running result and tells whether the run may go on. Callers that
    // ignore the return value add a plain success.
    auto combine = [&](const VKTActionResultPtr &step) {
        result = result->resultByCombiningWithResult(*step);
        return result->hasCompleted();
    };

    // Has to run before the creating users are replaced further down: which coding is kept depends
    // on which one already belongs to the target.
    if (project->allowsDuplicateTagQuotationLinksValue()) {
        // The codings of one code and quotation that would all be the target's become one.
        QSet<const VKTUser *> users(m_localAbsorbed.cbegin(), m_localAbsorbed.cend());
        // The target's own codings must join the groups. Say target T and absorbed A and B each
        // coded quotation Q with code C, and so did an outsider D: the group is T, A and B, T's
        // coding stays, A's and B's go, and D's is not touched.
        users.insert(target);
        // Remembers the order in which the pairs were found, since a QHash iterates in no
        // dependable order.
        QList<std::pair<VKTTag *, VKTQuotation *>> pairs;
        QHash<std::pair<VKTTag *, VKTQuotation *>, QList<VKTTagQuotationLink *>> byPair;
        for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
                 projectContext, VKTTagQuotationLink::entityName())) {
            auto *coding = dynamic_cast<VKTTagQuotationLink *>(object);
            if (!coding || !coding->creatingUser() || !users.contains(coding->creatingUser()))
                continue;
            VKTQuotation *quotation = coding->target();
            // A quotation with fewer than two codings cannot hold a duplicate, so it is dropped
            // before any grouping.
            if (!coding->source() || !quotation || quotation->linksFromTags().size() < 2)
                continue;
            const std::pair key { coding->source(), quotation };
            // Must be tested before the append below, which creates the entry; otherwise no pair
            // would ever be listed.
            if (!byPair.contains(key))
                pairs.append(key);
            byPair[key].append(coding);
        }
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
        for (const auto &key : std::as_const(pairs)) {
            // A copy, because the coding to keep is erased from it. A group of one needs no
            // merging.
            QList<VKTTagQuotationLink *> group = byPair.value(key);
            if (group.size() < 2)
                continue;
            auto keep = std::find_if(group.begin(), group.end(), [&](VKTTagQuotationLink *c) {
                return c->creatingUser() == target;
            });
            // None of the group is the target's yet: the first one found is handed to the target
            // and kept.
            if (keep == group.end()) {
                keep = group.begin();
                (*keep)->setCreatingUser(target);
            }
            // The pointer is taken out first, as erasing makes the iterator invalid.
            VKTTagQuotationLink *kept = *keep;
            group.erase(keep);
            // The comments of the codings that go would go with them: the one kept takes them.
            QList<VKTComment *> carried;
            // Runs parallel to the carried comments: entry i is the heading of comment i, so both
            // are appended together.
            QList<QString> headings;
            for (VKTTagQuotationLink *other : std::as_const(group)) {
                if (VKTComment *comment = Merging::singleComment(*other)) {
                    carried.append(comment);
                    headings.append(Merging::linkHeading(*other));
                }
            }
            if (!carried.isEmpty()
                && !combine(Merging::mergeComments(*kept, carried, headings, context)))
                return result;
            const VKTActionResultPtr unlinked
                = context.performAction(std::make_shared<VKTUnlinkTagsFromQuotationsAction>(
                    QList<VKTLink *>(group.begin(), group.end()), false));
            if (!combine(unlinked))
                return result;
        }
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    } else {
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        // No codings to collapse, so both units of this stage are counted at once to keep the
        // total right.
        task.advance(2);
    }

    const std::shared_ptr<VKTUserEntityMap> map = VKTUserEntityMap::userEntityMap(&projectContext);
    for (VKTUser *absorbed : std::as_const(m_localAbsorbed)) {
        // Done while the absorbed user still exists, since its comment and its name, used in the
        // heading, are read here.
        if (VKTComment *comment = Merging::singleComment(*absorbed)) {
            if (!combine(Merging::mergeComments(
                    *target, { comment }, { Merging::entityHeading(absorbed->name()) }, context)))
                return result;
        }
        // Validation has refused the current user as an absorbed one, so this applies only if the
        // current user changed since then.
        if (project->currentUser() == absorbed)
            project->setCurrentUser(target);

        bool tookOver = false;
        if (map) {
            const auto hand
                = [&](const std::optional<VKTUserEntityMap::Objects> &objects, const QString &key) {
                      // A lookup may yield no set at all. The flag only records that something was
                      // visited, be it one object or a thousand.
                      if (!objects)
                          return;
                      for (Platform::ManagedObject *object : *objects) {
                          takeOver(object, key, target);
                          tookOver = true;
                      }
                  };
            // One object can turn up in several lookups, for instance when the absorbed user both
            // created and modified it; each pass replaces just its own key.
            hand(map->entitiesByCreatingUser(absorbed, &projectContext), u"creatingUser"_s);
            hand(map->entitiesByModifyingUser(absorbed, &projectContext), u"modifyingUser"_s);
            hand(map->entitiesByOwner(absorbed, &projectContext), u"owner"_s);
            hand(map->commentsByCreatingUser(absorbed, &projectContext), u"creatingUser"_s);
            hand(map->commentsByModifyingUser(absorbed, &projectContext), u"modifyingUser"_s);
        }
        // The handover writes to the objects directly and has no result of its own, so one success
        // is combined on its behalf.
        if (tookOver)
            combine(VKTActionResult::success());

        // The deletion needs an acting user for its tombstone. If none can be had, the run stops
        // before this user is deleted.
        const Support::ActingUser acting = Support::actingUser(context, project);
        if (!combine(acting.result))
            return result;
        // Last step for this user, after its comment and references have moved to the target.
        Support::deleteWithTombstone(*absorbed, QDateTime::currentDateTimeUtc(), acting.user);
        combine(VKTActionResult::success());
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    // Reached only when all users were handled; a run that ends early does not set the name here.
    context.setUndoActionName(Support::localized("Merge Users"));
    return result;
}
