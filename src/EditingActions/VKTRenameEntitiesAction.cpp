/*
 * Gives a list of entities one shared text in two passes. validateWithContext checks the text
 * against a name rule and stores the cleaned form in m_text, which performWithContext then writes,
 * so validation must run first for the cleaned form to be used. Both passes resolve the entities
 * afresh from their IDs and compare through valueOf, which a subclass can override together with
 * setValueOf to change another attribute. The weak references serve heldEntities and the metrics
 * only.
 */
#include "EditingActions/VKTRenameEntitiesAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

// Missing and empty texts are the same: no value.
bool differs(const QString &a, const QString &b)
{
    if (a.isEmpty() && b.isEmpty())
        return false;
    return a != b;
}

} // namespace

VKTRenameEntitiesAction::VKTRenameEntitiesAction(const QList<VKTEntity *> &entities,
                                                 const QString &text, Rule rule)
    : m_text(text)
    , m_rule(rule)
{
    // Nulls and repeats are dropped, and both lists are filled in step, so an index means the same
    // entity in each. The input A, null, A, B leaves A, B.
    for (VKTEntity *entity : entities) {
        if (!entity || m_ids.contains(entity->objectID()))
            continue;
        m_ids.append(entity->objectID());
        m_entities.append(entity);
    }
}

VKTRenameEntitiesAction::~VKTRenameEntitiesAction() = default;

QString VKTRenameEntitiesAction::valueOf(const VKTEntity &entity) const
{
    return entity.name();
}

void VKTRenameEntitiesAction::setValueOf(VKTEntity &entity, const QString &value)
{
    entity.setName(value);
}

void VKTRenameEntitiesAction::didChange(VKTEntity &) { }

QList<VKTEntity *> VKTRenameEntitiesAction::heldEntities() const
{
    QList<VKTEntity *> entities;
    for (const Platform::WeakRef<VKTEntity> &entity : m_entities)
        if (VKTEntity *alive = entity.get())
            entities.append(alive);
    return entities;
}

QList<VKTEntity *>
VKTRenameEntitiesAction::entitiesIn(Platform::ManagedObjectContext &context) const
{
    QList<VKTEntity *> found;
    found.reserve(m_ids.size());
    // Entities not found are skipped, so the result can be shorter than m_ids and positions may
    // not match.
    for (const Platform::ObjectID &id : m_ids)
        if (auto *entity = Support::existing<VKTEntity>(id, context))
            found.append(entity);
    return found;
}

void VKTRenameEntitiesAction::noteName(VKTEntity &entity)
{
    Support::noteName(entity);
}

VKTActionResultPtr VKTRenameEntitiesAction::validateWithContext(VKTActionContext &context)
{
    if (m_ids.isEmpty())
        return VKTActionResult::unchanged();
    // Counted after repeats were dropped: the same entity given twice still passes as one.
    if (m_rule == Rule::SingleEntity && m_ids.size() > 1)
        return VKTActionResult::unchanged();
    Platform::ManagedObjectContext &projectContext = *context.projectContext();

    QList<VKTEntity *> entities;
    std::optional<VKTEntityNameRule> rule;
    // This rule needs no entity, so a refused text fails even if all the documents are gone. The
    // other rules are built from the first entity found, and return Unchanged before the text is
    // checked when there is none.
    if (m_rule == Rule::Documents) {
        rule = VKTEntityNameRule::ruleWithResultType(
            VKTResultTypeWithEntityType(VKTEntityTypeDocument), &projectContext);
    } else {
        entities = entitiesIn(projectContext);
        if (entities.isEmpty())
            return VKTActionResult::unchanged();
        if (m_rule == Rule::RelationText) {
            rule.emplace(VKTResultTypeFromEntity(entities.first()), false, true, &projectContext,
                         nullptr);
        } else {
            rule.emplace(entities.first());
        }
    }

    QString text = m_text;
    Platform::Error error;
    const bool valid = rule->validateName(text, false, &error);
    // The cleaned form replaces the caller's text, also when it is refused.
    m_text = text;
    if (!valid)
        return VKTActionResult::failureWithError(error);

    if (m_rule == Rule::Documents) {
        entities = entitiesIn(projectContext);
        if (entities.isEmpty())
            return VKTActionResult::unchanged();
    }
    // One difference is enough. With entities named A and B and the text A, B decides for Success,
    // and performing then changes B alone.
    for (VKTEntity *entity : entities)
        if (differs(valueOf(*entity), m_text))
            return VKTActionResult::success();
    return VKTActionResult::unchanged();
}

VKTActionResultPtr VKTRenameEntitiesAction::performWithContext(VKTActionContext &context)
{
    if (m_ids.isEmpty())
        return VKTActionResult::unchanged();
    VKTActionProgressTask task(Support::currentMonitor(), quint64(m_ids.size()) + 1,
                               Support::localized(progressText()));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();

    VKTUser *user = nullptr;
    // Project and user are settled before the first change, so a failure here leaves the entities
    // as they were.
    if (stampsChanges()) {
        Platform::Error error;
        VKTProject *project = Support::projectInContext(projectContext, &error);
        if (!project)
            return VKTActionResult::failureWithError(error);
        const Support::ActingUser acting = Support::actingUser(context, project);
        if (acting.result->hasNotCompleted())
            return acting.result;
        user = acting.user;
    }
    const QDateTime date = QDateTime::currentDateTimeUtc();

    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (const Platform::ObjectID &id : m_ids) {
        auto *entity = Support::existing<VKTEntity>(id, projectContext);
        if (!entity)
            continue;
        if (differs(valueOf(*entity), m_text)) {
            // The value must be set before noteName, which records the name the entity bears at
            // that moment.
            setValueOf(*entity, m_text);
            didChange(*entity);
            noteName(*entity);
            if (stampsChanges())
                Support::stampChanged(*entity, date, user);
            result = VKTActionResult::success();
        }
        // Asked after the entity was handled, so cancelling during the last one still gives
        // Cancelled, with the changes already made in the context and no undo name set.
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    context.setUndoActionName(Support::localized(undoName()));
    return result;
}

QVariantMap VKTRenameEntitiesAction::metricMeasurements() const
{
    qint64 nameLength = 0;
    // One ID means one weak reference, so first() is valid. The length is that of the name, even
    // where valueOf reads another attribute, and stays 0 if the object is gone.
    if (m_ids.size() == 1) {
        if (VKTEntity *entity = m_entities.first().get())
            nameLength = entity->name().size();
    }
    return { { VKTMetricsItemCountMeasurementsKey, qint64(m_ids.size()) },
             { VKTMetricsNameLengthMeasurementsKey, nameLength } };
}
