// Networks from graphs, groups from sets, and the value groups of cases and variables.

#include "QDPXImport/VKTImportQDPXProjectFromFile.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "EditingActions/VKTCreateDocumentGroupAction.h"
#include "EditingActions/VKTCreateGroupAndAddEntitiesAction.h"
#include "EditingActions/VKTCreateNetworkAction.h"
#include "EditingActions/VKTCreateNetworkNodesAction.h"
#include "EditingActions/VKTCreateTagGroupAction.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"

#include <QPointF>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

QString groupsLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// A node's smallest frame.
constexpr double groupsMinimumNodeWidth = 150;
constexpr double groupsMinimumNodeHeight = 46;

// A coordinate of a vertex: a finite number, else none.
std::optional<double> groupsCoordinate(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double value = text->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A frame value as stored (32 bits), cut toward zero.
qint64 groupsFrameValue(double value)
{
    constexpr double lowest = double(std::numeric_limits<qint32>::min());
    constexpr double highest = double(std::numeric_limits<qint32>::max());
    return qint64(std::trunc(std::clamp(value, lowest, highest)));
}

} // namespace

void VKTImportQDPXProjectFromFile::addDroppedKindRow(const QString &kind, const QString &title,
                                                     const QString &description)
{
    if (m_reportedDroppedKinds.contains(kind))
        return;
    m_reportedDroppedKinds.insert(kind);
    addSummaryItem(VKTQDPXSummaryWarning, title, description);
}

// --- Networks ---

VKTActionResultPtr VKTImportQDPXProjectFromFile::createNetworks()
{
    const VKTQDPXDefinition &names = *m_definition;
    const Platform::XMLNode graphs = m_document->root().firstChildElement(names.graphsElement());
    if (graphs.isNull())
        return VKTActionResult::unchanged();
    const QList<Platform::XMLNode> all = graphs.childElements(names.graphElement());
    // A network that cannot be made costs only itself: the rest of the project is kept.
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (const Platform::XMLNode &graph : all)
        result = combineElementResult(
            result, createSkeletonNetworkFromGraph(graph, userfacingElementName(graph)));
    for (const Platform::XMLNode &graph : all) {
        result = combineElementResult(result, fillNetwork(graph, userfacingElementName(graph)));
        if (!graph.childElements(names.edgeElement()).isEmpty())
            addDroppedKindRow(names.edgeElement(), names.edgeElement(),
                              groupsLocalized("Edges of graphs were not imported. Links between "
                                              "entities come from the project's links."));
    }
    return result;
}

VKTActionResultPtr VKTImportQDPXProjectFromFile::createNetworkNamed(const QString &name,
                                                                    VKTNetwork **network)
{
    std::shared_ptr<VKTCreateNetworkAction> create;
    QString used;
    const VKTActionResultPtr result = performWithUniqueName(
        name,
        [&](const QString &candidate) {
            create = std::make_shared<VKTCreateNetworkAction>(m_project, candidate, false);
            return m_childActionContext.performAction(create);
        },
        false, &m_createdNetworkNames, &used);
    *network = create && result->hasCompleted() ? create->network() : nullptr;
    if (!*network) {
        addSummaryItem(VKTQDPXSummaryError, name, groupsLocalized("Network not imported."));
        return result;
    }
    if (used != name)
        addSummaryItem(VKTQDPXSummaryWarning, name,
                       groupsLocalized("Network renamed to \"%@\": another network has its "
                                       "name.")
                           .replace(u"%@"_s, used));
    return result;
}

VKTActionResultPtr
VKTImportQDPXProjectFromFile::createSkeletonNetworkFromGraph(const Platform::XMLNode &graph,
                                                             const QString &name)
{
    VKTNetwork *network = nullptr;
    const VKTActionResultPtr result = createNetworkNamed(name, &network);
    if (!network)
        return result;
    const QUuid uuid = UUIDFromGUID(graph.attribute(m_definition->GUIDAttribute()));
    addQDPXCreatedEntityByUUID(uuid, network);
    return result;
}

std::array<qint64, 4>
VKTImportQDPXProjectFromFile::nodeFrameForVertex(const Platform::XMLNode &vertex) const
{
    const VKTQDPXDefinition &names = *m_definition;
    const std::optional<double> x1 = groupsCoordinate(vertex.attribute(names.firstXAttribute()));
    const std::optional<double> y1 = groupsCoordinate(vertex.attribute(names.firstYAttribute()));
    const std::optional<double> x2 = groupsCoordinate(vertex.attribute(names.secondXAttribute()));
    const std::optional<double> y2 = groupsCoordinate(vertex.attribute(names.secondYAttribute()));
    double width = 0;
    double height = 0;
    if (x2 && y2) {
        width = *x2 - x1.value_or(0);
        height = *y2 - y1.value_or(0);
    }
    // A difference that is no number counts as the smallest size.
    if (!std::isfinite(width))
        width = 0;
    if (!std::isfinite(height))
        height = 0;
    return { groupsFrameValue(x1.value_or(0)), groupsFrameValue(y1.value_or(0)),
             groupsFrameValue(std::max(width, groupsMinimumNodeWidth)),
             groupsFrameValue(std::max(height, groupsMinimumNodeHeight)) };
}

