/*
 * Splits a mixed selection by result type, picks a delete action for each type and hands the list
 * to VKTCompoundAction. Both public constructors check the selection, gather actions and name in a
 * Kinds value and delegate to the private constructor, because the base class needs both before a
 * constructor body can run. A type that has no delete action still gets a member in the list, one
 * that fails, so the selection is refused as a whole and not deleted in part.
 */
#include "EditingActions/VKTDeleteEntitiesAction.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "EditingActions/VKTDeleteDocumentsAction.h"
#include "EditingActions/VKTDeleteGroupsAction.h"
#include "EditingActions/VKTDeleteMemosAction.h"
#include "EditingActions/VKTDeleteNetworksAction.h"
#include "EditingActions/VKTDeleteQuotationsAction.h"
#include "EditingActions/VKTDeleteRelationsAction.h"
#include "EditingActions/VKTDeleteSynchroListEntriesAction.h"
#include "EditingActions/VKTDeleteSynchroListsAction.h"
#include "EditingActions/VKTDeleteTagsAction.h"
#include "EditingActions/VKTDeleteUsersAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EditingActions/VKTUnlinkEntitiesAction.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Shell/VKTMetricsEvent.h"

#include <algorithm>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

constexpr qint64 noDeleteActionCode = 269;

// The member for a kind nothing here deletes: it refuses the whole run before anything goes,
// where stopping the program would lose the user's work.
class VKTUnsupportedDeleteAction : public VKTProjectAction
{
public:
    explicit VKTUnsupportedDeleteAction(const VKTResultType &resultType)
        : m_resultType(resultType)
    { }
    // Validation is where the run normally stops; perform gives the same failure, so this member
    // reports no success even when it is performed directly.
    VKTActionResultPtr validateWithContext(VKTActionContext &) override { return refusal(); }
    VKTActionResultPtr performWithContext(VKTActionContext &) override { return refusal(); }
    // Gives the compound's class name, so the helper class does not show up under a name of its
    // own.
    QString className() const override { return u"VKTDeleteEntitiesAction"_s; }

private:
    VKTActionResultPtr refusal() const
    {
        return VKTActionResult::failureWithError(
            Platform::Error::make(VKTErrorDomain, noDeleteActionCode,
                                  Support::localized("No action for result type %@")
                                      .replace(u"%@"_s, NSStringFromVKTResultType(m_resultType))));
    }

    // Held by value, because the error text is put together only when the action is validated or
    // performed.
    VKTResultType m_resultType;
};

// Returns its argument so that the check can stand inside a constructor's initializer list, where
// it runs before any entity is grouped or any action is built.
const QList<VKTEntity *> &required(const QList<VKTEntity *> &entities)
{
    TAVREL_ASSERT(!entities.isEmpty(), Platform::invalidParameterMessage("entities.count > 0"));
    return entities;
}

} // namespace

// Actions and name as one value, so that a delegating constructor gets both from a single
// expression. An empty name means that the compound adds none of its own.
struct VKTDeleteEntitiesAction::Kinds
{
    QList<VKTActionPtr> actions;
    QString name;
};

