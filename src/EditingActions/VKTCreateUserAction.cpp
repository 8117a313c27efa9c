#include "EditingActions/VKTCreateUserAction.h"

#include "Actions/VKTActionContext.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Presentation/VKTUser+VKTView.h"
#include "Shell/VKTMetricsEvent.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

const VKTResultType userType = VKTResultTypeWithEntityType(VKTEntityTypeUser);

} // namespace

VKTCreateUserAction::VKTCreateUserAction(VKTProject *project, std::optional<QString> userName,
                                         std::optional<QString> password)
    : m_userName(std::move(userName))
    , m_password(password.value_or(QString()))
{
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
    m_projectID = project->objectID();
}

VKTCreateUserAction::~VKTCreateUserAction() = default;

QString VKTCreateUserAction::className() const
{
    return u"VKTCreateUserAction"_s;
}

VKTUser *VKTCreateUserAction::user() const
{
    return m_user.get();
}

VKTActionResultPtr VKTCreateUserAction::validateWithContext(VKTActionContext &context)
{
    return Support::validateGivenName(m_userName, userType, context);
}

VKTActionResultPtr VKTCreateUserAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    auto *project = Support::existing<VKTProject>(m_projectID, projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    const Support::ActingUser acting = Support::actingUser(context, project);
    if (acting.result->hasNotCompleted())
        return acting.result;
    const QString name = m_userName
        ? *m_userName
        : VKTEntityNameRule::ruleWithResultType(userType, &projectContext)
              .uniqueNameWithBaseName(QString());
    const QDateTime date = QDateTime::currentDateTimeUtc();

    if (auto *existing = dynamic_cast<VKTUser *>(
            Support::objectNamedExactly(projectContext, VKTUser::entityName(), name))) {
        m_user = existing;
        return VKTActionResult::unchanged();
    }

    auto *user = VKTUser::insertInManagedObjectContext(&projectContext);
    user->setName(name);
    if (!m_password.isEmpty())
        user->setPasswordHash(VKTUserView::newPasswordHash(user->UUID(), m_password));
    Support::stampCreated(*user, date, acting.user);
    user->setProject(project);
    Support::noteName(*user);
    m_user = user;
    context.setUndoActionName(Support::localized("Create User"));
    return VKTActionResult::success();
}

VKTActionResultPtr VKTCreateUserAction::finishSuccessfully(bool successfully,
                                                           VKTActionContext &context)
{
    return Support::finishOutput(m_user, successfully, *context.projectContext());
}

QVariantMap VKTCreateUserAction::metricMeasurements() const
{
    const VKTUser *user = m_user.get();
    return { { VKTMetricsNameLengthMeasurementsKey, qint64(user ? user->name().size() : 0) } };
}
