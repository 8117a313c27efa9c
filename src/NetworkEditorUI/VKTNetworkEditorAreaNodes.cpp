#include "NetworkEditorUI/VKTNetworkEditorAreaNodes.h"

#include "Externals/WZFoundation/ViewController/WZContainerView.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTDocumentNode.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTEntityGroupNode.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTLayerNode.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTMemoNode.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationNode.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagNode.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "Networks/VKTNKEdgeLayoutAttributes.h"
#include "Networks/VKTNKEdgeViewModel.h"
#include "Networks/VKTNKNetworkViewModel.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"
#include "Networks/VKTNKNodeViewModel.h"
#include "NetworksUI/VKTNKNodeView.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/RelationshipDescription.h"
#include "Platform/ObjectStore/RelationshipPrefetch.h"
#include "Presentation/VKTNode+VKTView.h"
#include "ProjectController/VKTProjectController.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTEntityGroup+VKTQueries.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "QueryEditorsUI/VKTConcreteEntityFilterEditorArea.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <unordered_set>

using namespace Qt::StringLiterals;

VKTNetworkEditorAreaNodesDelegate::~VKTNetworkEditorAreaNodesDelegate() = default;

namespace {

// Node shapes by the kind of entity shown.
constexpr qint64 shapeCode = 1;
constexpr qint64 shapeMemo = 2;
constexpr qint64 shapeQuotation = 3;
constexpr qint64 shapeNetwork = 4;
constexpr qint64 shapeDocument = 5;
constexpr qint64 shapeGroup = 6;

constexpr double dimmedNodeAlpha = 0.4;
constexpr double dimmedEdgeAlpha = 0.302;
// Siblings drawn without a link lie this far apart.
constexpr double siblingSpacing = 20.0;

// What the view accepts of stored frames (an imported store may hold anything); sizes no
// smaller than the node's minimum.
constexpr double largestOrigin = 1e6;
constexpr double largestSize = 1e5;

enum Preset : qint64 {
    presetBlack = 0,
    presetRed = 1,
    presetLightGreen = 4,
    presetDarkGreen = 5,
    presetLightBlue = 7,
};

VKTEntity *entityOfNode(const VKTNode *node)
{
    return node ? dynamic_cast<VKTEntity *>(node->representedEntity()) : nullptr;
}

VKTEntity *entityOfNodeViewModel(const VKTNKNodeViewModel *model)
{
    return model ? entityOfNode(dynamic_cast<VKTNode *>(model->representedObject())) : nullptr;
}

VKTEntityType typeOfNodeViewModel(const VKTNKNodeViewModel *model)
{
    const VKTEntity *entity = entityOfNodeViewModel(model);
    return entity ? entity->entityType() : VKTEntityTypeUnknown;
}

bool isDocumentGroup(const VKTEntity *entity)
{
    const auto *group = dynamic_cast<const VKTEntityGroup *>(entity);
    return group && group->itemEntityTypeValue() == VKTEntityTypeDocument;
}

VKTColor *colorOfEntity(VKTEntity *entity)
{
    if (!entity || !entity->entity().hasProperty(u"color"_s))
        return nullptr;
    return dynamic_cast<VKTColor *>(entity->toOne(u"color"_s));
}

QColor withAlpha(QColor color, double alpha)
{
    if (color.isValid())
        color.setAlphaF(float(alpha));
    return color;
}

double clamped(double value, double lowest, double highest)
{
    if (!std::isfinite(value))
        return lowest > 0 ? lowest : 0;
    return std::clamp(value, lowest, highest);
}

// Documents, quotations and memos can show a preview inside their node.
bool isPreviewable(const VKTEntity *entity)
{
    const VKTEntityType type = entity ? entity->entityType() : VKTEntityTypeUnknown;
    return type == VKTEntityTypeDocument || type == VKTEntityTypeQuotation
        || type == VKTEntityTypeMemo;
}

VKTResultType resultTypeOfEntity(const VKTEntity *entity)
{
    VKTResultType type;
    type.entityType = entity->entityType();
    if (const auto *group = dynamic_cast<const VKTEntityGroup *>(entity))
        type.itemEntityType = group->itemEntityTypeValue();
    return type;
}

const QString sourceKey = u"source"_s;
const QString quotationsKey = u"quotations"_s;
const QString linksFromTagsKey = u"linksFromTags"_s;

// \a object as a \a T, as dynamic_cast answers: an object of that very class (what the model
// makes for the entity) is cast without a walk through the class's bases.
template<class T> T *castObject(Platform::ManagedObject *object)
{
    if (object && typeid(*object) == typeid(T))
        return static_cast<T *>(object);
    return dynamic_cast<T *>(object);
}

// The members of the to-many \a key of \a owner that are \a T (what toManyAs answers), each
// passed to \a visit.
template<class T, class Visit>
void visitMembers(const Platform::ManagedObject *owner, const QString &key, Visit &&visit)
{
    for (Platform::ManagedObject *member : owner->toMany(key))
        if (T *cast = castObject<T>(member))
            visit(cast);
}

// The code of a coding link (its source entity), when both are live.
VKTTag *codeOfCoding(const VKTTagQuotationLink *link)
{
    auto *code = link && !link->isDeleted() ? castObject<VKTTag>(link->toOne(sourceKey)) : nullptr;
    return code && !code->isDeleted() ? code : nullptr;
}

void appendCode(VKTTag *code, QList<VKTTag *> &codes, QSet<VKTTag *> &seen)
{
    if (code && !seen.contains(code)) {
        seen.insert(code);
        codes.append(code);
    }
}

// The codes of the coding links of \a quotations, each once, in first-seen order.
void appendCodingCodes(const QList<VKTQuotation *> &quotations, QList<VKTTag *> &codes,
                       QSet<VKTTag *> &seen)
{
    for (VKTQuotation *quotation : quotations) {
        if (!quotation || quotation->isDeleted())
            continue;
        for (VKTTagQuotationLink *link : quotation->linksFromTags())
            appendCode(codeOfCoding(link), codes, seen);
    }
}

// Objects per query of a prefetch: below the count from which it reads a whole entity (the
// project's quotations or codings), which costs more than the few thousand a network reaches.
constexpr qsizetype prefetchChunk = Platform::RelationshipPrefetch::WholeEntityThreshold / 2;
// Documents whose ties to codes are read and gathered together: few enough that their
// quotations and codings are still in the processor's caches when they are gathered.
constexpr qsizetype documentsPerTieChunk = 4;

/*
    Reads the relationship \a name of \a objects for all of them together: their rows and, for a
    to-many, its members, a chunk of objects per query (what reading them one object after the
    other would fault in, one read each). What the objects answer does not change. Answers the
    objects reached when \a reached is given.
*/
void prefetchRelationship(Platform::ManagedObjectContext &context,
                          const QList<Platform::ManagedObject *> &objects, const QString &name,
                          QList<Platform::ManagedObject *> *reached = nullptr)
{
    // A prefetch reads the path for the objects of the first one's entity: one list per entity.
    // A list holds objects of a few entities, each looked up once here.
    struct Owners
    {
        const Platform::EntityDescription *entity = nullptr;
        const Platform::RelationshipDescription *relationship = nullptr;
        QList<Platform::ManagedObject *> objects;
    };
    std::vector<Owners> byEntity;
    Owners *last = nullptr;
    for (Platform::ManagedObject *object : objects) {
        if (!object || object->isDeleted())
            continue;
        const Platform::EntityDescription *entity = &object->entity();
        if (!last || last->entity != entity) {
            last = nullptr;
            for (Owners &owners : byEntity)
                if (owners.entity == entity)
                    last = &owners;
            if (!last) {
                byEntity.push_back({ entity, entity->relationshipNamed(name), {} });
                last = &byEntity.back();
            }
        }
        // A to-one read for its own sake reads the rows of faults, which hold it; the others
        // have theirs.
        if (last->relationship && (reached || last->relationship->isToMany() || object->isFault()))
            last->objects.append(object);
    }
    QSet<Platform::ManagedObject *> seen;
    const auto reach = [&](Platform::ManagedObject *member) {
        if (member && !seen.contains(member)) {
            seen.insert(member);
            reached->append(member);
        }
    };
    for (const Owners &owners : byEntity) {
        const QList<Platform::ManagedObject *> &list = owners.objects;
        if (list.isEmpty())
            continue;
        const bool toMany = owners.relationship->isToMany();
        // The members of a to-many whose inverse is a to-one each belong to one owner: they are
        // reached once without being looked up (a member listed twice, by an owner listed twice,
        // is read once all the same).
        const Platform::RelationshipDescription *inverse
            = owners.relationship->inverseRelationship();
        const bool membersOfOneOwner = toMany && inverse && !inverse->isToMany();
        for (qsizetype at = 0; at < list.size(); at += prefetchChunk) {
            const QList<Platform::ManagedObject *> chunk = list.mid(at, prefetchChunk);
            Platform::RelationshipPrefetch::prefetch(context, chunk, { name });
            if (!reached)
                continue;
            for (Platform::ManagedObject *object : chunk) {
                if (membersOfOneOwner) {
                    for (Platform::ManagedObject *member : object->toMany(name))
                        if (member)
                            reached->append(member);
                } else if (toMany) {
                    for (Platform::ManagedObject *member : object->toMany(name))
                        reach(member);
                } else {
                    reach(object->toOne(name));
                }
            }
        }
    }
}

QList<VKTQuotation *> quotationsOfDocument(const VKTDocument *document)
{
    QList<VKTQuotation *> quotations;
    for (VKTLayer *layer : document->layers())
        if (layer && !layer->isDeleted())
            quotations.append(layer->quotations());
    return quotations;
}

} // namespace