// Looks at the entity type alone. Two result types that differ in another part, such as two kinds
// of groups, get the same class of action but, coming from innerActions, one instance each. The
// result is never null.
VKTActionPtr VKTDeleteEntitiesAction::deleteActionForResultType(const VKTResultType &resultType,
                                                                const QList<VKTEntity *> &entities)
{
    switch (resultType.entityType) {
    case VKTEntityTypeDocument:
        return std::make_shared<VKTDeleteDocumentsAction>(
            VKTProjectActionSupport::entitiesOfKind<VKTDocument>(entities));
    case VKTEntityTypeQuotation:
        return std::make_shared<VKTDeleteQuotationsAction>(
            VKTProjectActionSupport::entitiesOfKind<VKTQuotation>(entities));
    case VKTEntityTypeMemo:
        return std::make_shared<VKTDeleteMemosAction>(
            VKTProjectActionSupport::entitiesOfKind<VKTMemo>(entities));
    case VKTEntityTypeTag:
        return std::make_shared<VKTDeleteTagsAction>(
            VKTProjectActionSupport::entitiesOfKind<VKTTag>(entities));
    case VKTEntityTypeRelation:
        return std::make_shared<VKTDeleteRelationsAction>(
            VKTProjectActionSupport::entitiesOfKind<VKTRelation>(entities));
    case VKTEntityTypeGroup:
        return VKTDeleteGroupsAction::actionForEntities(entities);
    case VKTEntityTypeNetwork:
        return std::make_shared<VKTDeleteNetworksAction>(
            VKTProjectActionSupport::entitiesOfKind<VKTNetwork>(entities));
    case VKTEntityTypeSynchroList:
        return std::make_shared<VKTDeleteSynchroListsAction>(
            VKTProjectActionSupport::entitiesOfKind<VKTSynchroList>(entities));
    case VKTEntityTypeSynchroEntry:
        return std::make_shared<VKTDeleteSynchroListEntriesAction>(
            VKTProjectActionSupport::entitiesOfKind<VKTSynchroListEntry>(entities));
    case VKTEntityTypeUser:
        return std::make_shared<VKTDeleteUsersAction>(
            VKTProjectActionSupport::entitiesOfKind<VKTUser>(entities));
    case VKTEntityTypeLink:
        return std::make_shared<VKTUnlinkEntitiesAction>(
            VKTProjectActionSupport::entitiesOfKind<VKTLink>(entities));
    // Leaving the kind out would let the other kinds be deleted without a word about this one, so
    // it gets a member that refuses.
    default:
        return std::make_shared<VKTUnsupportedDeleteAction>(resultType);
    }
}

namespace {

// A template because Kinds is a private struct that a free function cannot name; the constructor,
// which has access, passes it in. Three documents and two memos give two actions and the name
// "Delete Entities"; three documents alone give one action and no name.
template<class Kinds> Kinds innerActions(const QList<VKTEntity *> &entities)
{
    // By entity type number: quotations before codes, links before relations.
    const auto byType = VKTProjectActionSupport::entitiesByResultType(entities);
    Kinds kinds;
    for (const auto &[type, members] : byType)
        kinds.actions.append(VKTDeleteEntitiesAction::deleteActionForResultType(type, members));
    if (byType.size() > 1)
        kinds.name = Support::localized("Delete Entities");
    return kinds;
}

} // namespace

VKTDeleteEntitiesAction::VKTDeleteEntitiesAction(const QList<VKTEntity *> &entities)
    : VKTDeleteEntitiesAction(entities, innerActions<Kinds>(required(entities)))
{ }

// No grouping here: resultType alone picks the single action, while the item count still comes
// from the whole list.
VKTDeleteEntitiesAction::VKTDeleteEntitiesAction(const QList<VKTEntity *> &entities,
                                                 const VKTResultType &resultType)
    : VKTDeleteEntitiesAction(
        entities, Kinds { { deleteActionForResultType(resultType, required(entities)) }, {} })
{ }

// Both public constructors end here. The false asks the compound for a run without mixed results.
VKTDeleteEntitiesAction::VKTDeleteEntitiesAction(const QList<VKTEntity *> &entities,
                                                 const Kinds &kinds)
    : VKTCompoundAction(kinds.actions, false, kinds.name)
    , m_entityCount(entities.size())
{ }

VKTDeleteEntitiesAction::~VKTDeleteEntitiesAction() = default;

QString VKTDeleteEntitiesAction::className() const
{
    return u"VKTDeleteEntitiesAction"_s;
}

// Counts the entities as selected, not the inner actions: three documents and two memos report 5,
// not 2.
QVariantMap VKTDeleteEntitiesAction::metricMeasurements() const
{
    return { { VKTMetricsItemCountMeasurementsKey, qint64(m_entityCount) } };
}
