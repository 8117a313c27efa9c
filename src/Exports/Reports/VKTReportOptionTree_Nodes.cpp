#include "Exports/Reports/VKTReportOptionTree.h"

#include "Common/NSString+VKTLocalization.h"
#include "Exports/VKTWorkbookCells.h"
#include "Interface/NSArray+VKTGrouping.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTEntity.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/Text/StringFormat.h"
#include "Presentation/VKTQuotation+VKTView.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTEntity+VKTQueries.h"

#include <QHash>

#include <algorithm>
#include <deque>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

QString reportNodesLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// Makes the nodes of one run. What depends on an option alone (its expanded lists, its details)
// and a related list's titles are worked out once per option, list and count rather than once
// per node: the options do not change during a run (it reads a copy), and a report of many
// entities asks the same of each.
class NodeMaker
{
public:
    // The node of one reported or related object with \a infos and the child nodes of the
    // expanded lists of \a option.
    VKTReportNode objectNode(Platform::Object *object, quint64 infos, const VKTReportOption &option,
                             const VKTResultType &type)
    {
        VKTReportNode node;
        if (auto *entity = dynamic_cast<VKTEntity *>(object))
            node.setEntity(entity);
        node.setInfos(infos);
        // A copy (shared, not copied): the lists below may add options to the cache.
        const QList<const VKTEntityReportOption *> expanded = expandedOptions(option);
        QList<VKTReportNode> children;
        children.reserve(expanded.size());
        for (const VKTEntityReportOption *related : expanded)
            children.append(childNode(*related, object, type));
        node.setChildNodes(children);
        return node;
    }

    VKTReportNode childNode(const VKTEntityReportOption &option, Platform::Object *object,
                            const VKTResultType &type)
    {
        TAVREL_SOFT_ASSERT_MSG(!(type == VKTResultTypeUnknown), u"Invalid input type"_s, );
        const VKTReportRelationship relationship = option.relationship();
        const VKTRelatedEntities::RelatedObjects related
            = VKTRelatedEntities::relatedEntitiesForObject(object, relationship)
                  .value_or(VKTRelatedEntities::RelatedObjects());
        RelatedList &list = relatedList(type, relationship);
        TAVREL_SOFT_ASSERT_MSG(
            !(list.relatedType == VKTResultTypeUnknown),
            u"Invalid result type for input type %1 with relationship %2"_s.arg(
                NSStringFromVKTResultType(type), QString::number(relationship)), );
        TAVREL_SOFT_ASSERT_MSG(
            !list.title.isEmpty(),
            u"Missing title for relationship %1"_s.arg(QString::number(relationship)), );

        VKTReportNode node;
        const CountTitles &titles = countTitles(list, quint64(related.size()));
        if (related.isEmpty()) {
            node.setTitle(titles.plain);
            return node;
        }
        node.setTitle(titles.withColon);
        const quint64 infos = infosOf(option);
        QList<VKTReportNode> children;
        children.reserve(related.size());
        for (const VKTRelatedEntities::RelatedObject &each : related) {
            Platform::Object *target = each.directedLink
                ? static_cast<Platform::Object *>(each.directedLink.get())
                : each.entity;
            VKTReportNode child = objectNode(target, infos, option, list.relatedType);
            if (each.directedLink)
                child.setDirectedLink(each.directedLink);
            children.append(child);
        }
        node.setChildNodes(children);
        return node;
    }

    quint64 infosOf(const VKTReportOption &option)
    {
        auto found = m_infos.constFind(&option);
        if (found == m_infos.cend())
            found = m_infos.insert(&option, VKTReportOptionTree::infosForEntityOption(option));
        return *found;
    }

private:
    struct CountTitles
    {
        QString plain; // "%lu %@"
        QString withColon; // the same and ":"
    };
    // One related list of one input type: its titles and the type of its objects.
    struct RelatedList
    {
        VKTResultType type;
        VKTReportRelationship relationship;
        QString title;
        VKTResultType relatedType;
        QHash<quint64, CountTitles> titleOfCount;
    };

    // The related options of \a option that become child nodes: active, with an active child.
    const QList<const VKTEntityReportOption *> &expandedOptions(const VKTReportOption &option)
    {
        auto found = m_expanded.constFind(&option);
        if (found != m_expanded.cend())
            return *found;
        QList<const VKTEntityReportOption *> expanded;
        for (const auto &child : option.options())
            if (const auto *related = dynamic_cast<const VKTEntityReportOption *>(child.get());
                related && related->isActive() && !VKTReportOptionTree::isSimpleOption(*related))
                expanded.append(related);
        return *m_expanded.insert(&option, expanded);
    }

