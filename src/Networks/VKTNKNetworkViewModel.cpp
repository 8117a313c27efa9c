/*
 * Holds a network's nodes and edges in order, each list paired with a hash from UUID to position,
 * and keeps the links between them consistent as members come and go. Adding an edge enters it at
 * both end nodes and in the network, then refreshes the siblings; removal undoes these steps.
 * Archives store the members in dictionaries keyed by UUID text. Decoding fills both lists first
 * and only then turns the archived UUIDs of edge ends into pointers, dropping edges whose ends
 * cannot be found.
 */
#include "Networks/VKTNKNetworkViewModel.h"

#include "Networks/VKTNKArchiving_p.h"
#include "Networks/VKTNKEdgeLayoutAttributes.h"
#include "Networks/VKTNKEdgeViewModel.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"
#include "Networks/VKTNKNodeViewModel.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/Error.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// These helpers keep one invariant: indexes maps each item's UUID to its position in items. The
// vector and the hash must therefore change together, and a stored item's UUID must not change. An
// item whose UUID is already present takes over the old one's place, so the order and the other
// positions stay valid.
template<class T>
void insertOrdered(std::vector<std::shared_ptr<T>> &items, QHash<QUuid, qsizetype> &indexes,
                   const std::shared_ptr<T> &item)
{
    const auto found = indexes.constFind(item->UUID());
    if (found != indexes.constEnd()) {
        items[size_t(*found)] = item;
        return;
    }
    // The size before push_back is the position that the new item is about to get.
    indexes.insert(item->UUID(), qsizetype(items.size()));
    items.push_back(item);
}

template<class T>
void removeOrdered(std::vector<std::shared_ptr<T>> &items, QHash<QUuid, qsizetype> &indexes,
                   const QUuid &uuid)
{
    const auto found = indexes.constFind(uuid);
    if (found == indexes.constEnd())
        return;
    // The position is read before the erase, which invalidates the iterator.
    const size_t at = size_t(*found);
    indexes.erase(found);
    items.erase(items.begin() + qsizetype(at));
    // Every item behind the gap moves down by one and needs its index rewritten. Removing B from
    // A, B, C moves C from 2 to 1. The cost grows with the number of items behind the removed one.
    for (size_t i = at; i < items.size(); ++i)
        indexes[items[i]->UUID()] = qsizetype(i);
}

template<class T>
std::shared_ptr<T> lookup(const std::vector<std::shared_ptr<T>> &items,
                          const QHash<QUuid, qsizetype> &indexes, const QUuid &uuid)
{
    const auto found = indexes.constFind(uuid);
    return found == indexes.constEnd() ? nullptr : items[size_t(*found)];
}

} // namespace

VKTNKNetworkViewModel::VKTNKNetworkViewModel() = default;

VKTNKNetworkViewModel::~VKTNKNetworkViewModel() = default;

std::shared_ptr<VKTNKNetworkViewModel> VKTNKNetworkViewModel::self()
{
    // The result is null when no shared_ptr owns the network, for instance one on the stack;
    // members added to it then get a null network.
    return std::static_pointer_cast<VKTNKNetworkViewModel>(weak_from_this().lock());
}

void VKTNKNetworkViewModel::addNodeViewModel(const std::shared_ptr<VKTNKNodeViewModel> &node)
{
    if (!node)
        return;
    insertOrdered(m_nodes, m_nodeIndexes, node);
    node->setNetwork(self());
}

void VKTNKNetworkViewModel::removeNodeViewModel(const std::shared_ptr<VKTNKNodeViewModel> &node)
{
    if (!node)
        return;
    const auto edges = node->edges(); // a copy: the list shrinks meanwhile
    // The edges go first, through the full removal, so that the nodes at their other ends and
    // their sibling edges are updated as well.
    for (const auto &edge : edges)
        removeEdgeViewModel(edge);
    node->setNetwork(nullptr);
    // The stored node is compared by pointer. If another node with the same UUID has taken this
    // one's place, it stays in the network.
    if (lookup(m_nodes, m_nodeIndexes, node->UUID()) == node)
        removeOrdered(m_nodes, m_nodeIndexes, node->UUID());
}

std::shared_ptr<VKTNKNodeViewModel>
VKTNKNetworkViewModel::nodeViewModelForUUID(const QUuid &uuid) const
{
    return lookup(m_nodes, m_nodeIndexes, uuid);
}