bool VKTImportQDPXProjectFromFile::changeNodeSize(VKTNode *node,
                                                  const Platform::XMLNode &vertex) const
{
    const std::array<qint64, 4> frame = nodeFrameForVertex(vertex);
    node->setValue(u"frameX"_s, QVariant(frame[0]));
    node->setValue(u"frameY"_s, QVariant(frame[1]));
    node->setValue(u"frameWidth"_s, QVariant(frame[2]));
    node->setValue(u"frameHeight"_s, QVariant(frame[3]));
    return true;
}

VKTActionResultPtr VKTImportQDPXProjectFromFile::fillNetwork(const Platform::XMLNode &graph,
                                                             const QString &name)
{
    const VKTQDPXDefinition &names = *m_definition;
    auto *network = dynamic_cast<VKTNetwork *>(
        createdEntity(UUIDFromGUID(graph.attribute(names.GUIDAttribute()))));
    if (!network)
        return VKTActionResult::unchanged();
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (const Platform::XMLNode &vertex : graph.childElements(names.vertexElement())) {
        auto *entity = dynamic_cast<VKTEntity *>(
            createdEntity(UUIDFromGUID(vertex.attribute(names.representedGUIDAttribute()))));
        if (!entity) {
            addSummaryItem(VKTQDPXSummaryError, name, groupsLocalized("Node was not imported."));
            continue;
        }
        const auto create = std::make_shared<VKTCreateNetworkNodesAction>(
            network, QList<VKTEntity *> { entity }, QPointF(0, 0));
        result = combineElementResult(result, m_childActionContext.performAction(create));
        const QList<VKTNode *> nodes = create->nodes();
        if (!nodes.isEmpty() && nodes.first())
            changeNodeSize(nodes.first(), vertex);
    }
    return result;
}

VKTActionResultPtr VKTImportQDPXProjectFromFile::createNetworkWithGUIDs(const QStringList &GUIDs,
                                                                        const QString &name)
{
    VKTNetwork *network = nullptr;
    VKTActionResultPtr result = createNetworkNamed(name, &network);
    if (!network)
        return result;
    QList<VKTEntity *> members;
    for (Platform::ManagedObject *object : entitiesForGUIDs(GUIDs))
        if (auto *entity = dynamic_cast<VKTEntity *>(object))
            members.append(entity);
    if (!members.isEmpty())
        result = result->resultByCombiningWithResult(
            *m_childActionContext.performAction(std::make_shared<VKTCreateNetworkNodesAction>(
                network, members, VKTCreateNetworkNodesAction::CascadeLayout, QPointF(0, 0))));
    if (result->hasNotCompleted())
        addSummaryItem(VKTQDPXSummaryError, name, groupsLocalized("Network not imported."));
    return result;
}

// --- Groups from sets ---

QList<Platform::ManagedObject *>
VKTImportQDPXProjectFromFile::entitiesForGUIDs(const QStringList &GUIDs)
{
    QList<Platform::ManagedObject *> entities;
    for (const QString &GUID : GUIDs)
        if (Platform::ManagedObject *object = createdEntity(UUIDFromGUID(GUID)))
            entities.append(object);
    return entities;
}

VKTActionResultPtr VKTImportQDPXProjectFromFile::createGroups()
{
    const VKTQDPXDefinition &names = *m_definition;
    const Platform::XMLNode sets = m_document->root().firstChildElement(names.setsElement());
    if (sets.isNull())
        return VKTActionResult::unchanged();
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (const Platform::XMLNode &set : sets.childElements(names.setElement()))
        result = combineElementResult(result, createGroupForXMLElement(set));
    return result;
}

