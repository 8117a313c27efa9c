#include "EditingActions/VKTCreateNetworkAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "EditingActions/VKTCreateNetworkNodesAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Validation/VKTEntityNameMap.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Query/VKTDocument+VKTQueries.h"
#include "Query/VKTEntityGroup+VKTQueries.h"
#include "Query/VKTMemo+VKTQueries.h"
#include "Query/VKTQuotation+VKTQueries.h"
#include "Query/VKTTag+VKTQueries.h"
#include "Shell/VKTMetricsEvent.h"

#include <QDateTime>
#include <QPointF>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

VKTEntityNameRule networkNameRule(VKTActionContext &context)
{
    return VKTEntityNameRule::ruleWithResultType(VKTResultTypeWithEntityType(VKTEntityTypeNetwork),
                                                 context.projectContext().get(),
                                                 context.libraryContext().get());
}

// The derived sets are unordered: entities sorted by type, name and object ID, so the nodes of
// one request are placed the same way every time.
QList<VKTEntity *> sorted(const QSet<VKTEntity *> &set)
{
    QList<VKTEntity *> list(set.begin(), set.end());
    std::sort(list.begin(), list.end(), [](const VKTEntity *a, const VKTEntity *b) {
        if (a->entityType() != b->entityType())
            return a->entityType() < b->entityType();
        if (const int byName = a->name().compare(b->name()))
            return byName < 0;
        return a->objectID() < b->objectID();
    });
    return list;
}

// A list of entities, each once, in the order they were first added.
struct EntityUnion
{
    QList<VKTEntity *> list;
    QSet<VKTEntity *> seen;

    void append(const QList<VKTEntity *> &more)
    {
        for (VKTEntity *entity : more) {
            if (entity && !seen.contains(entity)) {
                seen.insert(entity);
                list.append(entity);
            }
        }
    }
};

} // namespace

VKTCreateNetworkAction::VKTCreateNetworkAction(VKTProject *project,
                                               const std::optional<QString> &networkName,
                                               bool adHoc,
                                               const std::optional<QList<VKTEntity *>> &entities,
                                               bool addNeighbors)
    : m_networkName(networkName)
    , m_adHoc(adHoc)
    , m_addNeighbors(addNeighbors)
{
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
    m_project = project->objectID();
    if (entities)
        m_entities = Support::objectIDs(*entities);
}

VKTCreateNetworkAction::VKTCreateNetworkAction(VKTProject *project,
                                               const std::optional<QString> &networkName,
                                               bool adHoc)
    : VKTCreateNetworkAction(project, networkName, adHoc, std::nullopt, false)
{ }

VKTCreateNetworkAction::~VKTCreateNetworkAction() = default;

QString VKTCreateNetworkAction::className() const
{
    return u"VKTCreateNetworkAction"_s;
}

QString VKTCreateNetworkAction::metricEventName() const
{
    return m_adHoc ? u"VKTCreateAdHocNetworkAction"_s : className();
}

QVariantMap VKTCreateNetworkAction::metricMeasurements() const
{
    const VKTNetwork *made = m_network.get();
    return { { VKTMetricsNameLengthMeasurementsKey, qint64(made ? made->name().size() : 0) } };
}

VKTNetwork *VKTCreateNetworkAction::network() const
{
    return m_network.get();
}

VKTActionResultPtr VKTCreateNetworkAction::validateWithContext(VKTActionContext &context)
{
    return Support::validateGivenName(m_networkName, networkNameRule(context));
}

QString VKTCreateNetworkAction::networkNameInContext(VKTActionContext &context) const
{
    if (m_networkName)
        return *m_networkName;
    const VKTEntityNameRule rule = networkNameRule(context);
    if (!m_entities || m_entities->isEmpty())
        return rule.uniqueNameWithBaseName(QString());
    QStringList titles;
    for (const Platform::ObjectID &id : std::as_const(*m_entities)) {
        const auto *entity = Support::existing<VKTEntity>(id, *context.projectContext());
        const QString title = VKTEntityView::titleForEntity(entity);
        if (!title.isEmpty())
            titles.append(title);
    }
    // Titles carry what names may not (a quotation's text with its line breaks): the rule cleans
    // the joined text and cuts it to 1,000 units before a number is added.
    return rule.uniqueNameWithBaseName(titles.join(u", "_s));
}