std::shared_ptr<VKTNKEdgeViewModel> VKTNKNetworkViewModel::addEdgeViewModelFromNodeViewModel(
    const std::shared_ptr<VKTNKNodeViewModel> &from, const std::shared_ptr<VKTNKNodeViewModel> &to,
    Platform::Object *representedObject)
{
    auto edge = addEdgeViewModelLeavingSiblings(from, to, representedObject);
    if (!edge)
        return nullptr;
    // The new edge works out its siblings first, because the loop reads that list to find the
    // edges that have to refresh theirs.
    edge->updateSiblings();
    for (const auto &sibling : edge->siblingEdges())
        sibling->updateSiblings();
    return edge;
}

std::shared_ptr<VKTNKEdgeViewModel> VKTNKNetworkViewModel::addEdgeViewModelLeavingSiblings(
    const std::shared_ptr<VKTNKNodeViewModel> &from, const std::shared_ptr<VKTNKNodeViewModel> &to,
    Platform::Object *representedObject)
{
    // make() takes the head before the tail, the reverse of this method's parameters. It runs
    // before anything is changed, so a null result leaves both nodes and the network as they were.
    auto edge = VKTNKEdgeViewModel::make(to, from);
    if (!edge)
        return nullptr;
    edge->setRepresentedObject(representedObject);
    from->addEdgeToNode(edge, to.get());
    to->addEdgeFromNode(edge, from.get());
    // This method refreshes no siblings. After adding several edges between two nodes this way,
    // one call of updateSiblingsOfEdgesFromNodeViewModel() brings them up to date together.
    insertOrdered(m_edges, m_edgeIndexes, edge);
    edge->setNetwork(self());
    return edge;
}

void VKTNKNetworkViewModel::updateSiblingsOfEdgesFromNodeViewModel(
    const std::shared_ptr<VKTNKNodeViewModel> &from, const std::shared_ptr<VKTNKNodeViewModel> &to)
{
    if (!from || !to)
        return;
    // In the head's order, as updateSiblings() collects them.
    std::vector<std::shared_ptr<VKTNKEdgeViewModel>> edges;
    // Direction counts. With two edges A→B and one B→A, a call for A and B collects the first two
    // and leaves out the third.
    for (const auto &edge : to->edges())
        if (edge->hasHead(to) && edge->hasTail(from))
            edges.push_back(edge);
    VKTNKEdgeViewModel::updateSiblingsOfEdges(edges);
}

void VKTNKNetworkViewModel::removeEdgeViewModel(const std::shared_ptr<VKTNKEdgeViewModel> &edge)
{
    if (!edge)
        return;
    // The copy is taken while the edge is still attached; it names the edges to refresh at the
    // end.
    const auto siblings = edge->siblingEdges();
    // An edge may have lost an end, so each end is detached only if it still exists.
    if (const auto tail = edge->tail())
        tail->removeEdge(edge.get());
    if (const auto head = edge->head())
        head->removeEdge(edge.get());
    edge->setNetwork(nullptr);
    // As with nodes, the edge is erased only if it is the very object stored under its UUID.
    if (lookup(m_edges, m_edgeIndexes, edge->UUID()) == edge)
        removeOrdered(m_edges, m_edgeIndexes, edge->UUID());
    // The refresh has to come after the edge has left its nodes. updateSiblings() collects from
    // the head's edges, so an earlier call would find the removed edge again.
    for (const auto &sibling : siblings)
        sibling->updateSiblings();
}

std::shared_ptr<VKTNKEdgeViewModel>
VKTNKNetworkViewModel::edgeViewModelForUUID(const QUuid &uuid) const
{
    return lookup(m_edges, m_edgeIndexes, uuid);
}

std::vector<QUuid> VKTNKNetworkViewModel::edgeViewModelUUIDs() const
{
    // The UUIDs follow the order of m_edges: the order of adding, or that of the keys after
    // decoding.
    std::vector<QUuid> result;
    result.reserve(m_edges.size());
    for (const auto &edge : m_edges)
        result.push_back(edge->UUID());
    return result;
}

QString VKTNKNetworkViewModel::description() const
{
    // The generic lambda serves both vectors, and an empty one gives "()".
    auto list = [](const auto &items) {
        QStringList texts;
        for (const auto &item : items)
            texts.append(VKTNKArchiving::uuidText(item->UUID()));
        return u"("_s + texts.join(u", "_s) + u")"_s;
    };
    return u"%1\nnodeViewModels: %2\nedgeViewModels: %3"_s.arg(
        baseDescription("VKTNKNetworkViewModel"), list(m_nodes), list(m_edges));
}

QString VKTNKNetworkViewModel::classNameForKeyedArchiver() const
{
    return u"VKTNKNetworkViewModel"_s;
}

