/*
 * Builds one code whose quotations come from a stored query term. The constructors keep the
 * project's object ID, the wanted name and the query, so performing looks the project up again in
 * the context it is handed. There the code is inserted, named, stamped and entered in the name
 * map; only then is the query stored as a term and attached. The weak reference behind tag() is
 * set near the end, and finishing and the metrics both read the result through it.
 */
#include "EditingActions/VKTCreateSmartTagAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/Validation/VKTEntityNameMap.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

// Shared by validation, naming and the name map, so that a name is checked, made unique and
// registered under one and the same type.
const VKTResultType smartCodeType = VKTResultTypeWithEntityType(VKTEntityTypeTag);

} // namespace

VKTCreateSmartTagAction::VKTCreateSmartTagAction(VKTProject *project, std::optional<QString> name,
                                                 VKTEphemeralQueryTermPointer queryTerm)
    : m_name(std::move(name))
{
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
    m_projectID = project->objectID();
    m_query.given = std::move(queryTerm);
}

// Leaves the given query term null, which newStoredTerm() later has to turn into a stored term all
// the same.
VKTCreateSmartTagAction::VKTCreateSmartTagAction(VKTProject *project)
    : VKTCreateSmartTagAction(project, std::nullopt, VKTEphemeralQueryTermPointer())
{ }

VKTCreateSmartTagAction::VKTCreateSmartTagAction(VKTProject *project, std::optional<QString> name,
                                                 const QList<VKTTag *> &tags, quint64 operation)
    : VKTCreateSmartTagAction(project)
{
    if (tags.isEmpty())
        return;
    m_name = std::move(name);
    QList<Platform::ObjectID> ids;
    // A null code adds an empty object ID instead of being skipped, so the IDs match the codes in
    // number and order: three codes with a null in the middle give three IDs, the second one
    // empty.
    for (VKTTag *code : tags)
        ids.append(code ? Platform::ObjectID(code->objectID()) : Platform::ObjectID());
    // The time passed along is that of construction; the code itself is stamped later, with the
    // time of performing.
    m_query = VKTSmartEntityQuery::combination(operation, VKTSmartEntityQuery::Operands::Codes, ids,
                                               0, QDateTime::currentDateTimeUtc());
}

// The three factories differ only in the set operation. With code A on quotations 1 and 2 and code
// B on 2 and 3, the union yields 1, 2 and 3, the intersection 2, and exactly-one 1 and 3.
std::shared_ptr<VKTCreateSmartTagAction>
VKTCreateSmartTagAction::makeWithUnionOfTags(VKTProject *project, std::optional<QString> name,
                                             const QList<VKTTag *> &tags)
{
    return std::make_shared<VKTCreateSmartTagAction>(project, std::move(name), tags,
                                                     VKTComputationQueryOperationSetUnion);
}

std::shared_ptr<VKTCreateSmartTagAction> VKTCreateSmartTagAction::makeWithIntersectionOfTags(
    VKTProject *project, std::optional<QString> name, const QList<VKTTag *> &tags)
{
    return std::make_shared<VKTCreateSmartTagAction>(project, std::move(name), tags,
                                                     VKTComputationQueryOperationSetIntersect);
}

std::shared_ptr<VKTCreateSmartTagAction>
VKTCreateSmartTagAction::makeWithExactlyOneOfTags(VKTProject *project, std::optional<QString> name,
                                                  const QList<VKTTag *> &tags)
{
    return std::make_shared<VKTCreateSmartTagAction>(project, std::move(name), tags,
                                                     VKTComputationQueryOperationSetExactlyOne);
}

VKTCreateSmartTagAction::~VKTCreateSmartTagAction() = default;

QString VKTCreateSmartTagAction::className() const
{
    return u"VKTCreateSmartTagAction"_s;
}

VKTTag *VKTCreateSmartTagAction::tag() const
{
    return m_tag.get();
}

VKTActionResultPtr VKTCreateSmartTagAction::validateWithContext(VKTActionContext &context)
{
    return Support::validateGivenName(m_name, smartCodeType, context, true);
}

VKTActionResultPtr VKTCreateSmartTagAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(Support::currentMonitor(), 1,
                               Support::localized("Creating smart code…"));
    // Cancellation is tested here, before the first insertion, and not again further down.
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    auto *project = Support::existing<VKTProject>(m_projectID, projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    const Support::ActingUser acting = Support::actingUser(context, project);
    // The acting user is settled before anything is inserted, since the stamp below needs it; a
    // result that has not completed is passed on as it is.
    if (acting.result->hasNotCompleted())
        return acting.result;
    const QDateTime date = QDateTime::currentDateTimeUtc();
    // The name is made unique at this point, against the context the code goes into: if "Smart
    // Code" is taken, an action without a name gives "Smart Code (2)".
    const QString name
        = VKTEntityNameRule::ruleWithResultType(smartCodeType, &projectContext, nullptr, true)
              .uniqueNameWithBaseName(m_name.value_or(QString()));

    auto *code = VKTTag::insertInManagedObjectContext(&projectContext);
    code->setName(name);
    Support::stampCreated(*code, date, acting.user);
    code->setProject(project);
    // There may be no map, hence the test. Noting the name at once lets later lookups through the
    // map find this code.
    if (const auto map = VKTEntityNameMap::entitiyNameMapWithType(smartCodeType, &projectContext))
        map->noteEntityName(name, code->objectID());
    VKTQueryTerm *term = m_query.newStoredTerm(projectContext, &error);
    // A failure here returns before m_tag is set, so tag() does not hand out a code that has no
    // query term.
    if (!term)
        return VKTActionResult::failureWithError(error);
    code->setQueryTerm(term);
    // A weak reference: the action does not keep the code alive.
    m_tag = code;
    context.setUndoActionName(Support::localized("Create Smart Code"));
    task.advance();
    return VKTActionResult::success();
}

VKTActionResultPtr VKTCreateSmartTagAction::finishSuccessfully(bool successfully,
                                                               VKTActionContext &context)
{
    return Support::finishOutput(m_tag, successfully, *context.projectContext());
}

QVariantMap VKTCreateSmartTagAction::metricMeasurements() const
{
    // The reference may be empty, for instance before performing, and the length is then 0; a code
    // named "Joy" gives 3.
    const VKTTag *code = m_tag.get();
    return { { VKTMetricsNameLengthMeasurementsKey, qint64(code ? code->name().size() : 0) } };
}
