#include "EditingActions/VKTMakeNumbersUniqueAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/VKTProgressMonitor.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/StoreChangeSet.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

// One numbered entity with what orders it, read from its row before sorting. Its object is
// looked up only when its number changes, so a numbered project loads no object.
struct NumberedEntity
{
    Platform::ObjectID objectID;
    quint64 number;
    QDateTime creationDate;
    // The 16 bytes of the UUID: their order is that of the upper-case hyphenated text.
    QByteArray uuidData;
};

// Documents and quotations both store it under this key.
const QString numberKey = u"number"_s;

// The stored number as the entities' accessor reads it.
quint64 numberOf(const QVariant &value)
{
    return quint64(quint32(value.toLongLong()));
}

void sortByStoredOrder(QList<NumberedEntity> &list)
{
    std::sort(list.begin(), list.end(), [](const NumberedEntity &a, const NumberedEntity &b) {
        if (a.number != b.number)
            return a.number < b.number;
        if (a.creationDate != b.creationDate)
            return a.creationDate < b.creationDate;
        return a.uuidData < b.uuidData;
    });
}

// The new number of an entity whose number changes.
struct Renumbering
{
    Platform::ObjectID objectID;
    quint64 number;
};

// Counts the sorted entities 1, 2, 3 … and appends those whose number changes to \a changes.
void collectRenumberings(const QList<NumberedEntity> &sorted, QList<Renumbering> &changes)
{
    quint64 counter = 0;
    for (const NumberedEntity &item : sorted) {
        ++counter;
        if (item.number != counter)
            changes.append({ item.objectID, counter });
    }
}

// Gives each entity of \a changes its new number and stamps it. Every object is registered
// before the first is changed, so their values come from the parent in batches rather than
// one visit each. Whether any changed.
template<class T>
bool applyRenumberings(const QList<Renumbering> &changes, Platform::ManagedObjectContext &context,
                       const QDateTime &date, VKTUser *user)
{
    QList<Platform::ManagedObject *> objects;
    objects.reserve(changes.size());
    for (const Renumbering &change : changes)
        objects.append(context.objectWithID(change.objectID));
    bool changed = false;
    for (qsizetype i = 0; i < changes.size(); ++i) {
        auto *entity = dynamic_cast<T *>(objects.at(i));
        if (!entity)
            continue;
        entity->setNumberValue(changes.at(i).number);
        Support::stampChanged(*entity, date, user);
        changed = true;
    }
    return changed;
}

// The rows of every object of \a entity as \a context sees them (its pending changes and its
// ancestors' laid over the stored rows): number, creation date and UUID, and the keys of
// \a toOne when given.
std::optional<QList<Platform::StoreRow>> numberedRows(Platform::ManagedObjectContext &context,
                                                      const QString &entity, const QString &toOne,
                                                      Platform::Error *error)
{
    Platform::FetchRequest request(entity);
    request.propertiesToFetch
        = { numberKey, VKTEntityAttributes::creationDate(), VKTEntityAttributes::uuidData() };
    if (!toOne.isEmpty())
        request.propertiesToFetch.append(toOne);
    return context.fetchDictionariesIncludingPendingChanges(request, error);
}

NumberedEntity numberedEntity(const Platform::StoreRow &row)
{
    return { row.objectID, numberOf(row.values.value(numberKey)),
             row.values.value(VKTEntityAttributes::creationDate()).toDateTime(),
             row.values.value(VKTEntityAttributes::uuidData()).toByteArray() };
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

    QList<NumberedEntity> documents;
    if (m_entityTypes.contains(VKTEntityTypeDocument)) {
        const auto rows = numberedRows(projectContext, VKTDocument::entityName(), {}, &error);
        if (!rows)
            return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
        documents.reserve(rows->size());
        for (const Platform::StoreRow &row : *rows)
            documents.append(numberedEntity(row));
    }
    // Grouped by layer in the order the layers are first met, so a run is the same every time
    // for the same rows; a quotation without a layer is left as it is.
    QHash<Platform::ObjectID, qsizetype> layerIndex;
    QList<QList<NumberedEntity>> layers;
    qsizetype quotationCount = 0;
    if (m_entityTypes.contains(VKTEntityTypeQuotation)) {
        const QString layerKey = VKTQuotationRelationships::layer();
        const auto rows
            = numberedRows(projectContext, VKTQuotation::entityName(), layerKey, &error);
        if (!rows)
            return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
        for (const Platform::StoreRow &row : *rows) {
            const auto layer = row.values.value(layerKey).value<Platform::ObjectID>();
            if (layer.isNull())
                continue;
            auto found = layerIndex.constFind(layer);
            if (found == layerIndex.cend()) {
                found = layerIndex.insert(layer, layers.size());
                layers.append(QList<NumberedEntity>());
            }
            layers[*found].append(numberedEntity(row));
            ++quotationCount;
        }
    }

    VKTActionProgressTask task(monitor, 2 * quint64(documents.size() + quotationCount));
    bool changed = false;
    sortByStoredOrder(documents);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance(documents.size());
    QList<Renumbering> changes;
    collectRenumberings(documents, changes);
    changed |= applyRenumberings<VKTDocument>(changes, projectContext, date, user);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance(documents.size());

    for (QList<NumberedEntity> &layer : layers)
        sortByStoredOrder(layer);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance(quotationCount);
    changes.clear();
    for (const QList<NumberedEntity> &layer : std::as_const(layers))
        collectRenumberings(layer, changes);
    changed |= applyRenumberings<VKTQuotation>(changes, projectContext, date, user);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance(quotationCount);

    if (!changed)
        return VKTActionResult::unchanged();
    context.setUndoActionName(Support::localized("Re-number Entities"));
    return VKTActionResult::success();
}
