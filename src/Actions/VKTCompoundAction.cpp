/*
 * Runs several actions as one: each member goes through the context, and its result is folded into
 * a running one that starts as Unchanged. Performing and validating share this fold but stop by
 * different rules. A project or library is required as soon as one member requires it.
 */
#include "Actions/VKTCompoundAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/VKTProgressMonitor.h"
#include "Platform/Foundation/Assertions.h"

#include <QStringList>

VKTCompoundAction::VKTCompoundAction(const QList<VKTActionPtr> &actions, bool allowsMixedResult,
                                     const QString &actionName)
    : m_actions(actions)
    , m_allowsMixedResult(allowsMixedResult)
    , m_actionName(actionName)
{
    TAVREL_ASSERT(actions.size() >= 1,
                  QStringLiteral("Invalid parameter not satisfying: actions.count >= 1"));
}

bool VKTCompoundAction::requiresProject() const
{
    for (const VKTActionPtr &action : m_actions)
        if (action->requiresProject())
            return true;
    return false;
}

bool VKTCompoundAction::requiresLibrary() const
{
    for (const VKTActionPtr &action : m_actions)
        if (action->requiresLibrary())
            return true;
    return false;
}

VKTActionResultPtr VKTCompoundAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(VKTProgressMonitor::currentProgressMonitor(),
                               quint64(m_actions.size()), m_actionName);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    VKTActionResultPtr running = VKTActionResult::unchanged();
    for (const VKTActionPtr &action : m_actions) {
        running = running->resultByCombiningWithResult(*context.performAction(action),
                                                       m_allowsMixedResult);
        // With mixed results allowed a failure does not end the run, and a later Success turns the
        // running Failure into Mixed.
        if (!m_allowsMixedResult && running->hasNotCompleted())
            return running;
        // Asked after the member has run, so a cancel during the last member still gives
        // Cancelled, whatever the results so far.
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    // Reached only when the loop ran to its end; the early returns set no name. An empty name that
    // is not null is still set.
    if (!m_actionName.isNull())
        context.setUndoActionName(m_actionName);
    return running;
}

VKTActionResultPtr VKTCompoundAction::validateWithContext(VKTActionContext &context)
{
    VKTActionResultPtr running = VKTActionResult::unchanged();
    for (const VKTActionPtr &action : m_actions) {
        running = running->resultByCombiningWithResult(*context.validateAction(action),
                                                       m_allowsMixedResult);
        // Stops here even when mixed results are allowed: a failure after Unchanged ends the
        // validation, while one after Success gives Mixed and the loop goes on.
        if (running->hasNotCompleted())
            return running;
    }
    return running;
}

QVariantMap VKTCompoundAction::metricProperties() const
{
    QStringList runs;
    QString current;
    qint64 repeats = 0;
    const auto closeRun = [&] {
        runs.append(repeats > 0 ? QStringLiteral("%1 %2x").arg(current).arg(repeats) : current);
    };
    for (qsizetype i = 0; i < m_actions.size(); ++i) {
        const QString name = m_actions.at(i)->metricEventName();
        // The index test keeps an empty first name from matching the still empty current and being
        // counted as a repeat.
        if (i > 0 && name == current) {
            ++repeats;
            continue;
        }
        if (i > 0)
            closeRun();
        current = name;
        repeats = 0;
    }
    // The loop closes a run only when the next name differs, so the last one is closed here. A, A,
    // A, B gives "A 2x, B".
    closeRun();
    return { { VKTMetricsInnerActionsPropertiesKey, runs.join(QStringLiteral(", ")) } };
}

QString VKTCompoundAction::className() const
{
    return QStringLiteral("VKTCompoundAction");
}
