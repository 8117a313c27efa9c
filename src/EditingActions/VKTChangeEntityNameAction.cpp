/*
 * Renames a mixed selection by splitting it by result type, building the matching rename actions
 * and passing them to a compound action. The work happens during construction: the public
 * constructor checks the list, derives the inner actions and delegates to the private one, which
 * sets up the compound and remembers the entities weakly. Those references serve entities() and
 * the metrics, while the renaming itself goes through the inner actions.
 */
#include "EditingActions/VKTChangeEntityNameAction.h"

#include "EditingActions/VKTChangeDocumentNameAction.h"
#include "EditingActions/VKTChangeGroupNameAction.h"
#include "EditingActions/VKTChangeMemoNameAction.h"
#include "EditingActions/VKTChangeNetworkNameAction.h"
#include "EditingActions/VKTChangeQuotationNameAction.h"
#include "EditingActions/VKTChangeRelationNameAction.h"
#include "EditingActions/VKTChangeTagNameAction.h"
#include "EditingActions/VKTChangeUserNameAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EntityActions/VKTChangeProjectNameAction.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Shell/VKTMetricsEvent.h"

#include <algorithm>

using namespace Qt::StringLiterals;

// Carries the grouping from the public constructor to the private one. The count is kept apart
// from the list because the two can differ: three codes of one result type make three actions but
// one kind.
struct VKTChangeEntityNameAction::Kinds
{
    QList<VKTActionPtr> actions;
    qsizetype count = 0;
};

namespace {

VKTChangeEntityNameAction::Kinds innerActions(const QList<VKTEntity *> &entities,
                                              const QString &name)
{
    const auto byType = VKTProjectActionSupport::entitiesByResultType(entities);
    VKTChangeEntityNameAction::Kinds kinds;
    kinds.count = byType.size();
    for (const auto &[type, members] : byType) {
        // The switch looks at the entity type alone, while the grouping used the full result type.
        // Document groups and code groups therefore reach the group case in separate rounds and
        // get an action each.
        switch (type.entityType) {
        case VKTEntityTypeProject:
            // The project action takes just the name, so the members of this kind are not passed
            // on.
            kinds.actions.append(std::make_shared<VKTChangeProjectNameAction>(name));
            break;
        case VKTEntityTypeDocument:
            kinds.actions.append(std::make_shared<VKTChangeDocumentNameAction>(
                VKTProjectActionSupport::entitiesOfKind<VKTDocument>(members), name));
            break;
        case VKTEntityTypeUser:
            kinds.actions.append(std::make_shared<VKTChangeUserNameAction>(
                VKTProjectActionSupport::entitiesOfKind<VKTUser>(members), name));
            break;
        case VKTEntityTypeQuotation:
            kinds.actions.append(std::make_shared<VKTChangeQuotationNameAction>(
                VKTProjectActionSupport::entitiesOfKind<VKTQuotation>(members), name));
            break;
        case VKTEntityTypeMemo:
            kinds.actions.append(std::make_shared<VKTChangeMemoNameAction>(
                VKTProjectActionSupport::entitiesOfKind<VKTMemo>(members), name));
            break;
        case VKTEntityTypeTag:
            // The code rename action takes a single code, hence the loop instead of one action for
            // the whole list.
            for (VKTTag *code : VKTProjectActionSupport::entitiesOfKind<VKTTag>(members))
                kinds.actions.append(std::make_shared<VKTChangeTagNameAction>(code, name));
            break;
        case VKTEntityTypeRelation:
            kinds.actions.append(std::make_shared<VKTChangeRelationNameAction>(
                VKTProjectActionSupport::entitiesOfKind<VKTRelation>(members), name));
            break;
        case VKTEntityTypeGroup:
            kinds.actions.append(std::make_shared<VKTChangeGroupNameAction>(
                VKTProjectActionSupport::entitiesOfKind<VKTEntityGroup>(members), name));
            break;
        case VKTEntityTypeNetwork:
            kinds.actions.append(std::make_shared<VKTChangeNetworkNameAction>(
                VKTProjectActionSupport::entitiesOfKind<VKTNetwork>(members), name));
            break;
        default:
            // The kind was already counted above, so one document plus one unsupported entity
            // gives a count of 2 with a single action.
            TAVREL_SOFT_ASSERT_MSG(
                false, u"Unsupported entity type: %1"_s.arg(NSStringFromVKTResultType(type)), );
            break;
        }
    }
    return kinds;
}

// Checked before the compound is built from them.
const QList<VKTEntity *> &required(const QList<VKTEntity *> &entities)
{
    // Runs while the delegating constructor's arguments are evaluated. A check in a constructor
    // body would come only after the grouping and the base class construction.
    TAVREL_ASSERT(!entities.isEmpty(), Platform::invalidParameterMessage("entities.count > 0"));
    return entities;
}

} // namespace

// Delegating lets the grouping run once and be complete before the base class is constructed,
// which needs both the actions and the count.
VKTChangeEntityNameAction::VKTChangeEntityNameAction(const QList<VKTEntity *> &entities,
                                                     const QString &name)
    : VKTChangeEntityNameAction(entities, name, innerActions(required(entities), name))
{ }

// The compound's name depends on the number of kinds, not of actions: five codes of one type count
// 1 and leave it empty, a memo and a code count 2 and get the shared name.
VKTChangeEntityNameAction::VKTChangeEntityNameAction(const QList<VKTEntity *> &entities,
                                                     const QString &name, const Kinds &kinds)
    : VKTCompoundAction(kinds.actions, false,
                        kinds.count > 1 ? VKTProjectActionSupport::localized("Change Entity Names")
                                        : QString())
    , m_name(name)
{
    for (VKTEntity *entity : entities)
        m_entities.append(entity);
}

VKTChangeEntityNameAction::~VKTChangeEntityNameAction() = default;

QString VKTChangeEntityNameAction::className() const
{
    return u"VKTChangeEntityNameAction"_s;
}

QList<VKTEntity *> VKTChangeEntityNameAction::entities() const
{
    QList<VKTEntity *> list;
    // Entities gone since construction are skipped, so the list may be shorter than m_entities.
    for (const Platform::WeakRef<VKTEntity> &entity : m_entities)
        if (VKTEntity *alive = entity.get())
            list.append(alive);
    return list;
}

QVariantMap VKTChangeEntityNameAction::metricMeasurements() const
{
    // Stays 0 for several entities and for a single one that is gone. The length is that of the
    // name the entity has at the time of the call, not of the new name; the item count includes
    // entities that are gone.
    qint64 nameLength = 0;
    if (m_entities.size() == 1) {
        if (VKTEntity *entity = m_entities.first().get())
            nameLength = entity->name().size();
    }
    return { { VKTMetricsItemCountMeasurementsKey, qint64(m_entities.size()) },
             { VKTMetricsNameLengthMeasurementsKey, nameLength } };
}