void VKTNKNetworkViewModel::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    // The dictionaries are keyed by the members' UUID texts: archived dictionaries take string
    // keys. The network's own UUID is not written.
    QVariantMap nodes;
    // QVariantMap sorts by key, so the order of m_nodes is not archived. A decoded network lists
    // its nodes, and likewise its edges, in the order of their UUID texts.
    for (const auto &node : m_nodes)
        nodes.insert(VKTNKArchiving::uuidText(node->UUID()),
                     QVariant::fromValue(Platform::CodingPtr(node)));
    QVariantMap edges;
    for (const auto &edge : m_edges)
        edges.insert(VKTNKArchiving::uuidText(edge->UUID()),
                     QVariant::fromValue(Platform::CodingPtr(edge)));
    coder.encodeObject(nodes, u"mutableNodes"_s);
    coder.encodeObject(edges, u"mutableEdges"_s);
}

namespace {

// The members of the dictionary under \a key, each of class T and stored under its own UUID.
template<class T>
bool decodeMembers(Platform::KeyedUnarchiver &coder, const QString &key,
                   std::vector<std::shared_ptr<T>> &out)
{
    const QVariant value = coder.decodeObjectForKey(key);
    if (!coder.error().isNull())
        return false;
    // A missing dictionary is not an error: it counts as one without members, and out stays empty.
    if (!value.isValid())
        return true;
    if (value.typeId() != QMetaType::QVariantMap) {
        VKTNKArchiving::fail(coder, u"“%1” is not a dictionary"_s.arg(key));
        return false;
    }
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // The conversion is tested first, since a dictionary may hold plain values; the dynamic
        // cast then gives null for an object of another class.
        auto member = it->canConvert<Platform::CodingPtr>()
            ? std::dynamic_pointer_cast<T>(it->value<Platform::CodingPtr>())
            : nullptr;
        // Map keys are unique and each must equal its member's UUID text, so no two accepted
        // members share a UUID. When decode() inserts them, none can replace another.
        if (!member || VKTNKArchiving::uuidText(member->UUID()) != it.key()) {
            VKTNKArchiving::fail(coder, u"“%1” holds a member of the wrong kind or key"_s.arg(key));
            return false;
        }
        out.push_back(std::move(member));
    }
    return true;
}

} // namespace

Platform::CodingPtr VKTNKNetworkViewModel::decode(Platform::KeyedUnarchiver &coder)
{
    auto network = std::make_shared<VKTNKNetworkViewModel>();
    std::vector<std::shared_ptr<VKTNKNodeViewModel>> nodes;
    std::vector<std::shared_ptr<VKTNKEdgeViewModel>> edges;
    // Either failure abandons the whole network; a partly read one is never returned.
    if (!decodeMembers(coder, u"mutableNodes"_s, nodes)
        || !decodeMembers(coder, u"mutableEdges"_s, edges))
        return nullptr;
    // The members go straight into the lists instead of through the add methods, because the edges
    // know their ends only by archived UUID at this point.
    for (const auto &node : nodes)
        insertOrdered(network->m_nodes, network->m_nodeIndexes, node);
    for (const auto &edge : edges)
        insertOrdered(network->m_edges, network->m_edgeIndexes, edge);
    // This has to follow both loops: it looks up nodes through m_nodeIndexes and walks m_edges.
    network->resolveArchivedReferences();
    return network;
}