QList<VKTEntity *> VKTCreateNetworkAction::linkedEntitiesExcludingGroupsFromEntity(
    VKTEntity *entity, bool excludeQuotations, VKTActionContext &context)
{
    auto *local = entity
        ? Support::existing<VKTEntity>(entity->objectID(), *context.projectContext())
        : nullptr;
    EntityUnion linked;
    if (auto *document = dynamic_cast<VKTDocument *>(local)) {
        linked.append(sorted(VKTDocumentQueries::validUsedTags(document)));
        if (!excludeQuotations)
            linked.append(sorted(VKTDocumentQueries::allQuotations(document)));
    } else if (auto *quotation = dynamic_cast<VKTQuotation *>(local)) {
        linked.append(sorted(VKTQuotationQueries::validLinkedWithTags(quotation)));
        linked.append(sorted(VKTQuotationQueries::validLinkedWithMemos(quotation)));
        if (!excludeQuotations)
            linked.append(sorted(VKTQuotationQueries::validLinkedWithQuotations(quotation)));
    } else if (auto *memo = dynamic_cast<VKTMemo *>(local)) {
        linked.append(sorted(VKTMemoQueries::validLinkedWithTags(memo)));
        linked.append(sorted(VKTMemoQueries::validLinkedWithMemos(memo)));
        if (!excludeQuotations)
            linked.append(sorted(VKTMemoQueries::validLinkedWithQuotations(memo)));
    } else if (auto *code = dynamic_cast<VKTTag *>(local)) {
        linked.append(sorted(VKTTagQueries::validLinkedWithTags(code)));
        linked.append(sorted(VKTTagQueries::validLinkedWithMemos(code)));
        if (!excludeQuotations)
            linked.append(sorted(VKTTagQueries::validLinkedWithQuotations(code)));
    }
    return linked.list;
}

QList<VKTEntity *> VKTCreateNetworkAction::neighborhoodForEntity(VKTEntity *entity,
                                                                 VKTActionContext &context)
{
    auto *local = entity
        ? Support::existing<VKTEntity>(entity->objectID(), *context.projectContext())
        : nullptr;
    if (!local)
        return {};
    switch (local->entityType()) {
    case VKTEntityTypeDocument:
    case VKTEntityTypeTag:
        return linkedEntitiesExcludingGroupsFromEntity(local, true, context);
    case VKTEntityTypeQuotation:
    case VKTEntityTypeMemo:
        return linkedEntitiesExcludingGroupsFromEntity(local, false, context);
    case VKTEntityTypeGroup:
        if (auto *group = dynamic_cast<VKTEntityGroup *>(local))
            return sorted(VKTEntityGroupQueries::validAllEntities(group));
        return {};
    default:
        return {};
    }
}

VKTActionResultPtr VKTCreateNetworkAction::performWithContext(VKTActionContext &context)
{
    quint64 units = 3;
    if (m_addNeighbors)
        ++units;
    if (!m_entities)
        --units;
    VKTActionProgressTask task(Support::currentMonitor(), units,
                               Support::localized("Creating network…"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    m_network = nullptr;
    const QString name = networkNameInContext(context);
    Platform::Error error;
    auto *project = Support::existing<VKTProject>(m_project, projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    const Support::ActingUser acting = Support::actingUser(context, project);
    if (acting.result->hasNotCompleted())
        return acting.result;
    VKTActionResultPtr result = acting.result;
    const QDateTime date = QDateTime::currentDateTimeUtc();

    auto *network = VKTNetwork::insertInManagedObjectContext(&projectContext);
    network->setName(name);
    Support::stampCreated(*network, date, acting.user);
    network->setProject(project);
    network->setAdHocValue(m_adHoc);
    network->setDirtyValue(false);
    // Seen by the rest of the run, as every new name is.
    if (const auto map = VKTEntityNameMap::entitiyNameMapWithType(
            VKTResultTypeWithEntityType(VKTEntityTypeNetwork), &projectContext))
        map->noteEntityName(name, network->objectID());
    task.advance();

    // Every entity asked for must still be there: a network that silently leaves one out would
    // show less than the user chose.
    QList<VKTEntity *> entities;
    for (const Platform::ObjectID &id : m_entities.value_or(QList<Platform::ObjectID>())) {
        auto *entity = Support::existing<VKTEntity>(id, projectContext, &error);
        if (!entity)
            return VKTActionResult::failureWithError(error);
        entities.append(entity);
    }

    const auto showNodes = [&](const QList<VKTEntity *> &shown, const QPointF &point) {
        const auto nodes = std::make_shared<VKTCreateNetworkNodesAction>(network, shown, point);
        const VKTActionResultPtr made = context.performAction(nodes);
        result = result->resultByCombiningWithResult(*made);
        return result->hasCompleted();
    };
    if (!entities.isEmpty()) {
        if (!showNodes(entities, QPointF(0, 0)))
            return result;
    }
    // The entities' unit is counted only when entities were given.
    if (m_entities)
        task.advance();
    if (m_addNeighbors) {
        EntityUnion neighbours;
        for (VKTEntity *entity : std::as_const(entities))
            neighbours.append(neighborhoodForEntity(entity, context));
        if (!neighbours.list.isEmpty()) {
            const QPointF point = neighbours.list.size() == 1 ? QPointF(0, 100) : QPointF(0, 0);
            if (!showNodes(neighbours.list, point))
                return result;
        }
        task.advance();
    }
    // The node actions mark an ad hoc network dirty; a new one starts clean.
    network->setDirtyValue(false);
    m_network = network;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(m_adHoc ? Support::localized("Show in Network")
                                      : Support::localized("Create Network"));
    return VKTActionResult::success();
}

VKTActionResultPtr VKTCreateNetworkAction::finishSuccessfully(bool successfully,
                                                              VKTActionContext &context)
{
    return Support::finishOutput(m_network, successfully, *context.projectContext());
}
