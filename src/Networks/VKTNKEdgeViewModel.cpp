/*
 * Ties an edge to its two nodes and spreads parallel edges apart. An edge begins either in make(),
 * with live nodes and fresh layout attributes, or in decode(), which keeps just the archived node
 * UUIDs and leaves the node references for the network to fill in. Once the nodes list their
 * edges, updateSiblings() works out the siblings of one edge, and updateSiblingsOfEdges() does it
 * for a whole group; both sort the group, number it and turn each number into an offset around
 * zero. Sibling lists are weak, so an edge does not keep its siblings alive.
 */
#include "Networks/VKTNKEdgeViewModel.h"

#include "Networks/VKTNKArchiving_p.h"
#include "Networks/VKTNKEdgeLayoutAttributes.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"
#include "Networks/VKTNKNodeViewModel.h"

#include "ModelKit/Model/VKTEntity.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The represented objects' own order when both are entities, else none (0).
int representedOrder(const VKTNKEdgeViewModel &a, const VKTNKEdgeViewModel &b)
{
    // The cast gives null for a null object as well as for one that is no entity, so an edge
    // without a represented object also falls back to the UUID order.
    const auto *left = dynamic_cast<const VKTEntity *>(a.representedObject());
    const auto *right = dynamic_cast<const VKTEntity *>(b.representedObject());
    if (!left || !right)
        return 0;
    return left->compare(*right);
}

// The siblings' order: the represented objects' order, then the UUIDs, so that equal links keep
// the same places in every run, whatever order the edges were added in (a total order).
bool siblingsBefore(const VKTNKEdgeViewModel *a, const VKTNKEdgeViewModel *b)
{
    const int order = representedOrder(*a, *b);
    if (order != 0)
        return order < 0;
    // Compares the UUIDs byte by byte. An edge compared with itself gives false, as std::sort
    // requires.
    return a->UUID().toRfc4122() < b->UUID().toRfc4122();
}

} // namespace

std::shared_ptr<VKTNKEdgeViewModel>
VKTNKEdgeViewModel::make(const std::shared_ptr<VKTNKNodeViewModel> &head,
                         const std::shared_ptr<VKTNKNodeViewModel> &tail)
{
    if (!head || !tail)
        return nullptr;
    // The constructor is private, which std::make_shared could not call, hence the plain new. It
    // also dereferences both nodes, so the null check has to come first.
    return std::shared_ptr<VKTNKEdgeViewModel>(new VKTNKEdgeViewModel(head, tail));
}

VKTNKEdgeViewModel::VKTNKEdgeViewModel(const std::shared_ptr<VKTNKNodeViewModel> &head,
                                       const std::shared_ptr<VKTNKNodeViewModel> &tail)
    : m_head(head)
    , m_tail(tail)
    , m_layoutAttributes(std::make_shared<VKTNKEdgeLayoutAttributes>(head->layoutAttributes(),
                                                                     tail->layoutAttributes()))
{
    // This is the one place that copies the edge's UUID to its attributes; decode() takes the
    // attributes as the archive gives them.
    m_layoutAttributes->setUUID(UUID());
}

// Leaves both node references and the layout attributes empty for decode() to fill, which is why
// other methods test m_layoutAttributes before using it.
VKTNKEdgeViewModel::VKTNKEdgeViewModel(FromArchive tag)
    : VKTNKViewModelChildObject(tag)
{ }

VKTNKEdgeViewModel::~VKTNKEdgeViewModel() = default;

// The result can be shorter than siblings(): dead entries are skipped here but stay in m_siblings
// until the next update.
std::vector<std::shared_ptr<VKTNKEdgeViewModel>> VKTNKEdgeViewModel::siblingEdges() const
{
    std::vector<std::shared_ptr<VKTNKEdgeViewModel>> result;
    result.reserve(m_siblings.size());
    for (const auto &sibling : m_siblings) {
        if (auto edge = sibling.lock())
            result.push_back(std::move(edge));
    }
    return result;
}

// Renumbers the whole group but sets the offset of this edge alone. The siblings' own lists and
// offsets stay as they were until each of them is updated too.
bool VKTNKEdgeViewModel::updateSiblings()
{
    const auto head = m_head.lock();
    const auto tail = m_tail.lock();
    std::vector<std::shared_ptr<VKTNKEdgeViewModel>> siblings;
    auto collect = [&](const std::shared_ptr<VKTNKNodeViewModel> &node) {
        if (!node)
            return;
        for (const auto &edge : node->edges()) {
            // The comparison is by ownership. A node that has died locks to null here, and null
            // does not match a reference to a dead node, so such an edge finds no siblings.
            if (edge.get() == this || !edge->hasHead(head) || !edge->hasTail(tail))
                continue;
            // An edge can turn up twice, for instance when head and tail are the same node and its
            // list is walked two times.
            if (std::find(siblings.begin(), siblings.end(), edge) == siblings.end())
                siblings.push_back(edge);
        }
    };
    collect(head);
    collect(tail);
    // Has to run before m_siblings is overwritten, or the new list would be compared with itself.
    // Only the counts are compared, so one sibling exchanged for another gives false.
    const bool changed = siblings.size() != siblingEdges().size();
    m_siblings.assign(siblings.begin(), siblings.end());

    std::vector<VKTNKEdgeViewModel *> list;
    list.reserve(siblings.size() + 1);
    for (const auto &edge : siblings)
        list.push_back(edge.get());
    list.push_back(this);
    std::sort(list.begin(), list.end(), siblingsBefore);
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->m_siblingIndex = quint64(i);
    // Centres the group on zero. With three edges the offsets are -15, 0 and 15, with two -7.5 and
    // 7.5, and a lone edge gets 0.
    if (m_layoutAttributes)
        m_layoutAttributes->setOffset(double(m_siblingIndex) * VKTNKEdgeDefaultOffset
                                      - double(siblings.size()) * VKTNKEdgeDefaultOffset * 0.5);
    return changed;
}

