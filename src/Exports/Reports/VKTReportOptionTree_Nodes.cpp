#include "Exports/Reports/VKTReportOptionTree.h"

#include "Common/NSString+VKTLocalization.h"
#include "Exports/VKTWorkbookCells.h"
#include "Interface/NSArray+VKTGrouping.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTEntity.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/Text/StringFormat.h"
#include "Query/VKTComputationQueryTerm.h"

using namespace Qt::StringLiterals;

namespace {

QString reportNodesLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// The related options of \a option that become child nodes: active, with an active child.
QList<const VKTEntityReportOption *> expandedOptions(const VKTReportOption &option)
{
    QList<const VKTEntityReportOption *> expanded;
    for (const auto &child : option.options())
        if (const auto *related = dynamic_cast<const VKTEntityReportOption *>(child.get());
            related && related->isActive() && !VKTReportOptionTree::isSimpleOption(*related))
            expanded.append(related);
    return expanded;
}

// The node of one reported or related object with \a infos and the child nodes of the expanded
// lists of \a option.
VKTReportNode objectNode(Platform::Object *object, quint64 infos, const VKTReportOption &option,
                         const VKTResultType &type)
{
    VKTReportNode node;
    if (auto *entity = dynamic_cast<VKTEntity *>(object))
        node.setEntity(entity);
    node.setInfos(infos);
    QList<VKTReportNode> children;
    for (const VKTEntityReportOption *related : expandedOptions(option))
        children.append(VKTReportOptionTree::childNodeForOption(*related, object, type));
    node.setChildNodes(children);
    return node;
}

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
        for (Platform::ManagedObject *object : VKTEntity::allWithResultType(resultType, context))
            if (!object->isDeleted())
                objects.append(object);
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
    objects = VKTWorkbookCells::sorted(
        objects,
        !sortDescriptors.isEmpty()
            ? sortDescriptors
            : VKTEntityGroupings::defaultSortDescriptorsForResultType(resultType)
                  .value_or(QList<Platform::SortDescriptor>()));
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
    const quint64 infos = infosForEntityOption(entityOption);
    QList<VKTReportNode> nodes;
    if (grouping == 0) {
        for (VKTEntity *entity : entities)
            nodes.append(objectNode(entity, infos, entityOption, entityResultType));
        return nodes;
    }

    const QList<Platform::Object *> objects(entities.begin(), entities.end());
    const QString keyPath
        = VKTEntityGroupings::keyPathForGrouping(grouping, entityResultType, true);
    // A derived relationship's valid results: every entity's term is made before the first is
    // read, so that one computation pass answers them all (read one by one, each ran a pass
    // through every term made before it).
    if (const QString stored
        = VKTEntityGroupings::keyPathForGrouping(grouping, entityResultType, false);
        stored != keyPath)
        for (Platform::Object *object : objects)
            object->valueForKeyPath(stored + u"ComputationQueryTerm"_s);
    const QList<VKTObjectGroup> groups = VKTGrouping::groupsByKeyPath(
        objects, keyPath,
        VKTEntityGroupings::sortDescriptorsForGrouping(grouping, entityResultType)
            .value_or(QList<Platform::SortDescriptor>()));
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
            members.append(objectNode(object, infos, entityOption, entityResultType));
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
    TAVREL_SOFT_ASSERT_MSG(!(type == VKTResultTypeUnknown), u"Invalid input type"_s, );
    const VKTReportRelationship relationship = option.relationship();
    const VKTRelatedEntities::RelatedObjects related
        = VKTRelatedEntities::relatedEntitiesForObject(object, relationship)
              .value_or(VKTRelatedEntities::RelatedObjects());
    const VKTResultType relatedType
        = VKTRelatedEntities::resultTypeForInputType(type, relationship);
    TAVREL_SOFT_ASSERT_MSG(!(relatedType == VKTResultTypeUnknown),
                           u"Invalid result type for input type %1 with relationship %2"_s.arg(
                               NSStringFromVKTResultType(type), QString::number(relationship)), );
    const QString listTitle = VKTRelatedEntities::titleForResultType(type, relationship);
    TAVREL_SOFT_ASSERT_MSG(
        !listTitle.isEmpty(),
        u"Missing title for relationship %1"_s.arg(QString::number(relationship)), );

    VKTReportNode node;
    QString title = Platform::stringWithFormat(reportNodesLocalized("%lu %@"),
                                               { quint64(related.size()), listTitle });
    if (related.isEmpty()) {
        node.setTitle(title);
        return node;
    }
    node.setTitle(title + u":"_s);
    const quint64 infos = infosForEntityOption(option);
    QList<VKTReportNode> children;
    children.reserve(related.size());
    for (const VKTRelatedEntities::RelatedObject &each : related) {
        Platform::Object *target = each.directedLink
            ? static_cast<Platform::Object *>(each.directedLink.get())
            : each.entity;
        VKTReportNode child = objectNode(target, infos, option, relatedType);
        if (each.directedLink)
            child.setDirectedLink(each.directedLink);
        children.append(child);
    }
    node.setChildNodes(children);
    return node;
}
