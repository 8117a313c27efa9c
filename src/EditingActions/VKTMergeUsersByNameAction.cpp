/*
 * Groups the project's users by folded name and runs one VKTMergeUsersAction, in the same context,
 * for each group that still has two loadable users. The grouping yields object IDs, which are
 * resolved to objects only when their group's turn comes. The results of the merges are combined,
 * and the first one that does not complete ends the run, so later groups are then not reached.
 */
#include "EditingActions/VKTMergeUsersByNameAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "EditingActions/EditingActionsLogging.h"
#include "EditingActions/VKTMergeUsersAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/Text/StringCompare.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

VKTMergeUsersByNameAction::VKTMergeUsersByNameAction() = default;
VKTMergeUsersByNameAction::~VKTMergeUsersByNameAction() = default;

QString VKTMergeUsersByNameAction::className() const
{
    return u"VKTMergeUsersByNameAction"_s;
}

QHash<QString, QList<Platform::ObjectID>>
VKTMergeUsersByNameAction::userIDsByNameInContext(Platform::ManagedObjectContext &context)
{
    QHash<QString, QList<Platform::ObjectID>> byName;
    Platform::Error error;
    const QList<Platform::ManagedObject *> users
        = Platform::ObjectStoreConvenience::findAll(context, VKTUser::entityName(), {}, {}, &error);
    // An empty list alone is no failure, as a store may hold no users; only together with an error
    // is it logged.
    if (users.isEmpty() && error) {
        TAVREL_LOG(lcEditingActions, Warning).noquote()
            << u"Unable to fetch user names: %1"_s.arg(error.debugDescription());
        return {};
    }
    for (Platform::ManagedObject *object : users) {
        auto *user = dynamic_cast<VKTUser *>(object);
        // Nameless users are left out; they would otherwise all share the empty key and be merged
        // with each other.
        if (!user || user->name().isEmpty())
            continue;
        // "José", "JOSE" and "jose" all fold to one key and so end up in one group.
        const QString folded = Platform::foldString(
            user->name(), Platform::CaseInsensitiveSearch | Platform::DiacriticInsensitiveSearch);
        byName[folded].append(user->objectID());
    }
    return byName;
}

VKTActionResultPtr VKTMergeUsersByNameAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    const QHash<QString, QList<Platform::ObjectID>> byName = userIDsByNameInContext(projectContext);
    // One unit for each distinct name, including names with a single user, because the loop
    // advances for those as well.
    VKTActionProgressTask task(Support::currentMonitor(), quint64(byName.size()),
                               Support::localized("Merging users…"));
    Platform::Error error;
    VKTProject *project = Support::projectInContext(projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    VKTActionResultPtr result = VKTActionResult::unchanged();
    // Folded names in a stable order, so that a run merges the same way every time.
    QStringList names = byName.keys();
    names.sort();
    for (const QString &name : std::as_const(names)) {
        const QList<Platform::ObjectID> &ids = byName[name];
        if (ids.size() >= 2) {
            QList<VKTUser *> users;
            for (const Platform::ObjectID &id : ids) {
                Platform::Error lookup;
                // A user that cannot be loaded is logged and left out, and the rest of the group
                // goes on: of three IDs with one gone, the other two are still merged.
                if (auto *user = Support::existing<VKTUser>(id, projectContext, &lookup))
                    users.append(user);
                else
                    TAVREL_LOG(lcEditingActions, Warning).noquote()
                        << u"Failed to get user object for ID %1: %2"_s.arg(
                               id.uriRepresentation().toString(),
                               Support::errorOrMissingObject(lookup).debugDescription());
            }
            if (users.size() >= 2) {
                // The current user has to be the target when it is in the group, because
                // VKTMergeUsersAction fails with 160 if it is absorbed. With U2 current, the group
                // U1, U2, U3 gives target U2 and absorbed U1 and U3; with none of them current, U1
                // is the target.
                VKTUser *target = users.contains(project->currentUser()) ? project->currentUser()
                                                                         : users.first();
                // The target must leave the list, or the merge would fail with 272 for merging a
                // user with itself.
                users.removeOne(target);
                auto merge = std::make_shared<VKTMergeUsersAction>(target, users);
                merge->setForceMergingEvenIfUsersHavePasswords(true);
                result = result->resultByCombiningWithResult(*context.performAction(merge));
                if (result->hasNotCompleted())
                    return result;
            }
        }
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    context.setUndoActionName(Support::localized("Merge Users"));
    return result;
}