    RelatedList &relatedList(const VKTResultType &type, VKTReportRelationship relationship)
    {
        // A run reads a handful of lists: a look along them is enough.
        for (RelatedList &list : m_lists)
            if (list.relationship == relationship && list.type == type)
                return list;
        m_lists.push_back({ type,
                            relationship,
                            VKTRelatedEntities::titleForResultType(type, relationship),
                            VKTRelatedEntities::resultTypeForInputType(type, relationship),
                            {} });
        return m_lists.back();
    }

    static const CountTitles &countTitles(RelatedList &list, quint64 count)
    {
        auto found = list.titleOfCount.constFind(count);
        if (found == list.titleOfCount.cend()) {
            const QString title
                = Platform::stringWithFormat(reportNodesLocalized("%lu %@"), { count, list.title });
            found = list.titleOfCount.insert(count, { title, title + u":"_s });
        }
        return *found;
    }

    QHash<const VKTReportOption *, QList<const VKTEntityReportOption *>> m_expanded;
    QHash<const VKTReportOption *, quint64> m_infos;
    std::deque<RelatedList> m_lists;
};

} // namespace

QList<VKTEntity *> VKTReportOptionTree::currentEntities(
    const std::optional<QList<Platform::ObjectID>> &selectedEntities,
    const VKTResultType &resultType, const VKTEphemeralQueryTermPointer &filterQueryTerm,
    const QList<VKTConcreteEntityFilterPointer> &concreteEntityFilters,
    const QList<Platform::SortDescriptor> &sortDescriptors, Platform::ManagedObjectContext *context)
{
    QList<VKTEntity *> entities;
    if (!context)
        return entities;
    if (selectedEntities && !selectedEntities->isEmpty()) {
        // The selection as it stands in this context: entities deleted since are left out.
        for (const Platform::ObjectID &id : *selectedEntities) {
            Platform::ManagedObject *object
                = id.isNull() ? nullptr : context->existingObjectWithID(id);
            if (auto *entity = dynamic_cast<VKTEntity *>(object); entity && !object->isDeleted())
                entities.append(entity);
        }
        return entities;
    }

    QList<Platform::ManagedObject *> objects;
    if (filterQueryTerm) {
        TAVREL_SOFT_ASSERT_MSG(filterQueryTerm->resultType() == resultType,
                               u"Unexpected result type for filter: %1"_s.arg(
                                   filterQueryTerm->descriptionWithContext(context)), );
        if (const auto term = filterQueryTerm->computationQueryTermForManagedObjectContext(context))
            for (VKTEntity *entity : term->validResult())
                objects.append(entity);
    } else {
        // Every object with its values: each is sorted and read below, and faults would fire
        // one batch after another, each a visit to the parent context.
        Platform::FetchRequest request;
        if (VKTEntity::fetchRequestWithResultType(resultType, &request)) {
            request.returnsObjectsAsFaults = false;
            for (Platform::ManagedObject *object :
                 context->fetch(request).value_or(QList<Platform::ManagedObject *>()))
                if (!object->isDeleted())
                    objects.append(object);
        }
    }
    for (const VKTConcreteEntityFilterPointer &filter : concreteEntityFilters) {
        if (!filter || !(filter->resultType() == resultType))
            continue;
        const VKTEphemeralQueryTermPointer term = filter->queryTerm();
        const auto computation
            = term ? term->computationQueryTermForManagedObjectContext(context) : nullptr;
        if (!computation)
            continue;
        const QSet<VKTEntity *> passing = computation->validResult();
        objects.removeIf([&](Platform::ManagedObject *object) {
            return !passing.contains(dynamic_cast<VKTEntity *>(object));
        });
    }
    const QList<Platform::SortDescriptor> order = !sortDescriptors.isEmpty()
        ? sortDescriptors
        : VKTEntityGroupings::defaultSortDescriptorsForResultType(resultType)
              .value_or(QList<Platform::SortDescriptor>());
    // Quotations in their default order, the most numerous entities by far, are sorted on their
    // numbers read directly; anything else through the keys.
    std::optional<QList<Platform::ManagedObject *>> sorted;
    if (order.size() == 1 && order.first().ascending()
        && order.first().key() == u"sortableObject"_s)
        sorted = VKTQuotationView::sortedBySortableObject(objects);
    objects = sorted ? *std::move(sorted) : VKTWorkbookCells::sorted(objects, order);
    for (Platform::ManagedObject *object : std::as_const(objects))
        if (auto *entity = dynamic_cast<VKTEntity *>(object))
            entities.append(entity);
    return entities;
}

