/*
 * Renames a project in two phases that share only the name. Validation cleans the name and decides
 * whether there is anything to do; performing fetches the project again, has a nested step provide
 * the current user, and then writes name, date and user to the project and the name to its proxy.
 * Both phases get the project through projectIn, so a context without one fails the same way in
 * each. Performing relies on validation having replaced the name with its cleaned form.
 */
#include "EntityActions/VKTChangeProjectNameAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
// The step's header reads its user through a weak reference: the user class must be complete.
#include "ModelKit/Model/VKTUser.h"

#include "EntityActions/VKTCheckOrCreateUserAction.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

#include <QDateTime>
#include <QScopeGuard>

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

constexpr qint64 VKTErrorCodeMissingProjectProxy = 132;

// The context's project; null with the fetch's error (Cocoa 133000 when it finds none), as a
// damaged or emptied store gives.
VKTProject *projectIn(Platform::ManagedObjectContext &context, Platform::Error *error)
{
    Platform::Error fetchError;
    auto *project = dynamic_cast<VKTProject *>(
        Store::findFirst(context, VKTProject::entityName(), {}, {}, &fetchError));
    // On null the caller is sure to find an error set, even when the fetch itself reported none.
    if (!project)
        *error = fetchError.isNull() ? Platform::Error(
                     Platform::CocoaErrorDomain, Platform::ManagedObjectReferentialIntegrityError)
                                     : fetchError;
    return project;
}

QString localized(const char *english)
{
    // The English text is both the key of the lookup and the fallback when there is no
    // translation.
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

} // namespace

VKTChangeProjectNameAction::VKTChangeProjectNameAction(const QString &name)
    : m_name(name)
{ }

VKTChangeProjectNameAction::~VKTChangeProjectNameAction() = default;

QString VKTChangeProjectNameAction::className() const
{
    return u"VKTChangeProjectNameAction"_s;
}

VKTActionResultPtr VKTChangeProjectNameAction::validateWithContext(VKTActionContext &context)
{
    Platform::Error error;
    VKTProject *project = projectIn(*context.projectContext(), &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    // The rule changes the string it is given, so it works on a copy.
    QString name = m_name;
    const bool valid = VKTEntityNameRule(project).validateName(name, false, &error);
    // The rule hands back the cleaned form, which the action goes on with.
    m_name = name;
    if (!valid)
        return VKTActionResult::failureWithError(error);
    // Compares the cleaned name. If the rule turns " Study " into "Study" and the project is
    // already called "Study", the result is Unchanged.
    return project->name() != m_name ? VKTActionResult::success() : VKTActionResult::unchanged();
}

VKTActionResultPtr VKTChangeProjectNameAction::performWithContext(VKTActionContext &context)
{
    // The monitor is optional, so each use below tests it for null.
    VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    if (monitor) {
        monitor->beginTask(1);
        monitor->setTaskName(localized("Change project name(s)…"));
    }
    // The task ends on every way out.
    const auto endTask = qScopeGuard([monitor] {
        if (monitor)
            monitor->endTask();
    });
    Platform::Error error;
    VKTProject *project = projectIn(*context.projectContext(), &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    // Runs before the project is touched: if no user can be provided, its result is returned and
    // the project keeps its name, date and modifying user.
    const auto userStep = std::make_shared<VKTCheckOrCreateUserAction>(project);
    const VKTActionResultPtr userResult = context.performAction(userStep);
    if (userResult->hasNotCompleted())
        return userResult;

    // Tested again here, so that an equal name does not give the project a new modification date.
    if (project->name() == m_name)
        return VKTActionResult::unchanged();
    project->setName(m_name);
    project->setModificationDate(QDateTime::currentDateTimeUtc());
    // Set by the step above, which has completed at this point.
    project->setModifyingUser(userStep->user());
    VKTProjectProxy *proxy = project->projectProxy();
    if (!proxy) {
        // The translated text keeps the placeholder "%llu", which is replaced by hand, so the
        // message ends in "(Error code: 132)".
        return VKTActionResult::failureWithError(Platform::Error::make(
            VKTErrorDomain, VKTErrorCodeMissingProjectProxy,
            localized("Missing project proxy. Project data seems to be corrupted. (Error code: "
                      "%llu)")
                .replace(u"%llu"_s, QString::number(VKTErrorCodeMissingProjectProxy))));
    }
    // A proxy that already has the name is not written to.
    if (proxy->name() != project->name())
        proxy->setName(project->name());

    if (monitor && monitor->isCancelled())
        return VKTActionResult::cancelled();
    if (monitor)
        monitor->updateTask(1);
    // Only a completed rename gives the undo step its name; the earlier returns leave it alone.
    context.setUndoActionName(localized("Change Project Name"));
    return VKTActionResult::success();
}
