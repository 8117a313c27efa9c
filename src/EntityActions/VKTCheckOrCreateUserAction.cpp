/*
 * Finds or creates the user in whose name a project is changed. Performing goes from the cheapest
 * answer to the most expensive: the project's current user, an existing user with the computed
 * name, and last a newly inserted one. Each of these ends in m_user, which the calling action
 * reads through user(). The finish then looks that user up again in the context it is given,
 * because an object belongs to one context only.
 */
#include "EntityActions/VKTCheckOrCreateUserAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTLocalization.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/Text/StringFormat.h"
#include "Shell/VKTConstants.h"

#include <QDateTime>

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// The user named exactly \a name in \a context; null when there is none. A failed fetch answers
// nothing with the error.
std::optional<VKTUser *> userNamed(Platform::ManagedObjectContext &context, const QString &name,
                                   Platform::Error *error)
{
    Platform::Error fetchError;
    Platform::ManagedObject *found = Store::findFirstByAttribute(
        context, VKTUser::entityName(), VKTEntityAttributes::name(), name, &fetchError);
    // Keeps a failed fetch apart from a name that is not in use: the first gives nullopt, the
    // second an optional holding null. Callers test both levels.
    if (!fetchError.isNull()) {
        Platform::setError(error, fetchError);
        return std::nullopt;
    }
    return dynamic_cast<VKTUser *>(found);
}

} // namespace

VKTCheckOrCreateUserAction::VKTCheckOrCreateUserAction(VKTProject *project)
    : m_project(project)
{
    TAVREL_PARAMETER_ASSERT(project);
    // The ID is kept because the step may work in another context than the one the project object
    // belongs to; an object ID can be resolved in either.
    m_projectID = project->objectID();
}

VKTCheckOrCreateUserAction::~VKTCheckOrCreateUserAction() = default;

QString VKTCheckOrCreateUserAction::className() const
{
    return u"VKTCheckOrCreateUserAction"_s;
}

QString VKTCheckOrCreateUserAction::systemUserName() const
{
    return VKTUser::systemUserName();
}

VKTActionResultPtr VKTCheckOrCreateUserAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext *projectContext = context.projectContext().get();
    Platform::Error error;
    // From here on only this object is used, not the m_project given to the constructor, so that
    // all changes land in the action's context.
    auto *project
        = dynamic_cast<VKTProject *>(projectContext->existingObjectWithID(m_projectID, &error));
    if (!project) {
        if (error.isNull())
            error = Platform::Error(Platform::CocoaErrorDomain, 133000);
        return VKTActionResult::failureWithError(error);
    }

    // A current user is kept whatever the system's user name is now.
    if (VKTUser *current = project->currentUser()) {
        m_user = current;
        return VKTActionResult::unchanged();
    }

    QString name;
    const QString systemName = systemUserName();
    if (!systemName.isEmpty()) {
        name += VKTEntityNameRule::ruleWithResultType(
                    VKTResultTypeWithEntityType(VKTEntityTypeUser), projectContext)
                    .cleanNameForName(systemName);
    }
    // True both when the system gives no name and when the rule leaves nothing of it.
    if (name.isEmpty()) {
        // The count includes the super user.
        const qint64 count = Store::countOf(*projectContext, VKTUser::entityName(), {}, &error);
        // A negative count is how a failed fetch shows; it must not reach the numbering below.
        if (count < 0)
            return VKTActionResult::failureWithError(error);
        const QString format = VKTLocalization::VKTLocalizedString("User %li", u"User %li"_s);
        // With a count of 3 the first candidate is "User 4"; if that name is taken, "User 5"
        // follows. The loop ends because the store holds a finite number of users, or earlier when
        // a fetch fails.
        for (qint64 n = count + 1;; ++n) {
            const QString candidate = Platform::stringWithFormat(format, { n });
            const std::optional<VKTUser *> taken = userNamed(*projectContext, candidate, &error);
            if (!taken)
                return VKTActionResult::failureWithError(error);
            if (!*taken) {
                name += candidate;
                break;
            }
        }
    }

    // For a generated name this finds nobody, as the loop has just shown, and the code goes on to
    // create the user. A name from the system may well belong to an existing user, who is then
    // taken over.
    const std::optional<VKTUser *> existing = userNamed(*projectContext, name, &error);
    if (!existing)
        return VKTActionResult::failureWithError(error);
    if (VKTUser *user = *existing) {
        if (project->currentUser() != user)
            project->setCurrentUser(user);
        m_user = user;
        return VKTActionResult::unchanged();
    }

    // Fetched before the insertion, so that a failure here does not leave a user without owner in
    // the context.
    VKTUser *superUser = VKTUser::superUserForManagedObjectContext(projectContext, &error);
    if (!superUser)
        return VKTActionResult::failureWithError(error);
    // One time for both dates, so that a new user's creation and modification dates are equal.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    VKTUser *user = VKTUser::insertInManagedObjectContext(projectContext, &error);
    if (!user)
        return VKTActionResult::failureWithError(error);
    user->setUUID(VKTConstants::localUserUUID());
    user->setName(name);
    user->setOwner(superUser);
    user->setCreatingUser(superUser);
    user->setModifyingUser(superUser);
    user->setCreationDate(now);
    user->setModificationDate(now);
    user->setProject(project);
    // Without this the next run would not find a current user and would have to search by name
    // again.
    project->setCurrentUser(user);
    m_user = user;
    return VKTActionResult::success();
}

// Moves user() to the finishing context. The answer is Unchanged unless the lookup fails, since
// nothing is written here.
VKTActionResultPtr VKTCheckOrCreateUserAction::finishSuccessfully(bool successfully,
                                                                  VKTActionContext &context)
{
    VKTUser *user = m_user.get();
    // Cleared first, so that user() is null after an unsuccessful finish or a failed lookup and
    // does not point into the context the step worked in.
    m_user = nullptr;
    // A step that ended without a user is no error here; there is just nothing to look up.
    if (!successfully || !user)
        return VKTActionResult::unchanged();
    Platform::Error error;
    auto *found
        = dynamic_cast<VKTUser *>(Store::inContext(user, *context.projectContext(), &error));
    if (!found) {
        if (error.isNull())
            error = Platform::Error(Platform::CocoaErrorDomain, 133000);
        return VKTActionResult::failureWithError(error);
    }
    m_user = found;
    return VKTActionResult::unchanged();
}
