/*
 * Runs the deletion shared by the actions for one kind of entity: look up each input, delete it,
 * finish, set the undo name. Subclasses change single steps through deleteInput, finishDeleting
 * and extraUnits, while the order, the cancellation checks and the result stay here. Inputs are
 * kept as object IDs and looked up again in the run's context, so no entity pointer is held
 * between building and performing.
 */
#include "EditingActions/VKTDeleteEntitiesOfKindAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

namespace Support = VKTProjectActionSupport;

// The two texts are stored as bare pointers and read during the run, so they must outlive the
// action, as string literals do.
VKTDeleteEntitiesOfKindAction::VKTDeleteEntitiesOfKindAction(
    const QList<Platform::ManagedObject *> &inputs, const char *progressText, const char *undoName)
    : m_inputIDs(Support::objectIDs(inputs))
    , m_givenCount(inputs.size())
    , m_progressText(progressText)
    , m_undoName(undoName)
{ }

VKTDeleteEntitiesOfKindAction::~VKTDeleteEntitiesOfKindAction() = default;

VKTActionResultPtr VKTDeleteEntitiesOfKindAction::validateWithContext(VKTActionContext &)
{
    return m_inputIDs.isEmpty() ? VKTActionResult::unchanged() : VKTActionResult::success();
}

VKTActionResultPtr VKTDeleteEntitiesOfKindAction::performWithContext(VKTActionContext &context)
{
    if (m_inputIDs.isEmpty())
        return VKTActionResult::unchanged();
    // Three documents with one extra unit make a task of 4.
    VKTActionProgressTask task(Support::currentMonitor(), quint64(m_inputIDs.size()) + extraUnits(),
                               Support::localized(m_progressText));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    const Support::Run run = Support::beginRun(context);
    if (run.stop)
        return run.stop;
    VKTActionResultPtr result = run.userResult;
    const QDateTime &date = run.date;

    for (const Platform::ObjectID &id : std::as_const(m_inputIDs)) {
        auto *entity = Support::existing<VKTEntity>(id, projectContext);
        // A skipped input neither advances the task nor changes the result.
        if (!entity || entity->isDeleted())
            continue;
        deleteInput(*entity, date, run.user);
        result = VKTActionResult::success();
        // Checked after the deletion, so a cancelled run may already have deleted inputs in the
        // context, and finishDeleting is not reached.
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    // Called even when every input was skipped, so an override must cope with having collected
    // nothing.
    finishDeleting(date, run.user);
    if (extraUnits() > 0) {
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance(extraUnits());
    }
    context.setUndoActionName(Support::localized(m_undoName));
    return result;
}

QVariantMap VKTDeleteEntitiesOfKindAction::metricMeasurements() const
{
    return { { VKTMetricsItemCountMeasurementsKey, qint64(m_givenCount) } };
}

void VKTDeleteEntitiesOfKindAction::deleteInput(VKTEntity &entity, const QDateTime &date,
                                                VKTUser *user)
{
    Support::deleteWithTombstone(entity, date, user);
}

void VKTDeleteEntitiesOfKindAction::finishDeleting(const QDateTime &, VKTUser *) { }

quint64 VKTDeleteEntitiesOfKindAction::extraUnits() const
{
    return 0;
}
