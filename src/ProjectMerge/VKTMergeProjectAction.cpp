#include "ProjectMerge/VKTMergeProjectAction.h"

#include "Actions/NSManagedObjectContext+VKTActions.h"
#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/VKTProjectLibraryController.h"
#include "Library/VKTRestorableStoreManager.h"
#include "Migration/VKTSynchroListRepairMigrationActions.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "ProjectMerge/ProjectMergeLogging.h"
#include "ProjectMerge/VKTMergeProjectAction_p.h"
#include "ProjectMerge/VKTObjectChangeNode.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace VKTMergeProjectDetail {

QString localized(const char *text)
{
    return QCoreApplication::translate("Localizable", text);
}

QString localizedInMergeTable(const char *text)
{
    return QCoreApplication::translate("VKTMergeProjectAction_", text);
}

Platform::Error mergeError(const QString &description, const QString &recoverySuggestion)
{
    QVariantMap userInfo { { Platform::LocalizedDescriptionKey, description } };
    if (!recoverySuggestion.isEmpty())
        userInfo.insert(Platform::LocalizedRecoverySuggestionErrorKey, recoverySuggestion);
    return Platform::Error(u"VKTErrorDomain"_s, VKTErrorCodeMergeRefused, userInfo);
}

} // namespace VKTMergeProjectDetail

using namespace VKTMergeProjectDetail;

VKTMergeProjectAction::VKTMergeProjectAction(VKTProjectProxy *projectProxy, quint64 strategy)
    : m_sourceProjectProxy(projectProxy)
    , m_strategy(strategy)
{
    TAVREL_PARAMETER_ASSERT(projectProxy);
    m_sourceProjectProxyID = projectProxy->objectID();
}

VKTMergeProjectAction::~VKTMergeProjectAction()
{
    Platform::Error error;
    if (!shutDownSourceStore(&error))
        TAVREL_LOG(lcProjectMerge, Warning).noquote()
            << u"Could not close the merged project's store: %1"_s.arg(
                   error.localizedDescription());
}

QString VKTMergeProjectAction::className() const
{
    return u"VKTMergeProjectAction"_s;
}

const QStringList &VKTMergeProjectAction::kindOrder()
{
    static const QStringList order {
        u"Color"_s,
        u"User"_s,
        u"Project"_s,
        u"Document"_s,
        u"Quotation"_s,
        u"Tag"_s,
        u"Memo"_s,
        u"Network"_s,
        u"SynchroList"_s,
        u"Relation"_s,
        u"DocumentNode"_s,
        u"EntityGroupNode"_s,
        u"LayerNode"_s,
        u"MemoNode"_s,
        u"NetworkNode"_s,
        u"QuotationNode"_s,
        u"TagNode"_s,
        u"EntityGroup"_s,
        u"SynchroListEntry"_s,
        u"MemoMemoLink"_s,
        u"MemoQuotationLink"_s,
        u"MemoTagLink"_s,
        u"TagQuotationLink"_s,
        u"QuotationQuotationLink"_s,
        u"TagTagLink"_s,
        u"WordList"_s,
        u"Word"_s,
    };
    return order;
}

VKTActionResultPtr VKTMergeProjectAction::compareProjects()
{
    TAVREL_ASSERT(m_sourceContext && m_targetContext, u"Missing project contexts"_s);
    namespace Store = Platform::ObjectStoreConvenience;
    m_sourceProject
        = dynamic_cast<VKTProject *>(Store::findFirst(*m_sourceContext, VKTProject::entityName()));
    m_targetProject
        = dynamic_cast<VKTProject *>(Store::findFirst(*m_targetContext, VKTProject::entityName()));
    if (!m_sourceProject || !m_targetProject)
        return VKTActionResult::failureWithError(
            mergeError(localized("Unable to map objects."), QString()));
    m_targetProjectProxy = m_targetProject->projectProxy();

    if (!m_targetProject->allowsDuplicateTagQuotationLinksValue()
        && m_sourceProject->allowsDuplicateTagQuotationLinksValue())
        return VKTActionResult::failureWithError(
            mergeError(localized("Unable to merge projects."),
                       localized("The project you are trying to merge is in Inter-Coder "
                                 "Agreement mode. Please enable ICA mode and try again.")));

    clearPairing();
    m_changes.clear();
    m_projectKey.reset();
    // The documents' main contents are read for all documents at once while nothing changes;
    // the merge asks for those of the objects it makes one by one. The copy's stay: nothing
    // writes to it, and the merge asks for its documents' again.
    m_mainContentKeys.clear();
    m_readsMainContentKeys = true;
    const auto stopReadingMainContentKeys = qScopeGuard([this] {
        m_readsMainContentKeys = false;
        for (auto keys = m_mainContentKeys.begin(); keys != m_mainContentKeys.end();)
            keys = keys.key() == m_sourceContext ? std::next(keys) : m_mainContentKeys.erase(keys);
    });

    VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    const quint64 units = 2 * quint64(kindOrder().size()) + 1;
    if (monitor) {
        monitor->beginTask(units);
        monitor->setTaskName(QCoreApplication::translate("Localizable", "Find differences…"));
    }
    const auto advance = [monitor] {
        if (monitor)
            monitor->updateTask(1);
    };
    const auto endTask = [monitor] {
        if (monitor)
            monitor->endTask();
    };
    for (const QString &entityName : kindOrder()) {
        if (!findMappingForObjectsWithEntityName(entityName)) {
            endTask();
            return VKTActionResult::failureWithError(
                mergeError(localized("Unable to map objects."), QString()));
        }
        advance();
    }
    for (const QString &entityName : kindOrder()) {
        findChangesForObjectsWithEntityName(entityName);
        advance();
    }
    calculateChangeNodes();
    advance();
    endTask();
    return VKTActionResult::success();
}

