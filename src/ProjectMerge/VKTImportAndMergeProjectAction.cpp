#include "ProjectMerge/VKTImportAndMergeProjectAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/VKTDeleteProjectsAction.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "ProjectImport/VKTImportProjectFromFileAction.h"
#include "ProjectMerge/ProjectMergeLogging.h"
#include "ProjectMerge/VKTMergeProjectAction.h"
#include "ProjectMerge/VKTMergeProjectAction_p.h"
#include "ProjectMerge/VKTObjectChangeNode.h"

using namespace Qt::StringLiterals;
using VKTMergeProjectDetail::localized;

VKTImportAndMergeProjectAction::VKTImportAndMergeProjectAction(const QUrl &URL)
    : m_URL(URL)
{
    TAVREL_ASSERT(!URL.isEmpty(), Platform::invalidParameterMessage("URL"));
}

VKTImportAndMergeProjectAction::~VKTImportAndMergeProjectAction() = default;

QString VKTImportAndMergeProjectAction::className() const
{
    return u"VKTImportAndMergeProjectAction"_s;
}

VKTActionResultPtr VKTImportAndMergeProjectAction::performWithContext(VKTActionContext &context)
{
    VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    struct Task
    {
        VKTProgressMonitor *monitor;
        ~Task()
        {
            if (monitor)
                monitor->endTask();
        }
        bool isCancelled() const { return monitor && monitor->isCancelled(); }
        void advance() const
        {
            if (monitor)
                monitor->updateTask(1);
        }
    } task { monitor };
    if (monitor) {
        monitor->beginTask(3);
        monitor->setTaskName(localized("Merge project…"));
    }

    const auto import = std::make_shared<VKTImportProjectFromFileAction>(m_URL, true);
    const VKTActionResultPtr imported = context.performAction(import);
    if (imported->hasNotCompleted())
        return imported;
    VKTProjectProxy *proxy = import->projectProxy();
    if (!proxy)
        return VKTActionResult::failureWithError(Platform::Error(VKTErrorDomain, 182));
    // From here on a run that does not complete leaves the transient project to the import's
    // unsuccessful finish, which removes it.
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();

    m_mergeAction = std::make_shared<VKTMergeProjectAction>(proxy);
    const VKTActionResultPtr merged = context.performAction(m_mergeAction);
    if (merged->hasNotCompleted())
        return merged;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();

    const VKTActionResultPtr deleted
        = context.performAction(std::make_shared<VKTDeleteProjectsAction>(QList { proxy }));
    if (deleted->hasNotCompleted())
        TAVREL_LOG(lcProjectMerge, Warning).noquote()
            << u"Could not delete the merged project: %1"_s.arg(
                   deleted->error().localizedDescription());
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(localized("Merge Project"));
    return merged;
}

VKTActionResultPtr VKTImportAndMergeProjectAction::finishSuccessfully(bool successfully,
                                                                      VKTActionContext &)
{
    m_performedChangeNodes.clear();
    if (successfully && m_mergeAction)
        m_performedChangeNodes = m_mergeAction->performedChangeNodes();
    return VKTActionResult::unchanged();
}

QString VKTImportAndMergeProjectAction::changeReportHTML() const
{
    return VKTObjectChangeNode::generateReportForNodes(m_performedChangeNodes);
}
