/*
 * Deletes a list of links one by one, leaving a tombstone for each, with its class name, progress
 * text and undo name taken from a kind given at construction. Links are kept as object IDs and
 * looked up again in the context of the run.
 */
#include "EditingActions/VKTUnlinkLinksOfTypeAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTLink.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

namespace Support = VKTProjectActionSupport;

VKTUnlinkLinksOfTypeAction::VKTUnlinkLinksOfTypeAction(const Kind &kind,
                                                       const QList<VKTLink *> &links)
    : m_kind(kind)
    , m_linkIDs(Support::objectIDs(links))
    , m_givenCount(links.size())
{ }

VKTUnlinkLinksOfTypeAction::~VKTUnlinkLinksOfTypeAction() = default;

QString VKTUnlinkLinksOfTypeAction::className() const
{
    return QString::fromLatin1(m_kind.className);
}

QVariantMap VKTUnlinkLinksOfTypeAction::metricMeasurements() const
{
    return { { VKTMetricsItemCountMeasurementsKey, qint64(m_givenCount) } };
}

VKTActionResultPtr VKTUnlinkLinksOfTypeAction::validateWithContext(VKTActionContext &)
{
    // Looks only at the list, not at the store, so links deleted since construction still validate
    // as Success.
    return m_linkIDs.isEmpty() ? VKTActionResult::unchanged() : VKTActionResult::success();
}

VKTActionResultPtr VKTUnlinkLinksOfTypeAction::performWithContext(VKTActionContext &context)
{
    if (m_linkIDs.isEmpty())
        return VKTActionResult::unchanged();
    VKTActionProgressTask task(Support::currentMonitor(), quint64(m_linkIDs.size()),
                               Support::localized(m_kind.taskName));
    // Must come before the loop, because each tombstone takes its date and user from this run. A
    // stop result ends the action before any link is touched.
    const Support::Run run = Support::beginRun(context);
    if (run.stop)
        return run.stop;
    VKTActionResultPtr result = run.userResult;
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    for (const Platform::ObjectID &id : std::as_const(m_linkIDs)) {
        VKTLink *link = Support::existing<VKTLink>(id, projectContext);
        // A link that has gone since construction is skipped. If all have gone, the result stays
        // the one from the start of the run.
        if (!link)
            continue;
        Support::deleteWithTombstone(*link, run.date, run.user);
        result = VKTActionResult::success();
        // Checked after the deletion, so a run cancelled beforehand has still deleted its first
        // existing link in this context when it returns Cancelled.
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    context.setUndoActionName(Support::localized(m_kind.undoName));
    return result;
}