Platform::ManagedObjectContext *
VKTMergeProjectAction::contextForObject(Platform::ManagedObject *object) const
{
    return object ? object->managedObjectContext() : nullptr;
}

// --- Performing ---

namespace {

struct MergeHooks
{
    QMutex mutex;
    VKTMergeProjectAction::ReviewHook review;
    VKTMergeProjectAction::NoChangesAlertHook noChangesAlert;
};

MergeHooks &mergeHooks()
{
    static MergeHooks hooks;
    return hooks;
}

template<typename Hook> void setMergeHook(Hook MergeHooks::*member, Hook hook)
{
    QMutexLocker locker(&mergeHooks().mutex);
    mergeHooks().*member = std::move(hook);
}

template<typename Hook> Hook mergeHook(Hook MergeHooks::*member)
{
    QMutexLocker locker(&mergeHooks().mutex);
    return mergeHooks().*member;
}

} // namespace

void VKTMergeProjectAction::setReviewHook(ReviewHook hook)
{
    setMergeHook(&MergeHooks::review, std::move(hook));
}

VKTMergeProjectAction::ReviewHook VKTMergeProjectAction::reviewHook()
{
    return mergeHook(&MergeHooks::review);
}

void VKTMergeProjectAction::setNoChangesAlertHook(NoChangesAlertHook hook)
{
    setMergeHook(&MergeHooks::noChangesAlert, std::move(hook));
}

VKTMergeProjectAction::NoChangesAlertHook VKTMergeProjectAction::noChangesAlertHook()
{
    return mergeHook(&MergeHooks::noChangesAlert);
}

struct VKTMergeProjectAction::Task
{
    Task()
        : monitor(VKTProgressMonitor::hasCurrentProgressMonitor()
                      ? VKTProgressMonitor::currentProgressMonitor()
                      : nullptr)
    {
        if (monitor) {
            monitor->beginTask(3);
            monitor->setTaskName(localized("Merge project…"));
        }
    }
    ~Task()
    {
        if (monitor)
            monitor->endTask();
    }
    Task(const Task &) = delete;
    Task &operator=(const Task &) = delete;

    bool isCancelled() const { return monitor && monitor->isCancelled(); }
    void advance()
    {
        if (monitor)
            monitor->updateTask(1);
    }

    VKTProgressMonitor *monitor;
};

void VKTMergeProjectAction::performOnMainThread(VKTActionContext &context,
                                                const std::function<void()> &block)
{
    if (Platform::isMainThread())
        block();
    else
        context.performUserInteraction(block);
}

void VKTMergeProjectAction::clearPairing()
{
    m_objectMapping.clear();
    m_rowPairs.clear();
    m_rowPairIndex.clear();
    m_rowPairsIndexed = 0;
    m_reversedSourceSynchroLists.clear();
    m_pairedCopies.clear();
}

bool VKTMergeProjectAction::shutDownSourceStore(Platform::Error *error)
{
    if (!m_storeManager)
        return true;
    // The source objects go with their store: nothing may reach them afterwards.
    for (const VKTObjectChangePtr &change : std::as_const(m_changes))
        change->setSourceObject(nullptr);
    clearPairing();
    m_mainContentKeys.clear();
    m_sourceProject = nullptr;
    bool closed = true;
    if (m_storeManager->isStarted()) {
        if (const auto context = m_storeManager->managedObjectContext())
            context->performAndWait([&] { VKTModel::stopObservationsIfNecessary(context.get()); });
        closed = m_storeManager->shutdown(error);
    }
    m_storeManager.reset();
    m_sourceContext = nullptr;
    return closed;
}

VKTActionResultPtr VKTMergeProjectAction::performWithContext(VKTActionContext &context)
{
    Task task;
    const VKTActionResultPtr result = mergeWithSourceStore(context, task);
    // Every way out closes the source store; after the merge a failure to do so has ended the
    // run already, before it a failure changes nothing of the result.
    Platform::Error error;
    if (!shutDownSourceStore(&error))
        TAVREL_LOG(lcProjectMerge, Warning).noquote()
            << u"Could not close the merged project's store: %1"_s.arg(
                   error.localizedDescription());
    return result;
}