VKTActionResultPtr
VKTImportQDPXProjectFromFile::createGroupForXMLElement(const Platform::XMLNode &set)
{
    const VKTQDPXDefinition &names = *m_definition;
    QStringList GUIDs;
    int kinds = 0;
    for (const QString &kind :
         { names.memberCodeElement(), names.memberSourceElement(), names.memberNoteElement() }) {
        const QList<Platform::XMLNode> members = set.childElements(kind);
        if (!members.isEmpty())
            ++kinds;
        for (const Platform::XMLNode &member : members)
            if (const std::optional<QString> target = member.attribute(names.targetGUIDAttribute()))
                GUIDs.append(*target);
    }
    const QString name = userfacingElementName(set);
    if (kinds >= 2)
        return createNetworkWithGUIDs(GUIDs, name);

    // Groups hold documents, memos, codes and networks; a member of another kind (a selection
    // named by a MemberCode, say) is left out, the rest make the group.
    QList<VKTEntity *> members;
    bool leftOut = false;
    for (Platform::ManagedObject *object : entitiesForGUIDs(GUIDs)) {
        auto *entity = dynamic_cast<VKTEntity *>(object);
        const VKTEntityType type = entity ? entity->entityType() : VKTEntityTypeUnknown;
        if (type == VKTEntityTypeDocument || type == VKTEntityTypeMemo || type == VKTEntityTypeTag
            || type == VKTEntityTypeNetwork)
            members.append(entity);
        else
            leftOut = true;
    }
    if (leftOut)
        addSummaryItem(VKTQDPXSummaryWarning, name,
                       groupsLocalized("Members that no group can hold were not imported."));
    if (members.isEmpty()) {
        addSummaryItem(VKTQDPXSummaryWarning, name, groupsLocalized("Empty group not imported."));
        return VKTActionResult::unchanged();
    }
    const auto create = std::make_shared<VKTCreateGroupAndAddEntitiesAction>(members, m_project);
    const VKTActionResultPtr result = m_childActionContext.performAction(create);
    if (result->hasNotCompleted()) {
        addSummaryItem(VKTQDPXSummaryError, name, groupsLocalized("Group not imported."));
        return result;
    }
    VKTEntityGroup *group = create->entityGroup();
    if (!group)
        return result;
    createCommentForEntity(group, set, true, true);
    group->setName(name);
    const QUuid uuid = UUIDFromGUID(set.attribute(names.GUIDAttribute()));
    if (!uuid.isNull() && !m_createdEntityByUUID.contains(uuid))
        group->setUUID(uuid);
    addQDPXCreatedEntityByUUID(uuid, group);
    return result;
}

// --- Cases and variables ---

VKTActionResultPtr VKTImportQDPXProjectFromFile::processCasesAndVariables()
{
    const VKTQDPXDefinition &names = *m_definition;
    const Platform::XMLNode cases = m_document->root().firstChildElement(names.casesElement());
    if (cases.isNull())
        return VKTActionResult::unchanged();
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (const Platform::XMLNode &element : cases.childElements(names.caseElement()))
        result = combineElementResult(result, processCase(element));
    return combineElementResult(result, processVariableValuesInSources(parseSources()));
}

VKTActionResultPtr VKTImportQDPXProjectFromFile::processCase(const Platform::XMLNode &element)
{
    const VKTQDPXDefinition &names = *m_definition;
    const QString name = userfacingElementName(element);
    const QList<Platform::XMLNode> codeRefs = element.childElements(names.codeRefElement());
    const QList<Platform::XMLNode> selectionRefs
        = element.childElements(names.selectionRefElement());
    const QList<Platform::XMLNode> sourceRefs = element.childElements(names.sourceRefElement());
    const QList<Platform::XMLNode> values = element.childElements(names.variableValueElement());
    if (codeRefs.size() >= 2) {
        addSummaryItem(VKTQDPXSummaryError, name,
                       groupsLocalized("Case not imported. More than one Code reference in "
                                       "case."));
        return VKTActionResult::unchanged();
    }
    // Selections cannot join a group; the case's code and sources still get its values.
    if (!selectionRefs.isEmpty())
        addSummaryItem(VKTQDPXSummaryWarning, name,
                       groupsLocalized("Selection references in case not imported."));
    if (!element.firstChildElement(names.descriptionElement()).isNull())
        addDroppedKindRow(u"CaseDescription"_s, names.caseElement(),
                          groupsLocalized("Descriptions of cases were not imported."));
    const auto targets = [&](const QList<Platform::XMLNode> &references) {
        QStringList GUIDs;
        for (const Platform::XMLNode &reference : references)
            GUIDs.append(reference.attributeValue(names.targetGUIDAttribute()));
        return GUIDs;
    };
    VKTActionResultPtr result = VKTActionResult::unchanged();
    result = result->resultByCombiningWithResult(
        *processVariableValues(values, targets(codeRefs), VKTEntityTypeTag), true);
    result = result->resultByCombiningWithResult(
        *processVariableValues(values, targets(sourceRefs), VKTEntityTypeDocument), true);
    return result;
}

VKTActionResultPtr VKTImportQDPXProjectFromFile::processVariableValuesInSources(
    const QList<Platform::XMLNode> &sources)
{
    const VKTQDPXDefinition &names = *m_definition;
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (const Platform::XMLNode &source : sources)
        result = result->resultByCombiningWithResult(*processVariableValues(
            source.childElements(names.variableValueElement()),
            { source.attributeValue(names.GUIDAttribute()) }, VKTEntityTypeDocument));
    return result;
}

