/*
 * Deletes users of a project, or merges them into an heir when entities or comments still refer to
 * them. Validation turns the stored IDs into users and leaves them in m_localUsers, and the run
 * works from that list alone, so it must follow a successful validation in the same context. The
 * run first decides between the two ways: the merge replaces the deletion entirely, with its own
 * result. The heir prompt is shared by all actions of the process and is guarded by a mutex.
 */
#include "EditingActions/VKTDeleteUsersAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/VKTProgressMonitor.h"
#include "EditingActions/VKTActionQuestion.h"
#include "EditingActions/VKTMergeUsersAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/Validation/VKTUserEntityMap.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

#include <QMutex>
#include <QMutexLocker>

#include <memory>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

// Guards installedPrompt, which one thread may replace while a run on another reads it.
QMutex promptMutex;
std::shared_ptr<const VKTDeleteUsersAction::HeirPrompt> installedPrompt;

// Gives out a shared reference, so a prompt that is being shown stays alive when another is
// installed meanwhile, and the lock is not held while the user decides.
std::shared_ptr<const VKTDeleteUsersAction::HeirPrompt> heirPrompt()
{
    QMutexLocker locker(&promptMutex);
    return installedPrompt;
}

// Compares the 16 raw bytes of the RFC 4122 form, not the text form of the UUID.
bool isSuperUser(const VKTUser &user)
{
    return user.uuidData() == VKTUser::superUserUUID().toRfc4122();
}

} // namespace

void VKTDeleteUsersAction::setHeirPrompt(HeirPrompt prompt)
{
    // An empty function is stored as a null pointer, which leaves readers a single test for "no
    // prompt". Only the pointer swap needs the lock.
    auto replacement = prompt ? std::make_shared<const HeirPrompt>(std::move(prompt)) : nullptr;
    QMutexLocker locker(&promptMutex);
    installedPrompt = std::move(replacement);
}

VKTDeleteUsersAction::VKTDeleteUsersAction(const QList<VKTUser *> &users)
    : m_userIDs(Support::objectIDs(users))
{
    TAVREL_ASSERT(!users.isEmpty(), Platform::invalidParameterMessage("users"));
}

VKTDeleteUsersAction::~VKTDeleteUsersAction() = default;

QString VKTDeleteUsersAction::className() const
{
    return u"VKTDeleteUsersAction"_s;
}

VKTActionResultPtr VKTDeleteUsersAction::validateWithContext(VKTActionContext &context)
{
    // Emptied first, so that after a failed validation the run finds no users and answers
    // unchanged instead of using an earlier list.
    m_localUsers.clear();
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    VKTProject *project = Support::projectInContext(projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    const VKTUser *current = project->currentUser();
    QList<VKTUser *> locals;
    // The first user that is missing or protected refuses the whole set.
    for (const Platform::ObjectID &id : std::as_const(m_userIDs)) {
        auto *user = Support::existing<VKTUser>(id, projectContext, &error);
        if (!user)
            return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
        // The super user owns the default records of every project: it stays, like the
        // current user.
        if (user == current || isSuperUser(*user)) {
            QVariantMap info;
            info.insert(Platform::LocalizedRecoverySuggestionErrorKey,
                        Support::localized("Please switch user before deleting."));
            return VKTActionResult::failureWithError(Platform::Error::make(
                VKTErrorDomain, 160, Support::localized("Deleting current user is not possible"),
                info));
        }
        // A user met twice is kept once, so that it is deleted and counted in the progress once.
        if (!locals.contains(user))
            locals.append(user);
    }
    // Stored only after every user has passed.
    m_localUsers = locals;
    return VKTActionResult::success();
}

VKTActionResultPtr VKTDeleteUsersAction::performWithContext(VKTActionContext &context)
{
    if (m_localUsers.isEmpty())
        return VKTActionResult::unchanged();
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;

    // Without a map nobody can tell whether the users are referenced. That counts as referenced,
    // so the run takes the way through an heir rather than deleting.
    const std::shared_ptr<VKTUserEntityMap> map = VKTUserEntityMap::userEntityMap(&projectContext);
    const bool referenced
        = !map || std::any_of(m_localUsers.cbegin(), m_localUsers.cend(), [&](const VKTUser *u) {
              return map->hasEntitiesByUser(u) || map->hasCommentsByUser(u);
          });
    if (referenced) {
        // Their work goes to an heir the user chooses; nobody to ask: nothing is deleted.
        const std::shared_ptr<VKTProjectLibraryController> library
            = context.projectLibraryController();
        const std::shared_ptr<const HeirPrompt> prompt = heirPrompt();
        // A library controller that is gone does not count as headless; then the installed prompt
        // alone decides whether someone can be asked.
        if ((library && library->isHeadless()) || !prompt)
            return VKTActionResult::cancelled();
        // The users travel as IDs, not as pointers, because the prompt works outside this run's
        // context.
        const HeirRequest request { context.projectController(), context.window(),
                                    Support::objectIDs(m_localUsers) };
        Platform::ObjectID heirID;
        context.performUserInteraction([&] { heirID = (*prompt)(request); });
        if (heirID.isNull())
            return VKTActionResult::cancelled();
        // The answer is an ID too and is looked up in the run's own context. An heir that cannot
        // be found ends the run like no choice at all.
        auto *heir = Support::existing<VKTUser>(heirID, projectContext, &error);
        if (!heir)
            return VKTActionResult::cancelled();
        return context.performAction(std::make_shared<VKTMergeUsersAction>(heir, m_localUsers));
    }

    VKTActionProgressTask task(Support::currentMonitor(), quint64(m_localUsers.size()),
                               Support::localized("Deleting user(s)…"));
    const bool withPasswords
        = std::any_of(m_localUsers.cbegin(), m_localUsers.cend(),
                      [](const VKTUser *user) { return !user->passwordHash().isEmpty(); });
    if (withPasswords) {
        const std::optional<VKTActionQuestionAnswer> answer
            = VKTActionQuestions::ask(context,
                                      { Support::localized("The users have passwords"),
                                        Support::localized("Do you want to continue?"),
                                        { Support::localized("OK"), Support::localized("Cancel") },
                                        {} });
        // No answer means that nobody was asked, and the deletion goes on. Only an answer other
        // than the first button, "OK", cancels.
        if (answer && answer->button != 0) {
            if (task.monitor())
                task.monitor()->setCancelled(true);
            return VKTActionResult::cancelled();
        }
    }
    if (task.isCancelled())
        return VKTActionResult::cancelled();

    VKTProject *project = Support::projectInContext(projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    // The result is kept beside the user because it is also what the run answers when no user is
    // deleted below.
    const Support::ActingUser acting = Support::actingUser(context, project);
    if (acting.result->hasNotCompleted())
        return acting.result;
    const QDateTime date = QDateTime::currentDateTimeUtc();
    bool deletedOne = false;
    for (VKTUser *user : std::as_const(m_localUsers)) {
        // Time passes between validation and this loop, with a question in between, so users
        // deleted or detached from the context since then are skipped.
        if (!user || user->isDeleted() || user->managedObjectContext() != &projectContext)
            continue;
        Support::deleteWithTombstone(*user, date, acting.user);
        deletedOne = true;
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    // Every user was skipped: no undo name is set, since there is nothing to undo.
    if (!deletedOne)
        return acting.result;
    context.setUndoActionName(Support::localized("Delete User(s)"));
    return VKTActionResult::success();
}

QVariantMap VKTDeleteUsersAction::metricMeasurements() const
{
    return { { VKTMetricsItemCountMeasurementsKey, qint64(m_userIDs.size()) } };
}
