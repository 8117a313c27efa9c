/*
 * Sorts a mixed list of links by type and hands each group to the unlink action for that type. All
 * sorting happens at construction; validating and performing then walk the same list of inner
 * actions through one shared loop. The order in which the inner actions are added is therefore the
 * order in which they run.
 */
#include "EditingActions/VKTUnlinkEntitiesAction.h"

#include "Actions/VKTActionContext.h"
#include "EditingActions/EditingActionsLogging.h"
#include "EditingActions/VKTUnlinkMemosFromMemosAction.h"
#include "EditingActions/VKTUnlinkMemosFromQuotationsAction.h"
#include "EditingActions/VKTUnlinkMemosFromTagsAction.h"
#include "EditingActions/VKTUnlinkQuotationsFromQuotationsAction.h"
#include "EditingActions/VKTUnlinkTagsFromQuotationsAction.h"
#include "EditingActions/VKTUnlinkTagsFromTagsAction.h"
#include "ModelKit/Model/VKTLink.h"
#include "Platform/Foundation/Log.h"
#include "Shell/VKTMetricsEvent.h"

#include <QHash>

using namespace Qt::StringLiterals;

// The count is taken from the list as given, before any filtering: five links of which one is null
// and one unknown are reported as 5, though only three can reach an inner action.
VKTUnlinkEntitiesAction::VKTUnlinkEntitiesAction(const QList<VKTLink *> &links)
    : m_givenCount(links.size())
{
    QHash<VKTLinkType, QList<VKTLink *>> byType;
    for (VKTLink *link : links) {
        if (!link)
            continue;
        const VKTLinkType type = link->linkType();
        if (type == VKTLinkTypeUnknown) {
            TAVREL_LOG(lcEditingActions, Warning).noquote()
                << u"Tried to delete unknown link %1"_s.arg(link->description());
            continue;
        }
        byType[type].append(link);
    }
    // A type without links yields an empty list from value() and gets no inner action. The
    // explicit sequence of calls below sets the order, since a QHash has no dependable order of
    // its own. A new link type needs a call here, or its links are grouped but not deleted.
    const auto add = [&](VKTLinkType type, auto make) {
        if (const QList<VKTLink *> ofType = byType.value(type); !ofType.isEmpty())
            m_innerActions.append(make(ofType));
    };
    add(VKTLinkTypeTagTag,
        [](const auto &l) { return std::make_shared<VKTUnlinkTagsFromTagsAction>(l); });
    add(VKTLinkTypeQuotationQuotation,
        [](const auto &l) { return std::make_shared<VKTUnlinkQuotationsFromQuotationsAction>(l); });
    add(VKTLinkTypeTagQuotation,
        [](const auto &l) { return std::make_shared<VKTUnlinkTagsFromQuotationsAction>(l); });
    add(VKTLinkTypeMemoTag,
        [](const auto &l) { return std::make_shared<VKTUnlinkMemosFromTagsAction>(l); });
    add(VKTLinkTypeMemoQuotation,
        [](const auto &l) { return std::make_shared<VKTUnlinkMemosFromQuotationsAction>(l); });
    add(VKTLinkTypeMemoMemo,
        [](const auto &l) { return std::make_shared<VKTUnlinkMemosFromMemosAction>(l); });
}

VKTUnlinkEntitiesAction::~VKTUnlinkEntitiesAction() = default;

QString VKTUnlinkEntitiesAction::className() const
{
    return u"VKTUnlinkEntitiesAction"_s;
}

QVariantMap VKTUnlinkEntitiesAction::metricMeasurements() const
{
    return { { VKTMetricsItemCountMeasurementsKey, qint64(m_givenCount) } };
}

VKTActionResultPtr VKTUnlinkEntitiesAction::run(VKTActionContext &context, bool perform)
{
    // Unchanged is the starting value, and so also the result when there are no inner actions.
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (const std::shared_ptr<VKTAction> &inner : std::as_const(m_innerActions)) {
        const VKTActionResultPtr step
            = perform ? context.performAction(inner) : context.validateAction(inner);
        result = result->resultByCombiningWithResult(*step);
        // Tests the combined result, so later inner actions are not started after a failure or
        // cancellation. Nothing is undone here: deletions by earlier inner actions remain in the
        // context when this returns.
        if (result->hasNotCompleted())
            return result;
    }
    return result;
}

VKTActionResultPtr VKTUnlinkEntitiesAction::validateWithContext(VKTActionContext &context)
{
    return run(context, false);
}

VKTActionResultPtr VKTUnlinkEntitiesAction::performWithContext(VKTActionContext &context)
{
    return run(context, true);
}
