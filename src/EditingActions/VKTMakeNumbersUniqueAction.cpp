#include "EditingActions/VKTMakeNumbersUniqueAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/VKTProgressMonitor.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

// One numbered entity with what orders it, read once before sorting.
template<class T> struct NumberedEntity
{
    T *entity;
    quint64 number;
    QDateTime creationDate;
    QString uuidText;
};

template<class T> NumberedEntity<T> numberedEntity(T *entity)
{
    return { entity, entity->numberValue(), entity->creationDate(),
             entity->UUID().toString(QUuid::WithoutBraces).toUpper() };
}

template<class T> void sortByStoredOrder(QList<NumberedEntity<T>> &list)
{
    std::sort(list.begin(), list.end(), [](const NumberedEntity<T> &a, const NumberedEntity<T> &b) {
        if (a.number != b.number)
            return a.number < b.number;
        if (a.creationDate != b.creationDate)
            return a.creationDate < b.creationDate;
        return a.uuidText < b.uuidText;
    });
}

// Gives the sorted entities 1, 2, 3 …; stamps only those whose number changes. Whether any did.
template<class T>
bool giveConsecutiveNumbers(const QList<NumberedEntity<T>> &sorted, const QDateTime &date,
                            VKTUser *user)
{
    bool changed = false;
    quint64 counter = 0;
    for (const NumberedEntity<T> &item : sorted) {
        ++counter;
        if (item.number == counter)
            continue;
        item.entity->setNumberValue(counter);
        Support::stampChanged(*item.entity, date, user);
        changed = true;
    }
    return changed;
}

template<class T>
QList<NumberedEntity<T>> fetchNumberedEntities(Platform::ManagedObjectContext &context,
                                               const QString &entity)
{
    QList<NumberedEntity<T>> list;
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(context, entity))
        if (auto *typed = dynamic_cast<T *>(object))
            list.append(numberedEntity(typed));
    return list;
}

} // namespace

VKTMakeNumbersUniqueAction::VKTMakeNumbersUniqueAction(
    VKTProject *project, std::optional<QSet<VKTEntityType>> entityTypes)
{
    TAVREL_PARAMETER_ASSERT(project != nullptr);
    m_project = project->objectID();
    m_entityTypes = entityTypes.value_or(
        QSet<VKTEntityType> { VKTEntityTypeDocument, VKTEntityTypeQuotation, VKTEntityTypeMemo,
                              VKTEntityTypeTag, VKTEntityTypeNetwork });
}

VKTMakeNumbersUniqueAction::~VKTMakeNumbersUniqueAction() = default;

QString VKTMakeNumbersUniqueAction::className() const
{
    return u"VKTMakeNumbersUniqueAction"_s;
}

VKTActionResultPtr VKTMakeNumbersUniqueAction::performWithContext(VKTActionContext &context)
{
    TAVREL_ASSERT(!Platform::isMainThread(), u"Method should be called on a background thread"_s);
    VKTProgressMonitor *monitor = Support::currentMonitor();
    if (monitor)
        monitor->setTaskName(Support::localized("Re-numbering Entities…"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    auto *project = Support::existing<VKTProject>(m_project, projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
    const QDateTime date = QDateTime::currentDateTimeUtc();
    VKTUser *user = project->currentUser();

    QList<NumberedEntity<VKTDocument>> documents;
    if (m_entityTypes.contains(VKTEntityTypeDocument))
        documents = fetchNumberedEntities<VKTDocument>(projectContext, VKTDocument::entityName());
    // Grouped by layer in the order the layers are first met, so a run is the same every time
    // for the same fetch; a quotation without a layer is left as it is.
    QHash<VKTLayer *, qsizetype> layerIndex;
    QList<QList<NumberedEntity<VKTQuotation>>> layers;
    qsizetype quotationCount = 0;
    if (m_entityTypes.contains(VKTEntityTypeQuotation)) {
        for (const NumberedEntity<VKTQuotation> &quotation :
             fetchNumberedEntities<VKTQuotation>(projectContext, VKTQuotation::entityName())) {
            VKTLayer *layer = quotation.entity->layer();
            if (!layer)
                continue;
            auto found = layerIndex.constFind(layer);
            if (found == layerIndex.cend()) {
                found = layerIndex.insert(layer, layers.size());
                layers.append(QList<NumberedEntity<VKTQuotation>>());
            }
            layers[*found].append(quotation);
            ++quotationCount;
        }
    }

    VKTActionProgressTask task(monitor, 2 * quint64(documents.size() + quotationCount));
    bool changed = false;
    sortByStoredOrder(documents);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance(documents.size());
    changed |= giveConsecutiveNumbers(documents, date, user);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance(documents.size());

    for (QList<NumberedEntity<VKTQuotation>> &layer : layers)
        sortByStoredOrder(layer);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance(quotationCount);
    for (const QList<NumberedEntity<VKTQuotation>> &layer : std::as_const(layers))
        changed |= giveConsecutiveNumbers(layer, date, user);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance(quotationCount);

    if (!changed)
        return VKTActionResult::unchanged();
    context.setUndoActionName(Support::localized("Re-number Entities"));
    return VKTActionResult::success();
}