VKTActionResultPtr
VKTImportQDPXProjectFromFile::processVariableValues(const QList<Platform::XMLNode> &values,
                                                    const QStringList &referencedGUIDs,
                                                    VKTEntityType entityType)
{
    if (referencedGUIDs.isEmpty())
        return VKTActionResult::unchanged();
    const QList<VKTEntityGroup *> groups
        = groupsForNames(groupNamesFromVariableValues(values), entityType);
    for (const QString &GUID : referencedGUIDs) {
        auto *entity = dynamic_cast<VKTEntity *>(createdEntity(UUIDFromGUID(GUID)));
        if (!entity || entity->entityType() != entityType)
            continue;
        for (VKTEntityGroup *group : groups) {
            if (entityType == VKTEntityTypeTag)
                group->includedTagsSet().add(entity);
            else
                group->includedDocumentsSet().add(entity);
        }
    }
    return VKTActionResult::success();
}

QStringList VKTImportQDPXProjectFromFile::groupNamesFromVariableValues(
    const QList<Platform::XMLNode> &values) const
{
    const QString separator = m_definition->variableNameAndValueSeparator();
    QStringList names;
    for (const Platform::XMLNode &value : values) {
        const std::optional<QString> text = valueForVariableValueType(value);
        const std::optional<QString> variable = variableNameForVariableValueType(value);
        if (text && variable)
            names.append(*variable + separator + *text);
    }
    return names;
}

std::optional<QString>
VKTImportQDPXProjectFromFile::valueForVariableValueType(const Platform::XMLNode &value) const
{
    const VKTQDPXDefinition &names = *m_definition;
    for (const QString &kind :
         { names.textValueElement(), names.booleanValueElement(),
           names.integerVariableValueElement(), names.floatVariableValueElement(),
           names.dateVariableElement(), names.dateTimeVariableValueElement() }) {
        const Platform::XMLNode child = value.firstChildElement(kind);
        if (child.isNull())
            continue;
        const QString text = child.stringValue();
        if (VKTAdditions::vkt_isEmpty(text))
            return std::nullopt;
        return text;
    }
    return std::nullopt;
}

std::optional<QString>
VKTImportQDPXProjectFromFile::variableNameForVariableValueType(const Platform::XMLNode &value) const
{
    const VKTQDPXDefinition &names = *m_definition;
    const std::optional<QString> target = value.firstChildElement(names.variableRefElement())
                                              .attribute(names.targetGUIDAttribute());
    if (!target)
        return std::nullopt;
    const Platform::XMLNode variables
        = m_document->root().firstChildElement(names.variablesElement());
    for (const Platform::XMLNode &variable : variables.childElements(names.variableElement()))
        if (variable.attributeValue(names.GUIDAttribute()).compare(*target, Qt::CaseInsensitive)
            == 0)
            return variable.attribute(names.nameAttribute());
    return std::nullopt;
}

QList<VKTEntityGroup *> VKTImportQDPXProjectFromFile::groupsForNames(const QStringList &names,
                                                                     VKTEntityType type)
{
    if (type != VKTEntityTypeTag && type != VKTEntityTypeDocument)
        return {};
    const QList<VKTEntityGroup *> existing = m_project->entityGroups();
    QList<VKTEntityGroup *> found;
    QStringList missing;
    for (const QString &name : names) {
        const auto match = std::find_if(existing.cbegin(), existing.cend(), [&](VKTEntityGroup *g) {
            return g && !g->isDeleted() && g->itemEntityTypeValue() == type && g->name() == name;
        });
        if (match != existing.cend()) {
            if (!found.contains(*match))
                found.append(*match);
        } else if (!missing.contains(name)) {
            missing.append(name);
        }
    }
    QList<VKTEntityGroup *> made;
    for (const QString &name : std::as_const(missing)) {
        VKTEntityGroup *group = nullptr;
        VKTActionResultPtr result;
        if (type == VKTEntityTypeTag) {
            const auto create = std::make_shared<VKTCreateTagGroupAction>(m_project);
            result = m_childActionContext.performAction(create);
            group = create->entityGroup();
        } else {
            const auto create = std::make_shared<VKTCreateDocumentGroupAction>(m_project);
            result = m_childActionContext.performAction(create);
            group = create->entityGroup();
        }
        if (result->isCancelled())
            continue;
        if (result->hasNotCompleted() || !group) {
            addSummaryItem(VKTQDPXSummaryWarning, name,
                           type == VKTEntityTypeTag
                               ? groupsLocalized("Failed to create code group for an aspect of a "
                                                 "case.")
                               : groupsLocalized("Failed to create document group for an aspect "
                                                 "of a case."));
            continue;
        }
        group->setName(name);
        m_createdEntityByUUID.insert(group->UUID(), group);
        made.append(group);
    }
    return found + made;
}