namespace {

struct EdgeKey
{
    const VKTNKNodeViewModel *tail;
    const VKTNKNodeViewModel *head;
    const Platform::Object *object;
    bool operator==(const EdgeKey &) const = default;
};

size_t qHash(const EdgeKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.tail, key.head, key.object);
}

} // namespace

// What one reload gathers once and asks many times.
struct VKTNetworkEditorAreaNodes::Pass
{
    // The quotation nodes of the network by their quotation's document.
    QHash<const VKTDocument *, QList<VKTNode *>> quotationNodesByDocument;
    // The codes of each document group's codings.
    QHash<const VKTEntityGroup *, QList<VKTTag *>> codesByDocumentGroup;
    // The codes of each document's codings, in first-seen order (a document node and the
    // document groups that include the document ask for the same list).
    QHash<const VKTDocument *, QList<VKTTag *>> codesByDocument;
    // The entities each enabled global filter keeps, by filter.
    QHash<const VKTConcreteEntityFilter *, QSet<VKTEntity *>> filterResults;
    // The concrete filters of the global filters, by result type (an entity's kind).
    QHash<QString, QList<VKTConcreteEntityFilterPointer>> filtersByResultType;
    // The preset colours of the edges (each a fetch from the store).
    QHash<qint64, QColor> presetColors;
    // The network's node of each entity it shows (what VKTEntity::nodeInNetwork answers, without
    // reading every entity's nodes).
    QHash<const VKTEntity *, VKTNode *> nodeByEntity;
    bool hasCodeNodes = false;

