#include "ProjectMerge/VKTMergeProjectAction.h"

#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "ProjectMerge/VKTMergeProjectAction_p.h"

#include <QCoreApplication>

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
}

VKTMergeProjectAction::~VKTMergeProjectAction() = default;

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

    m_objectMapping.clear();
    m_reversedSourceSynchroLists.clear();
    m_changes.clear();
    m_projectKey.reset();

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