// Entries must be non-null and distinct: each is dereferenced and takes a place in the numbering.
void VKTNKEdgeViewModel::updateSiblingsOfEdges(
    const std::vector<std::shared_ptr<VKTNKEdgeViewModel>> &edges)
{
    std::vector<VKTNKEdgeViewModel *> list;
    list.reserve(edges.size());
    for (const auto &edge : edges)
        list.push_back(edge.get());
    std::sort(list.begin(), list.end(), siblingsBefore);
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->m_siblingIndex = quint64(i);
    // For an empty list this is -1, but the loop that uses it does not run then.
    const double siblings = double(edges.size()) - 1;
    for (const auto &edge : edges) {
        edge->m_siblings.clear();
        edge->m_siblings.reserve(edges.size() - 1);
        // The siblings keep the order of the given list, not the sorted one; the sort decides only
        // index and offset.
        for (const auto &other : edges)
            if (other != edge)
                edge->m_siblings.emplace_back(other);
        if (edge->m_layoutAttributes)
            edge->m_layoutAttributes->setOffset(double(edge->m_siblingIndex)
                                                    * VKTNKEdgeDefaultOffset
                                                - siblings * VKTNKEdgeDefaultOffset * 0.5);
    }
}

QString VKTNKEdgeViewModel::description() const
{
    auto uuid = [](const std::shared_ptr<VKTNKNodeViewModel> &node) {
        return node ? VKTNKArchiving::uuidText(node->UUID()) : u"(null)"_s;
    };
    // The position is shown counting from one: index 0 with two living siblings reads "1. of 3
    // siblings".
    return u"%1\nhead: %2\ntail: %3\nlayoutAttributes: %4\n%5. of %6 siblings"_s
        .arg(VKTNKViewModelChildObject::description(), uuid(head()), uuid(tail()),
             m_layoutAttributes ? m_layoutAttributes->description() : u"(null)"_s)
        .arg(m_siblingIndex + 1)
        .arg(quint64(siblingEdges().size()) + 1);
}

QString VKTNKEdgeViewModel::classNameForKeyedArchiver() const
{
    return u"VKTNKEdgeViewModel"_s;
}

QStringList VKTNKEdgeViewModel::classHierarchyForKeyedArchiver() const
{
    return { classNameForKeyedArchiver(), u"VKTNKViewModelChildObject"_s, u"VKTNKViewModelObject"_s,
             u"NSObject"_s };
}

// Title, indirect flag and sibling data are not written here, so a decoded edge starts with their
// defaults and needs a sibling update.
void VKTNKEdgeViewModel::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    VKTNKViewModelObject::encodeWithCoder(coder);
    // The nodes by their UUIDs: the network's node dictionary holds the nodes themselves, and
    // the reader resolves the references against it.
    auto reference = [](const std::shared_ptr<VKTNKNodeViewModel> &node) {
        // A node that is gone is written as a null value rather than left out.
        return node ? QVariant(node->UUID()) : QVariant();
    };
    coder.encodeObject(reference(head()), u"head"_s);
    coder.encodeObject(reference(tail()), u"tail"_s);
    coder.encodeObject(m_layoutAttributes
                           ? QVariant::fromValue(Platform::CodingPtr(m_layoutAttributes))
                           : QVariant(),
                       u"layoutAttributes"_s);
}

// Until the network resolves the two archived UUIDs, head() and tail() of the decoded edge are
// null.
Platform::CodingPtr VKTNKEdgeViewModel::decode(Platform::KeyedUnarchiver &coder)
{
    std::shared_ptr<VKTNKEdgeViewModel> edge(new VKTNKEdgeViewModel(FromArchive {}));
    if (!decodeBase(*edge, coder))
        return nullptr;
    edge->m_archivedHead = VKTNKArchiving::decodeUUID(coder, u"head"_s, false);
    edge->m_archivedTail = VKTNKArchiving::decodeUUID(coder, u"tail"_s, false);
    edge->m_layoutAttributes
        = VKTNKArchiving::decodeCoding<VKTNKEdgeLayoutAttributes>(coder, u"layoutAttributes"_s);
    // One check after the last read covers the three values above; on an error the half-filled
    // edge is dropped.
    if (!coder.error().isNull())
        return nullptr;
    return edge;
}