    // The edges by tail, head and represented object (the first of equal ones, as the tail's
    // edges list them), kept up to date as the pass adds edges.
    QHash<EdgeKey, Edge> edgeIndex;
    Edge edge(const Node &tail, const Node &head, const Platform::Object *object) const
    {
        return edgeIndex.value(EdgeKey { tail.get(), head.get(), object });
    }
    void index(const Edge &edge)
    {
        const EdgeKey key { edge->tail().get(), edge->head().get(), edge->representedObject() };
        if (!edgeIndex.contains(key))
            edgeIndex.insert(key, edge);
    }

    // The pairs of nodes whose edges the pass added or spread: their siblings are updated once,
    // after the pass's last edge. \a spread: the pass's last word on the pair spaced its edges
    // apart as edges without a link (20 points) rather than by the siblings' order.
    struct Pair
    {
        Node tail;
        Node head;
        bool added = false;
        bool spread = false;
    };
    std::vector<Pair> pairs;
    QHash<std::pair<const VKTNKNodeViewModel *, const VKTNKNodeViewModel *>, size_t> pairIndexes;
    Pair &pair(const Node &tail, const Node &head)
    {
        const auto key = std::make_pair(tail.get(), head.get());
        auto found = pairIndexes.constFind(key);
        if (found == pairIndexes.cend()) {
            found = pairIndexes.insert(key, pairs.size());
            pairs.push_back({ tail, head });
        }
        return pairs[found.value()];
    }

    const QList<VKTTag *> &codesOfDocument(const VKTDocument *document)
    {
        auto found = codesByDocument.find(document);
        if (found == codesByDocument.end()) {
            QList<VKTTag *> codes;
            QSet<VKTTag *> seen;
            appendCodingCodes(quotationsOfDocument(document), codes, seen);
            found = codesByDocument.insert(document, codes);
        }
        return found.value();
    }
};

VKTNetworkEditorAreaNodes::VKTNetworkEditorAreaNodes(
    Platform::ManagedObjectContext *context,
    const std::shared_ptr<VKTNKNetworkViewModel> &networkViewModel,
    VKTConcreteEntityFilterEditorArea *globalFilterEditorArea, VKTNetwork *network,
    const std::shared_ptr<VKTProjectController> &projectController)
    : m_context(context)
    , m_networkViewModel(networkViewModel)
    , m_globalFilterEditorArea(globalFilterEditorArea)
    , m_network(network)
    , m_projectController(projectController)
{
    TAVREL_PARAMETER_ASSERT(context);
    TAVREL_PARAMETER_ASSERT(networkViewModel);
    TAVREL_PARAMETER_ASSERT(globalFilterEditorArea);
    TAVREL_PARAMETER_ASSERT(network);
    TAVREL_PARAMETER_ASSERT(projectController);
}

VKTNetworkEditorAreaNodes::~VKTNetworkEditorAreaNodes()
{
    for (const QPointer<QWidget> &view : std::as_const(m_previewViews))
        delete view.data();
    for (const QPointer<VKTEntityPreviewArea> &area : std::as_const(m_previewAreas))
        delete area.data();
}

void VKTNetworkEditorAreaNodes::setNetworkViewModel(
    const std::shared_ptr<VKTNKNetworkViewModel> &model)
{
    m_networkViewModel = model;
}

QColor VKTNetworkEditorAreaNodes::defaultEdgeColor()
{
    return QColor::fromRgbF(0.647f, 0.647f, 0.647f, 1.0f);
}

std::shared_ptr<VKTNKNodeViewModel>
VKTNetworkEditorAreaNodes::nodeViewModelForNode(const VKTNode *node) const
{
    return node ? m_nodeViewModelByNodeIDs.value(node->objectID()) : nullptr;
}

VKTNode *VKTNetworkEditorAreaNodes::nodeOfEntity(const VKTEntity *entity) const
{
    if (!entity)
        return nullptr;
    if (m_pass)
        return m_pass->nodeByEntity.value(entity);
    return dynamic_cast<VKTNode *>(entity->nodeInNetwork(m_network));
}

VKTNetworkEditorAreaNodes::Node
VKTNetworkEditorAreaNodes::nodeViewModelForEntity(const Platform::ManagedObject *entity) const
{
    const auto *shown = dynamic_cast<const VKTEntity *>(entity);
    if (!shown || shown->isDeleted())
        return nullptr;
    return nodeViewModelForNode(nodeOfEntity(shown));
}

