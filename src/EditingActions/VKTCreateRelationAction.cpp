/*
 * Makes a single relation in a project, with a name that is either given and checked in validation
 * or generated in the perform. The perform finds the project again by its ID, settles the acting
 * user and the name, and only then inserts and fills the relation. The result is kept as a weak
 * reference, which finishing hands to a shared helper together with the run's outcome.
 */
#include "EditingActions/VKTCreateRelationAction.h"

#include "Actions/VKTActionContext.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

// Carries the relation type inside the result type, because names are ruled per relation type.
// Validation and the perform both build it here, so that a given name and a generated one fall
// under the same rule.
VKTResultType relationResultType(quint64 relationType)
{
    return VKTResultTypeMake(VKTEntityTypeRelation, 0, 0, VKTRelationType(relationType));
}

} // namespace

VKTCreateRelationAction::VKTCreateRelationAction(VKTProject *project,
                                                 std::optional<QString> relationName,
                                                 quint64 relationType)
    : m_relationName(std::move(relationName))
    , m_relationType(relationType)
{
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
    m_projectID = project->objectID();
}

VKTCreateRelationAction::~VKTCreateRelationAction() = default;

QString VKTCreateRelationAction::className() const
{
    return u"VKTCreateRelationAction"_s;
}

VKTRelation *VKTCreateRelationAction::relation() const
{
    return m_relation.get();
}

QVariantMap VKTCreateRelationAction::metricMeasurements() const
{
    const VKTRelation *made = m_relation.get();
    return { { VKTMetricsNameLengthMeasurementsKey, made ? qint64(made->name().size()) : 0 } };
}

VKTActionResultPtr VKTCreateRelationAction::validateWithContext(VKTActionContext &context)
{
    return Support::validateGivenName(m_relationName, relationResultType(m_relationType), context);
}

VKTActionResultPtr VKTCreateRelationAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    auto *project = Support::existing<VKTProject>(m_projectID, projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    // Settled before the insert, so a run stopped for want of a user has not created a relation.
    const Support::ActingUser acting = Support::actingUser(context, project);
    if (acting.result->hasNotCompleted())
        return acting.result;

    const VKTResultType type = relationResultType(m_relationType);
    // A given name is taken as it stands, with no second check, so the perform relies on
    // validation having run first. Only a missing name goes to the rule.
    const QString name = m_relationName
        ? *m_relationName
        : VKTEntityNameRule::ruleWithResultType(type, &projectContext).uniqueNameWithBaseName({});
    const QDateTime date = QDateTime::currentDateTimeUtc();

    auto *relation = VKTRelation::insertInManagedObjectContext(&projectContext);
    relation->setName(name);
    relation->setRelationTypeValue(m_relationType);
    relation->setColor(VKTColor::colorForPreset(0, &projectContext));
    Support::stampCreated(*relation, date, acting.user);
    // Name, type and project are all set before the name is noted, since that call receives
    // nothing but the relation.
    relation->setProject(project);
    // The rest of the run sees the name as taken.
    Support::noteName(*relation);
    // Held weakly: the action does not keep the relation alive, so relation() and the metric must
    // cope with null.
    m_relation = relation;
    context.setUndoActionName(Support::localized("Create Relation"));
    return VKTActionResult::success();
}

VKTActionResultPtr VKTCreateRelationAction::finishSuccessfully(bool successfully,
                                                               VKTActionContext &context)
{
    return Support::finishOutput(m_relation, successfully, *context.projectContext());
}