VKTActionResultPtr VKTMergeProjectAction::mergeWithSourceStore(VKTActionContext &context,
                                                               Task &task)
{
    Platform::ManagedObjectContext *library = context.libraryContext().get();
    const QUrl dataURL = VKTModel::dataURL(library);
    TAVREL_ASSERT(dataURL.isValid(), u"Missing data URL"_s);

    Platform::Error error;
    auto *proxy = dynamic_cast<VKTProjectProxy *>(
        library->existingObjectWithID(m_sourceProjectProxyID, &error));
    if (!proxy)
        return VKTActionResult::failureWithError(error);

    // A private-queue context of its own: read through its queue from this thread, so that
    // nothing of the merge waits for the main thread.
    m_storeManager = VKTRestorableStoreManager::storeManagerForProjectWithUUID(
        proxy->UUID(), dataURL, VKTRestorableStoreManagerOptionBackgroundQueue);
    if (!m_storeManager || !m_storeManager->startup(&error)) {
        m_storeManager.reset();
        return VKTActionResult::failureWithError(error);
    }
    const std::shared_ptr<VKTManagedObjectContext> source = m_storeManager->managedObjectContext();
    m_sourceContext = source.get();
    source->performAndWait([&] {
        VKTModel::setLibraryManagedObjectContext(source.get(), context.libraryContext());
        VKTModel::setDataURL(source.get(), dataURL);
    });
    m_targetContext = context.projectContext().get();

    VKTActionResultPtr compared
        = VKTActions::performActionBlockAndWait(*source, [this] { return compareProjects(); });
    if (compared->hasNotCompleted())
        return compared;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();

    if (m_changes.isEmpty()) {
        const auto libraryController
            = VKTProjectLibraryController::sharedProjectLibraryController();
        const NoChangesAlertHook alert = noChangesAlertHook();
        if (alert && !(libraryController && libraryController->isHeadless())) {
            performOnMainThread(context, [&] {
                if (!task.isCancelled())
                    alert(*this);
            });
        }
        return VKTActionResult::unchanged();
    }

    quint64 strategy = m_strategy;
    if (strategy == VKTMergeStrategyReview) {
        const ReviewHook review = reviewHook();
        if (!review) {
            TAVREL_LOG(lcProjectMerge, Info) << "No review of the merge in this build";
            return VKTActionResult::cancelled();
        }
        performOnMainThread(context, [&] {
            if (!task.isCancelled())
                strategy = review(*this);
        });
        if (strategy == VKTMergeStrategyReview)
            return VKTActionResult::cancelled();
    }

    const VKTActionResultPtr merged = VKTActions::performActionBlockAndWait(
        *source, [this, strategy] { return mergeChanges(strategy); });
    if (merged->hasNotCompleted())
        return merged;
    if (!shutDownSourceStore(&error))
        return VKTActionResult::failureWithError(error);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();

    const VKTActionResultPtr repaired
        = context.performAction(std::make_shared<VKTInvalidSynchroEntriesMigrationAction>());
    if (repaired->hasNotCompleted())
        return repaired;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(localized("Merge Project"));
    return VKTActionResult::success();
}

VKTActionResultPtr VKTMergeProjectAction::finishSuccessfully(bool successfully,
                                                             VKTActionContext &context)
{
    if (!successfully) {
        m_performedChangeNodes.clear();
        return VKTActionResult::unchanged();
    }
    Platform::ManagedObjectContext *project = context.projectContext().get();
    // Breadth first; a node whose object is gone leaves the tree with what is below it.
    const std::function<void(QList<VKTObjectChangeNodePtr> &)> bind
        = [&](QList<VKTObjectChangeNodePtr> &nodes) {
              QList<VKTObjectChangeNodePtr> kept;
              for (const VKTObjectChangeNodePtr &node : std::as_const(nodes)) {
                  const VKTObjectChangePtr &change = node->change();
                  if (change) {
                      const QString description = change->description();
                      change->setSourceObject(nullptr);
                      if (Platform::ManagedObject *target = change->targetObject()) {
                          Platform::Error error;
                          Platform::ManagedObject *found = project
                              ? project->existingObjectWithID(target->objectID(), &error)
                              : nullptr;
                          if (!found && target->entityName() != u"SynchroListEntry"_s) {
                              TAVREL_LOG(lcProjectMerge, Warning).noquote()
                                  << u"Merged object is gone: %1"_s.arg(description);
                              continue;
                          }
                          change->setTargetObject(found);
                      }
                  }
                  kept.append(node);
              }
              nodes = kept;
          };
    bind(m_performedChangeNodes);
    QList<VKTObjectChangeNodePtr> work = m_performedChangeNodes;
    for (qsizetype i = 0; i < work.size(); ++i) {
        QList<VKTObjectChangeNodePtr> children = work.at(i)->children();
        if (children.isEmpty())
            continue;
        bind(children);
        work.at(i)->setChildren(children);
        work += children;
    }
    return VKTActionResult::unchanged();
}

QString VKTMergeProjectAction::changeReportHTML() const
{
    return VKTObjectChangeNode::generateReportForNodes(m_performedChangeNodes);
}