void VKTNetworkEditorAreaNodes::reloadNodes()
{
    if (!m_networkViewModel)
        return;
    const QList<VKTNode *> nodes
        = m_network->isDeleted() ? QList<VKTNode *>() : m_network->allNodes();
    const auto rememberedNodes = m_networkViewModel->nodeViewModels();
    const auto rememberedEdges = m_networkViewModel->edgeViewModels();

    Pass pass;
    m_pass = &pass;
    pass.edgeIndex.reserve(qsizetype(rememberedEdges.size()));
    prefetchForNodes(nodes);
    for (VKTNode *node : nodes) {
        if (!node || node->isDeleted())
            continue;
        // An entity has one node in a network (the first is kept).
        if (const VKTEntity *entity = entityOfNode(node);
            entity && !pass.nodeByEntity.contains(entity))
            pass.nodeByEntity.insert(entity, node);
        const auto *quotation = dynamic_cast<const VKTQuotation *>(entityOfNode(node));
        if (quotation && quotation->layer() && quotation->layer()->document())
            pass.quotationNodesByDocument[quotation->layer()->document()].append(node);
        if (dynamic_cast<VKTTagNode *>(node))
            pass.hasCodeNodes = true;
    }
    for (const Edge &edge : rememberedEdges)
        pass.index(edge);

    std::unordered_set<const VKTNKNodeViewModel *> collectedNodes;
    std::vector<VKTNode *> shown;
    for (VKTNode *node : nodes) {
        if (!node || node->isDeleted())
            continue;
        if (const Node model = updateNodeViewModelForNode(node)) {
            collectedNodes.insert(model.get());
            shown.push_back(node);
        }
    }
    // Dimming reads every node's entity; the styles of the edges read the dimming of both ends.
    Edges edges;
    for (VKTNode *node : shown)
        updateEdgeViewModelsForNode(node, edges);
    std::unordered_set<const VKTNKEdgeViewModel *> collectedEdges;
    for (const Edge &edge : edges)
        collectedEdges.insert(edge.get());
    for (const Pass::Pair &pair : pass.pairs) {
        if (pair.added)
            VKTNKNetworkViewModel::updateSiblingsOfEdgesFromNodeViewModel(pair.tail, pair.head);
        if (pair.spread)
            adjustOffsetsOfEdgeViewModelSiblings(pair.tail, pair.head);
    }

    for (const Node &model : rememberedNodes) {
        if (collectedNodes.count(model.get()))
            continue;
        m_networkViewModel->removeNodeViewModel(model);
        for (auto it = m_nodeViewModelByNodeIDs.begin(); it != m_nodeViewModelByNodeIDs.end();) {
            if (it.value() == model)
                it = m_nodeViewModelByNodeIDs.erase(it);
            else
                ++it;
        }
        if (QWidget *preview = m_previewViews.take(model->UUID()))
            preview->deleteLater();
        if (VKTEntityPreviewArea *area = m_previewAreas.take(model->UUID()))
            area->deleteLater();
    }
    for (const Edge &edge : rememberedEdges)
        if (!collectedEdges.count(edge.get())
            && m_networkViewModel->edgeViewModelForUUID(edge->UUID()) == edge)
            m_networkViewModel->removeEdgeViewModel(edge);
    // Entries of nodes whose stored node went without its view model being held.
    for (auto it = m_nodeViewModelByNodeIDs.begin(); it != m_nodeViewModelByNodeIDs.end();) {
        if (!collectedNodes.count(it.value().get()))
            it = m_nodeViewModelByNodeIDs.erase(it);
        else
            ++it;
    }
    m_pass = nullptr;
    TAVREL_ASSERT(m_networkViewModel->nodeViewModelCount()
                      == quint64(m_nodeViewModelByNodeIDs.size()),
                  u"Unexpected number of node view models"_s);
}

void VKTNetworkEditorAreaNodes::prefetchForNodes(const QList<VKTNode *> &nodes)
{
    // What the pass reads of the store, read for all the nodes together before it (one read per
    // chunk of objects instead of one per object): the nodes and their entities with comments,
    // the links each kind of node shows with their rows, the layers and documents of quotations
    // and, for the ties of documents and document groups to codes, the documents' quotations
    // with their codings.
    Platform::ManagedObjectContext &context = *m_context;
    QList<Platform::ManagedObject *> entities;
    prefetchRelationship(context, QList<Platform::ManagedObject *>(nodes.cbegin(), nodes.cend()),
                         u"representedEntity"_s, &entities);
    prefetchRelationship(context, entities, u"comments"_s);

    QHash<VKTEntityType, QList<Platform::ManagedObject *>> byType;
    for (Platform::ManagedObject *object : std::as_const(entities))
        if (const auto *entity = dynamic_cast<const VKTEntity *>(object))
            byType[entity->entityType()].append(object);
    const QList<Platform::ManagedObject *> &codes = byType[VKTEntityTypeTag];
    const QList<Platform::ManagedObject *> &quotations = byType[VKTEntityTypeQuotation];
    const QList<Platform::ManagedObject *> &memos = byType[VKTEntityTypeMemo];
    const QList<Platform::ManagedObject *> &documents = byType[VKTEntityTypeDocument];

    QList<Platform::ManagedObject *> links;
    for (const QString &name : { u"linksFromTags"_s, u"linksToTags"_s })
        prefetchRelationship(context, codes, name, &links);
    for (const QString &name :
         { u"linksFromQuotations"_s, u"linksToQuotations"_s, u"linksFromTags"_s })
        prefetchRelationship(context, quotations, name, &links);
    for (const QString &name :
         { u"linksToQuotations"_s, u"linksToTags"_s, u"linksToMemos"_s, u"linksFromMemos"_s })
        prefetchRelationship(context, memos, name, &links);

    QList<Platform::ManagedObject *> layers;
    prefetchRelationship(context, quotations, u"layer"_s, &layers);
    prefetchRelationship(context, layers, u"document"_s);
    // The links' rows (their ends and relations).
    prefetchRelationship(context, links, u"source"_s);
    if (!m_showIndirectEdges) {
        prefetchRelationship(context, documents, u"layers"_s);
        return;
    }
    // The ties to codes, a few documents at a time: their layers, quotations and codings read a
    // step at a time, each step walking what the one before it read, then each document's codes
    // gathered while those objects are still at hand (the pass asks for them later, for the
    // document's node and the groups that include it). Each document's codes are those
    // Pass::codesOfDocument() gathers.
    for (qsizetype at = 0; at < documents.size(); at += documentsPerTieChunk)
        gatherCodesOfDocuments(documents.mid(at, documentsPerTieChunk));
}