std::optional<QList<VKTReportNode>> VKTReportOptionTree::reportNodesForEntities(
    const QList<VKTEntity *> &entities, VKTEntityGrouping grouping,
    const VKTResultType &entityResultType, const VKTReportOption &entityOption,
    const VKTReportOption *groupingOption)
{
    TAVREL_SOFT_ASSERT_MSG(!(entityResultType == VKTResultTypeUnknown), u"Invalid result type"_s, );
    if (entities.isEmpty())
        return std::nullopt;
    NodeMaker maker;
    const quint64 infos = maker.infosOf(entityOption);
    QList<VKTReportNode> nodes;
    if (grouping == 0) {
        nodes.reserve(entities.size());
        for (VKTEntity *entity : entities)
            nodes.append(maker.objectNode(entity, infos, entityOption, entityResultType));
        return nodes;
    }

    const QList<Platform::Object *> objects(entities.begin(), entities.end());
    const QString keyPath
        = VKTEntityGroupings::keyPathForGrouping(grouping, entityResultType, true);
    // A derived relationship's valid results: every entity's term is made before the first is
    // read, so that one computation pass answers them all (read one by one, each ran a pass
    // through every term made before it).
    // The entities' own terms, when every entity has one: the valid results are then read from
    // them rather than through the key, which looks the relationship up by its name per entity.
    QList<VKTComputationQueryTermPointer> terms;
    if (const QString stored
        = VKTEntityGroupings::keyPathForGrouping(grouping, entityResultType, false);
        stored != keyPath) {
        // A relationship of the entities themselves is made straight away; one further along a
        // path is reached through its key.
        if (!stored.contains(u'.')) {
            terms.reserve(entities.size());
            for (VKTEntity *entity : entities)
                terms.append(VKTEntityQueries::derivedComputationQueryTerm(entity, stored));
            if (keyPath != u"valid"_s + stored.left(1).toUpper() + stored.mid(1)
                || std::find(terms.cbegin(), terms.cend(), nullptr) != terms.cend())
                terms.clear();
        } else {
            for (Platform::Object *object : objects)
                object->valueForKeyPath(stored + u"ComputationQueryTerm"_s);
        }
    }
    const QList<Platform::SortDescriptor> groupOrder
        = VKTEntityGroupings::sortDescriptorsForGrouping(grouping, entityResultType)
              .value_or(QList<Platform::SortDescriptor>());
    QList<VKTObjectGroup> groups;
    if (!terms.isEmpty()) {
        QVariantList values;
        values.reserve(terms.size());
        for (const VKTComputationQueryTermPointer &term : std::as_const(terms))
            values.append(VKTEntityQueries::validResultValueOf(term));
        groups = VKTGrouping::groupsByValues(objects, values, groupOrder);
    } else {
        groups = VKTGrouping::groupsByKeyPath(objects, keyPath, groupOrder);
    }
    TAVREL_SOFT_ASSERT_MSG(!groups.isEmpty(), u"Unexpected count of groups"_s, );
    const QString plural = titleOfEntitiesWithResultType(entityResultType);
    const quint64 groupingInfos = groupingOption ? infosForEntityOption(*groupingOption) : 0;
    for (const VKTObjectGroup &group : groups) {
        VKTReportNode groupNode;
        if (auto *value = Platform::objectCast<VKTEntity>(group.object)) {
            groupNode.setEntity(value);
            groupNode.setInfos(groupingInfos);
        } else {
            const QString title = VKTEntityGroupings::titleForGrouping(grouping, group.object,
                                                                       group.objects.size(), false)
                                      .string();
            TAVREL_SOFT_ASSERT_MSG(!title.isEmpty(), u"Missing title for node"_s, );
            groupNode.setTitle(title);
        }
        VKTReportNode countNode;
        countNode.setTitle(Platform::stringWithFormat(reportNodesLocalized("%lu %@:"),
                                                      { quint64(group.objects.size()), plural }));
        QList<VKTReportNode> members;
        members.reserve(group.objects.size());
        for (Platform::Object *object : group.objects)
            members.append(maker.objectNode(object, infos, entityOption, entityResultType));
        countNode.setChildNodes(members);
        groupNode.setChildNodes({ countNode });
        nodes.append(groupNode);
    }
    return nodes;
}

VKTReportNode VKTReportOptionTree::childNodeForOption(const VKTEntityReportOption &option,
                                                      Platform::Object *object,
                                                      const VKTResultType &type)
{
    return NodeMaker().childNode(option, object, type);
}