void VKTNKNetworkViewModel::resolveArchivedReferences()
{
    // Layout attributes have UUIDs of their own, and an edge's attributes refer to the node
    // attributes by those, so they need a separate table.
    QHash<QUuid, std::shared_ptr<VKTNKNodeLayoutAttributes>> nodeAttributes;
    for (const auto &node : m_nodes)
        nodeAttributes.insert(node->layoutAttributes()->UUID(), node->layoutAttributes());
    // A null UUID or one that is not in the table gives a null pointer, which makes the loop below
    // drop the edge.
    auto attributesFor
        = [&](const QUuid &uuid) { return uuid.isNull() ? nullptr : nodeAttributes.value(uuid); };

    // An edge stays when its nodes and its attributes' nodes are nodes of this archive.
    std::vector<std::shared_ptr<VKTNKEdgeViewModel>> kept;
    QSet<const VKTNKEdgeViewModel *> keptEdges;
    QSet<const VKTNKEdgeLayoutAttributes *> keptAttributes;
    for (const auto &edge : m_edges) {
        const auto head
            = edge->m_archivedHead.isNull() ? nullptr : nodeViewModelForUUID(edge->m_archivedHead);
        const auto tail
            = edge->m_archivedTail.isNull() ? nullptr : nodeViewModelForUUID(edge->m_archivedTail);
        const auto &attributes = edge->m_layoutAttributes;
        // In an archive with nodes A and B, an edge from A to an absent C is skipped here and so
        // disappears from the network.
        if (!head || !tail || !attributes)
            continue;
        const auto headAttributes = attributesFor(attributes->m_archivedHead);
        const auto tailAttributes = attributesFor(attributes->m_archivedTail);
        if (!headAttributes || !tailAttributes)
            continue;
        // The ends are assigned only after all lookups have succeeded, so a kept edge has both
        // nodes and both attribute ends.
        edge->m_head = head;
        edge->m_tail = tail;
        attributes->m_head = headAttributes;
        attributes->m_tail = tailAttributes;
        // The vector shares ownership, which keeps these edges alive when m_edges is cleared
        // below. The two sets hold bare pointers for fast tests.
        kept.push_back(edge);
        keptEdges.insert(edge.get());
        keptAttributes.insert(attributes.get());
    }
    // The list is rebuilt so that its positions have no gaps: if the second of three edges was
    // dropped, the first and third get the indexes 0 and 1.
    m_edges.clear();
    m_edgeIndexes.clear();
    for (const auto &edge : kept)
        insertOrdered(m_edges, m_edgeIndexes, edge);

    // The nodes list only kept edges that touch them.
    for (const auto &node : m_nodes) {
        // The test is by object, not by UUID, so an edge that only a node's list holds is removed.
        // A kept edge B→C listed at node A goes too, as A is neither of its ends. The ends must
        // already be resolved for this.
        std::erase_if(node->m_edges, [&](const std::shared_ptr<VKTNKEdgeViewModel> &edge) {
            return !keptEdges.contains(edge.get())
                || (edge->head() != node && edge->tail() != node);
        });
        const auto &own = node->layoutAttributes();
        // The layout attributes carry their own lists of edges, parallel to those of the nodes,
        // and get the same filter.
        std::erase_if(own->m_edges, [&](const std::shared_ptr<VKTNKEdgeLayoutAttributes> &edge) {
            return !keptAttributes.contains(edge.get())
                || (edge->headLayoutAttributes() != own && edge->tailLayoutAttributes() != own);
        });
    }
}

void VKTNKNetworkViewModel::registerArchivedClasses()
{
    const QStringList base { u"NSObject"_s };
    // The registered name has to match the one classNameForKeyedArchiver() gives, since the
    // archive identifies the object's class by it.
    Platform::KeyedUnarchiver::registerClass(u"VKTNKNetworkViewModel"_s, base,
                                             &VKTNKNetworkViewModel::decode);
    Platform::KeyedUnarchiver::registerClass(u"VKTNKNodeViewModel"_s, base,
                                             &VKTNKNodeViewModel::decode);
    Platform::KeyedUnarchiver::registerClass(u"VKTNKEdgeViewModel"_s, base,
                                             &VKTNKEdgeViewModel::decode);
}

QByteArray VKTNKNetworkViewModel::archivedData(const VKTNKNetworkViewModel &network,
                                               Platform::Error *error)
{
    // The archiver holds objects by shared pointer; the network is lent for the call.
    const Platform::CodingPtr root(const_cast<VKTNKNetworkViewModel *>(&network),
                                   [](Platform::Coding *) {});
    // The root pointer has an empty deleter, so releasing it does not destroy the network. It must
    // not be kept beyond this call, as it does not own what it points to.
    return Platform::KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(root), false,
                                                               error);
}

std::shared_ptr<VKTNKNetworkViewModel>
VKTNKNetworkViewModel::unarchivedNetwork(const QByteArray &data, Platform::Error *error)
{
    // The classes have to be registered before decoding starts, or the unarchiver could not match
    // the archived names to decode functions.
    VKTNKArchiving::registerClasses();
    Platform::Error failure;
    const QVariant root = Platform::KeyedUnarchiver::unarchivedObject(data, false, {}, &failure);
    std::shared_ptr<VKTNKNetworkViewModel> network;
    if (failure.isNull() && root.canConvert<Platform::CodingPtr>())
        network
            = std::dynamic_pointer_cast<VKTNKNetworkViewModel>(root.value<Platform::CodingPtr>());
    // Data that decodes without error but has another kind of object at its root is reported as
    // corrupt, so a null result comes with an error.
    if (!network && failure.isNull())
        failure = Platform::Error::make(Platform::CocoaErrorDomain, Platform::CoderReadCorruptError,
                                        u"The data holds no network."_s);
    // The caller's error is written only on failure and may be null; after a success it keeps its
    // earlier value.
    if (!network && error)
        *error = failure;
    return network;
}