void VKTNetworkEditorAreaNodes::gatherCodesOfDocuments(
    const QList<Platform::ManagedObject *> &documents)
{
    Platform::ManagedObjectContext &context = *m_context;
    struct Ties
    {
        const VKTDocument *document = nullptr;
        QList<VKTLayer *> layers;
        QList<VKTQuotation *> quotations;
        QList<VKTTagQuotationLink *> codings;
    };
    std::vector<Ties> ties;
    for (Platform::ManagedObject *object : documents)
        if (const auto *document = dynamic_cast<const VKTDocument *>(object);
            document && !document->isDeleted() && !m_pass->codesByDocument.contains(document))
            ties.push_back({ document, {}, {}, {} });

    prefetchRelationship(context, documents, u"layers"_s);
    QList<Platform::ManagedObject *> read;
    for (Ties &tie : ties)
        for (VKTLayer *layer : tie.document->layers())
            if (layer && !layer->isDeleted()) {
                tie.layers.append(layer);
                read.append(layer);
            }

    prefetchRelationship(context, read, u"quotations"_s);
    read.clear();
    for (Ties &tie : ties)
        for (VKTLayer *layer : std::as_const(tie.layers))
            visitMembers<VKTQuotation>(layer, quotationsKey, [&](VKTQuotation *quotation) {
                if (!quotation->isDeleted()) {
                    tie.quotations.append(quotation);
                    read.append(quotation);
                }
            });

    prefetchRelationship(context, read, u"linksFromTags"_s);
    read.clear();
    for (Ties &tie : ties)
        for (VKTQuotation *quotation : std::as_const(tie.quotations))
            visitMembers<VKTTagQuotationLink>(quotation, linksFromTagsKey,
                                              [&](VKTTagQuotationLink *link) {
                                                  if (!link->isDeleted()) {
                                                      tie.codings.append(link);
                                                      read.append(link);
                                                  }
                                              });

    prefetchRelationship(context, read, u"source"_s);
    for (const Ties &tie : ties) {
        QList<VKTTag *> codes;
        QSet<VKTTag *> seen;
        for (const VKTTagQuotationLink *link : tie.codings)
            appendCode(codeOfCoding(link), codes, seen);
        m_pass->codesByDocument.insert(tie.document, codes);
    }
}

VKTNetworkEditorAreaNodes::Node VKTNetworkEditorAreaNodes::updateNodeViewModelForNode(VKTNode *node)
{
    Node model = m_nodeViewModelByNodeIDs.value(node->objectID());
    if (!model || model->representedObject() != node) {
        model = std::make_shared<VKTNKNodeViewModel>();
        model->setRepresentedObject(node);
        m_networkViewModel->addNodeViewModel(model);
        m_nodeViewModelByNodeIDs.insert(node->objectID(), model);
    }
    updateLayoutAttributesOfNodeViewModel(model, node);
    return model;
}

