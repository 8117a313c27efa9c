#include "EditingActions/VKTCreateMemoAction.h"

#include "Actions/VKTActionContext.h"
#include "EditingActions/VKTPlainTextPage.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "Library/VKTCreateContentHandleFromDataAction.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTConstants.h"
#include "Shell/VKTMetricsEvent.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

const VKTResultType memoType = VKTResultTypeWithEntityType(VKTEntityTypeMemo);

} // namespace

VKTCreateMemoAction::VKTCreateMemoAction(VKTProject *project, std::optional<QString> memoName,
                                         std::optional<QString> memoContent)
    : m_name(std::move(memoName))
    , m_content(memoContent.value_or(QString()))
{
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
    m_projectID = project->objectID();
}

VKTCreateMemoAction::~VKTCreateMemoAction() = default;

QString VKTCreateMemoAction::className() const
{
    return u"VKTCreateMemoAction"_s;
}

VKTMemo *VKTCreateMemoAction::memo() const
{
    return m_memo.get();
}

VKTActionResultPtr VKTCreateMemoAction::validateWithContext(VKTActionContext &context)
{
    return Support::validateGivenName(m_name, memoType, context);
}

VKTActionResultPtr VKTCreateMemoAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    auto *project = Support::existing<VKTProject>(m_projectID, projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    const Support::ActingUser acting = Support::actingUser(context, project);
    if (acting.result->hasNotCompleted())
        return acting.result;
    const QString name = m_name ? *m_name
                                : VKTEntityNameRule::ruleWithResultType(memoType, &projectContext)
                                      .uniqueNameWithBaseName(QString());

    // A memo of that name is handed back before any content is stored for the new one, so no
    // content handle is left without a memo.
    if (auto *existing = dynamic_cast<VKTMemo *>(
            Support::objectNamedExactly(projectContext, VKTMemo::entityName(), name))) {
        m_memo = existing;
        return VKTActionResult::unchanged();
    }

    const QString plainText = m_content.normalized(QString::NormalizationForm_C);
    const QString page
        = VKTPlainTextPage::pageWithPlainText(plainText, VKTPlainTextPage::Kind::Memo);
    const auto store = std::make_shared<VKTCreateContentHandleFromDataAction>(
        page.toUtf8(), u"html"_s, UTTypeQHTML2);
    const VKTActionResultPtr stored = context.performAction(store);
    if (stored->hasNotCompleted())
        return stored;
    const QDateTime date = QDateTime::currentDateTimeUtc();

    auto *memo = VKTMemo::insertInManagedObjectContext(&projectContext);
    memo->setName(name);
    memo->setPlainText(plainText);
    Support::stampCreated(*memo, date, acting.user);
    memo->setProject(project);
    memo->setContentHandle(store->contentHandle());
    Support::noteName(*memo);
    m_memo = memo;
    context.setUndoActionName(Support::localized("Create Memo"));
    return VKTActionResult::success();
}

VKTActionResultPtr VKTCreateMemoAction::finishSuccessfully(bool successfully,
                                                           VKTActionContext &context)
{
    return Support::finishOutput(m_memo, successfully, *context.projectContext());
}

QVariantMap VKTCreateMemoAction::metricMeasurements() const
{
    const VKTMemo *memo = m_memo.get();
    return { { VKTMetricsNameLengthMeasurementsKey, qint64(memo ? memo->name().size() : 0) } };
}