void VKTNetworkEditorAreaNodes::updateLayoutAttributesOfNodeViewModel(const Node &model,
                                                                      VKTNode *node)
{
    VKTEntity *entity = entityOfNode(node);
    model->setIcon(VKTNodeView::iconImage(*node));
    model->setTitlePrefix(VKTNodeView::titlePrefix(*node));
    model->setTitle(VKTNodeView::title(*node));
    if (entity && entity->hasCommentsRelationship()) {
        if (const auto *comment = dynamic_cast<const VKTComment *>(entity->currentComment()))
            model->setComment(comment->displayPlainText());
    }

    const VKTNodeLayoutAttributes stored = VKTNodeView::layoutAttributes(*node);
    const std::shared_ptr<VKTNKNodeLayoutAttributes> &attributes = model->layoutAttributes();
    // No node is drawn smaller than its view allows (an imported store may hold 0 by 0).
    const QSizeF smallest
        = VKTNKNodeView::minimumSizeShowingPreview(isPreviewable(entity) && stored.showsPreview);
    attributes->setFrame(QRectF(clamped(double(stored.x), -largestOrigin, largestOrigin),
                                clamped(double(stored.y), -largestOrigin, largestOrigin),
                                clamped(double(stored.width), smallest.width(), largestSize),
                                clamped(double(stored.height), smallest.height(), largestSize)));
    attributes->setZIndex(quint64(stored.zIndex));
    attributes->setPositionedManually(stored.positionedManually);
    attributes->setResizedManually(stored.resizedManually);

    switch (entity ? entity->entityType() : VKTEntityTypeUnknown) {
    case VKTEntityTypeDocument:
        model->setShape(shapeDocument);
        break;
    case VKTEntityTypeQuotation:
        model->setShape(shapeQuotation);
        break;
    case VKTEntityTypeMemo:
        model->setShape(shapeMemo);
        break;
    case VKTEntityTypeTag:
        model->setShape(shapeCode);
        break;
    case VKTEntityTypeGroup:
        model->setShape(shapeGroup);
        break;
    case VKTEntityTypeNetwork:
        model->setShape(shapeNetwork);
        break;
    default:
        break; // a layer keeps its shape
    }

    QColor foreground;
    QColor background;
    if (const VKTColor *color = colorOfEntity(entity)) {
        foreground = color->foregroundNSColor();
        background = color->backgroundNSColor();
    } else {
        foreground = entity && entity->entityType() == VKTEntityTypeTag
            ? QColor::fromRgbF(0.784f, 0.784f, 0.784f, 1.0f)
            : QColor::fromRgbF(0, 0, 0, 1.0f);
        background = QColor::fromRgbF(1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (isNodeViewModelDimmed(*model)) {
        foreground = withAlpha(foreground, dimmedNodeAlpha);
        background = withAlpha(background, dimmedNodeAlpha);
    }
    attributes->setForegroundColor(foreground);
    attributes->setBackgroundColor(background);

    updatePreviewOfNodeViewModel(model, entity, stored.showsPreview);
    model->setShowsComment(stored.showsComment);
}

void VKTNetworkEditorAreaNodes::updatePreviewOfNodeViewModel(const Node &model, VKTEntity *entity,
                                                             bool showsPreview)
{
    if (isPreviewable(entity) && showsPreview) {
        if (model->previewView())
            return;
        const std::shared_ptr<VKTProjectController> controller = m_projectController.lock();
        if (!controller)
            return;
        auto *area = new VKTEntityPreviewArea(controller, false, false, false, false,
                                              QColor::fromRgbF(0.975f, 0.975f, 0.975f, 1.0f));
        area->setDelegate(m_delegate);
        area->setEntity(entity);
        auto *container = new WZContainerView(Platform::Rect(0, 0, 100, 100));
        container->setChildViewController(area);
        m_previewAreas.insert(model->UUID(), area);
        m_previewViews.insert(model->UUID(), container);
        model->setPreviewView(container);
        model->setShowsPreview(true);
        return;
    }
    if (model->previewView()) {
        if (QWidget *preview = m_previewViews.take(model->UUID()))
            preview->deleteLater();
        if (VKTEntityPreviewArea *area = m_previewAreas.take(model->UUID()))
            area->deleteLater();
        model->setPreviewView(nullptr);
    }
    model->setShowsPreview(false);
}

void VKTNetworkEditorAreaNodes::updateEdgeViewModelsForNode(VKTNode *node, Edges &edges)
{
    const auto add = [&edges](const Edge &edge) {
        if (edge)
            edges.push_back(edge);
    };
    const auto addLinks = [&](const auto &links) {
        for (auto *link : links)
            if (link && !link->isDeleted())
                add(updateEdgeViewModelForLinkEntity(link));
    };
    VKTEntity *entity = entityOfNode(node);
    if (!entity || entity->isDeleted())
        return;

    if (dynamic_cast<VKTDocumentNode *>(node)) {
        auto *document = dynamic_cast<VKTDocument *>(entity);
        if (!document)
            return;
        for (VKTLayer *layer : document->layers())
            if (layer && !layer->isDeleted())
                add(updateEdgeViewModelForEdgeWithoutLink(nodeOfEntity(layer), node, false));
        for (VKTNode *quotationNode : m_pass->quotationNodesByDocument.value(document))
            add(updateEdgeViewModelForEdgeWithoutLink(quotationNode, node, true));
        if (m_showIndirectEdges) {
            for (VKTTag *code : m_pass->codesOfDocument(document))
                add(updateEdgeViewModelForEdgeWithoutLink(nodeOfEntity(code), node, true));
        }
    } else if (dynamic_cast<VKTEntityGroupNode *>(node)) {
        auto *group = dynamic_cast<VKTEntityGroup *>(entity);
        if (!group)
            return;
        QList<VKTEntity *> members = VKTEntityGroupQueries::allEntities(group).values();
        std::sort(members.begin(), members.end(),
                  [](const VKTEntity *a, const VKTEntity *b) { return a->compare(*b) < 0; });
        for (VKTEntity *member : std::as_const(members))
            add(updateEdgeViewModelForEdgeWithoutLink(nodeOfEntity(member), node, false));
        updateEdgeViewModelsForDocumentGroupNode(node, edges);
    } else if (dynamic_cast<VKTLayerNode *>(node)) {
        if (auto *layer = dynamic_cast<VKTLayer *>(entity))
            for (VKTQuotation *quotation : layer->quotations())
                if (quotation && !quotation->isDeleted())
                    add(updateEdgeViewModelForEdgeWithoutLink(nodeOfEntity(quotation), node,
                                                              false));
    } else if (dynamic_cast<VKTMemoNode *>(node)) {
        if (auto *memo = dynamic_cast<VKTMemo *>(entity)) {
            addLinks(memo->linksToQuotations());
            addLinks(memo->linksToTags());
            addLinks(memo->linksToMemos());
            addLinks(memo->linksFromMemos());
        }
    } else if (dynamic_cast<VKTQuotationNode *>(node)) {
        if (auto *quotation = dynamic_cast<VKTQuotation *>(entity)) {
            addLinks(quotation->linksFromQuotations());
            addLinks(quotation->linksToQuotations());
            addLinks(quotation->linksFromTags());
        }
    } else if (dynamic_cast<VKTTagNode *>(node)) {
        if (auto *code = dynamic_cast<VKTTag *>(entity)) {
            addLinks(code->linksFromTags());
            addLinks(code->linksToTags());
        }
    }
}

void VKTNetworkEditorAreaNodes::updateEdgeViewModelsForDocumentGroupNode(VKTNode *groupNode,
                                                                         Edges &edges)
{
    // The ties are asked for once per code node of the network; they do not depend on which
    // code node asks, so a network with code nodes gets them once, one without none.
    auto *group = dynamic_cast<VKTEntityGroup *>(entityOfNode(groupNode));
    if (!m_showIndirectEdges || !isDocumentGroup(group) || !m_pass->hasCodeNodes)
        return;
    auto found = m_pass->codesByDocumentGroup.constFind(group);
    if (found == m_pass->codesByDocumentGroup.cend()) {
        QList<VKTTag *> codes;
        QSet<VKTTag *> seen;
        for (VKTDocument *document : group->includedDocuments())
            if (document && !document->isDeleted())
                for (VKTTag *code : m_pass->codesOfDocument(document))
                    if (!seen.contains(code)) {
                        seen.insert(code);
                        codes.append(code);
                    }
        found = m_pass->codesByDocumentGroup.insert(group, codes);
    }
    const Node groupModel = nodeViewModelForNode(groupNode);
    for (VKTTag *code : found.value()) {
        auto *codeNode = nodeOfEntity(code);
        const Node codeModel = nodeViewModelForNode(codeNode);
        if (!codeModel || !groupModel)
            continue;
        // Only edges without a link join a group and a code; either way round, the code's first.
        const Edge toGroup = m_pass->edge(codeModel, groupModel, nullptr);
        const Edge fromGroup = m_pass->edge(groupModel, codeModel, nullptr);
        Edge joining = toGroup ? toGroup : fromGroup;
        if (toGroup && fromGroup) {
            for (const Edge &edge : codeModel->edges()) {
                if (edge == toGroup || edge == fromGroup) {
                    joining = edge;
                    break;
                }
            }
        }
        if (joining)
            edges.push_back(joining);
        else if (const Edge made = updateEdgeViewModelForEdgeWithoutLink(codeNode, groupNode, true))
            edges.push_back(made);
    }
}

VKTNetworkEditorAreaNodes::Edge
VKTNetworkEditorAreaNodes::updateEdgeViewModelForLinkEntity(VKTLink *link)
{
    const Node source = nodeViewModelForEntity(link->sourceEntity());
    const Node target = nodeViewModelForEntity(link->targetEntity());
    if (!source || !target)
        return nullptr;
    Edge edge = m_pass->edge(source, target, link);
    if (!edge) {
        edge = m_networkViewModel->addEdgeViewModelLeavingSiblings(source, target, link);
        if (!edge)
            return nullptr;
        m_pass->index(edge);
        // The siblings take their places by their order again.
        Pass::Pair &pair = m_pass->pair(source, target);
        pair.added = true;
        pair.spread = false;
    }
    updateStyleForEdgeViewModel(edge);
    return edge;
}

VKTNetworkEditorAreaNodes::Edge
VKTNetworkEditorAreaNodes::updateEdgeViewModelForEdgeWithoutLink(VKTNode *from, VKTNode *to,
                                                                 bool indirect)
{
    if (!from || !to || from->isDeleted() || to->isDeleted()
        || from->toOne(u"network"_s) != to->toOne(u"network"_s))
        return nullptr;
    const Node tail = nodeViewModelForNode(from);
    const Node head = nodeViewModelForNode(to);
    if (!tail || !head)
        return nullptr;
    Pass::Pair *pair = nullptr;
    Edge edge = m_pass->edge(tail, head, nullptr);
    if (!edge) {
        edge = m_networkViewModel->addEdgeViewModelLeavingSiblings(tail, head, nullptr);
        if (!edge)
            return nullptr;
        m_pass->index(edge);
        pair = &m_pass->pair(tail, head);
        pair->added = true;
    }
    edge->setIndirect(indirect);
    updateStyleForEdgeViewModel(edge);
    (pair ? *pair : m_pass->pair(tail, head)).spread = true;
    return edge;
}

void VKTNetworkEditorAreaNodes::adjustOffsetsOfEdgeViewModelSiblings(const Node &from,
                                                                     const Node &to)
{
    Edge edge;
    for (const Edge &candidate : from->edges()) {
        if (candidate->head() == to) {
            edge = candidate;
            break;
        }
    }
    if (!edge)
        return;
    std::vector<Edge> listed { edge };
    for (const Edge &sibling : edge->siblingEdges())
        if (sibling && sibling != edge)
            listed.push_back(sibling);
    if (listed.size() == 1) {
        edge->layoutAttributes()->setOffset(0);
        return;
    }
    const double middle = double(listed.size() - 1) / 2.0;
    for (size_t i = 0; i < listed.size(); ++i)
        listed[i]->layoutAttributes()->setOffset((double(i) - middle) * siblingSpacing);
}

QColor VKTNetworkEditorAreaNodes::presetColor(qint64 preset) const
{
    if (m_pass) {
        if (const auto known = m_pass->presetColors.constFind(preset);
            known != m_pass->presetColors.cend())
            return known.value();
    }
    const VKTColor *color = VKTColor::colorForPreset(preset, m_context);
    const QColor found = color ? color->foregroundNSColor() : QColor();
    if (m_pass)
        m_pass->presetColors.insert(preset, found);
    return found;
}

void VKTNetworkEditorAreaNodes::updateStyleForEdgeViewModel(const Edge &edge)
{
    const std::shared_ptr<VKTNKEdgeLayoutAttributes> &attributes = edge->layoutAttributes();
    const Node head = edge->head();
    const Node tail = edge->tail();
    const VKTEntityType headType = typeOfNodeViewModel(head.get());
    const VKTEntityType tailType = typeOfNodeViewModel(tail.get());
    // Whether the edge joins a \a first and a \a second, whichever is the head.
    const auto joins = [&](VKTEntityType first, VKTEntityType second) {
        return (headType == first && tailType == second)
            || (headType == second && tailType == first);
    };
    const auto *link = dynamic_cast<VKTLink *>(edge->representedObject());
    const auto *relation = link ? dynamic_cast<VKTRelation *>(link->relationObject()) : nullptr;
    if (link && !relation) {
        // A link whose relation went (cleared, an undo) looks as one that never had one: no
        // title, so no label, and the line of a new edge.
        const VKTNKEdgeLayoutAttributes plain;
        attributes->setLineWidth(plain.lineWidth());
        attributes->setDashed(plain.isDashed());
        attributes->setDrawsArrowToHead(plain.drawsArrowToHead());
        attributes->setDrawsArrowToTail(plain.drawsArrowToTail());
        attributes->setDrawsDoubleArrows(plain.drawsDoubleArrows());
        edge->setTitle(QString());
    }

    QColor color = defaultEdgeColor();
    if (relation) {
        const VKTColor *relationColor = relation->color();
        color = relationColor ? relationColor->foregroundNSColor() : QColor();
        attributes->setLineWidth(double(relation->lineWidthValue()));
        if (relation->lineStyleValue() == 1)
            attributes->setDashed(true);
        else if (relation->lineStyleValue() == 0)
            attributes->setDashed(false);
        attributes->setDrawsArrowToHead(true);
        attributes->setDrawsArrowToTail(relation->symmetricValue());
        attributes->setDrawsDoubleArrows(relation->transitiveValue());
        switch (relation->relationTypeValue()) {
        case VKTRelationTypeMemoTag:
            attributes->setDrawsArrowToHead(false);
            attributes->setDrawsArrowToTail(true);
            break;
        case VKTRelationTypeMemoQuotation:
            attributes->setDrawsArrowToHead(true);
            attributes->setDrawsArrowToTail(false);
            break;
        case VKTRelationTypeMemoMemo:
            attributes->setDrawsArrowToHead(false);
            attributes->setDrawsArrowToTail(false);
            break;
        default:
            break;
        }
        const VKTLinkType type = link->linkType();
        if (type != VKTLinkTypeTagQuotation && type != VKTLinkTypeMemoTag
            && type != VKTLinkTypeMemoQuotation && type != VKTLinkTypeMemoMemo)
            edge->setTitle(relation->name());
    } else if (edge->isIndirect()) {
        attributes->setDashed(true);
        attributes->setDrawsArrowToHead(false);
        attributes->setDrawsArrowToTail(false);
        attributes->setDrawsDoubleArrows(false);
        const bool documentGroupEnd
            = (headType == VKTEntityTypeGroup && isDocumentGroup(entityOfNodeViewModel(head.get())))
            || (tailType == VKTEntityTypeGroup
                && isDocumentGroup(entityOfNodeViewModel(tail.get())));
        if (joins(VKTEntityTypeQuotation, VKTEntityTypeDocument))
            color = presetColor(presetBlack);
        else if (joins(VKTEntityTypeTag, VKTEntityTypeDocument)
                 || (joins(VKTEntityTypeTag, VKTEntityTypeGroup) && documentGroupEnd))
            color = presetColor(presetLightBlue);
    } else if (joins(VKTEntityTypeQuotation, VKTEntityTypeLayer)) {
        color = presetColor(presetLightGreen);
    } else if (joins(VKTEntityTypeLayer, VKTEntityTypeDocument)) {
        color = presetColor(presetDarkGreen);
    } else if (headType == VKTEntityTypeGroup || tailType == VKTEntityTypeGroup) {
        attributes->setDashed(true);
        color = presetColor(presetRed);
    }
    if ((head && isNodeViewModelDimmed(*head)) || (tail && isNodeViewModelDimmed(*tail)))
        color = withAlpha(color, dimmedEdgeAlpha);
    attributes->setColor(color);
}

bool VKTNetworkEditorAreaNodes::isNodeViewModelDimmed(const VKTNKNodeViewModel &model)
{
    if (!m_filtersActive)
        return false;
    VKTEntity *entity = entityOfNodeViewModel(&model);
    const std::shared_ptr<VKTProjectController> controller = m_projectController.lock();
    if (!entity || !controller)
        return false;
    const VKTResultType type = resultTypeOfEntity(entity);
    const QString typeKey = u"%1/%2"_s.arg(type.entityType).arg(type.itemEntityType);
    QList<VKTConcreteEntityFilterPointer> filters;
    if (m_pass && m_pass->filtersByResultType.contains(typeKey)) {
        filters = m_pass->filtersByResultType.value(typeKey);
    } else {
        for (const VKTEntityFilterPointer &filter : controller->globalFilters())
            if (filter)
                if (const auto concrete = filter->concreteEntityFilterForResultType(type))
                    filters.append(concrete);
        if (m_pass)
            m_pass->filtersByResultType.insert(typeKey, filters);
    }
    for (const VKTConcreteEntityFilterPointer &filter : std::as_const(filters)) {
        if (m_globalFilterEditorArea
            && !m_globalFilterEditorArea->isEnableOfConcreteEntityFilter(filter))
            continue;
        QSet<VKTEntity *> kept;
        if (m_pass && m_pass->filterResults.contains(filter.get())) {
            kept = m_pass->filterResults.value(filter.get());
        } else {
            const auto term = filter->queryTerm();
            const auto computation
                = term ? term->computationQueryTermForManagedObjectContext(m_context) : nullptr;
            kept = computation ? computation->result() : QSet<VKTEntity *>();
            if (m_pass)
                m_pass->filterResults.insert(filter.get(), kept);
        }
        if (!kept.contains(entity))
            return true;
    }
    return false;
}
