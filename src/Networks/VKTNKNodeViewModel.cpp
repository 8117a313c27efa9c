/*
 * Keeps a network node's list of edges in step with its layout attributes, and writes and reads
 * the node as a keyed archive. Adding or removing an edge touches both m_edges and the attributes'
 * own record of it. Decoding starts from an object whose attributes are still null, reads the
 * UUID, the edges and the attributes in that order, and returns null at the first of them that is
 * wrong.
 */
#include "Networks/VKTNKNodeViewModel.h"

#include "Networks/VKTNKArchiving_p.h"
#include "Networks/VKTNKEdgeLayoutAttributes.h"
#include "Networks/VKTNKEdgeViewModel.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

VKTNKNodeViewModel::VKTNKNodeViewModel()
    : m_layoutAttributes(std::make_shared<VKTNKNodeLayoutAttributes>())
{
    m_layoutAttributes->setUUID(UUID());
    m_title = VKTNKArchiving::uuidText(UUID());
}

VKTNKNodeViewModel::VKTNKNodeViewModel(FromArchive tag)
    : VKTNKViewModelChildObject(tag)
{ }

VKTNKNodeViewModel::~VKTNKNodeViewModel() = default;

void VKTNKNodeViewModel::addEdgeToNode(const std::shared_ptr<VKTNKEdgeViewModel> &edge,
                                       const VKTNKNodeViewModel *)
{
    if (!edge)
        return;
    if (std::find(m_edges.begin(), m_edges.end(), edge) == m_edges.end())
        m_edges.push_back(edge);
    if (m_layoutAttributes)
        m_layoutAttributes->addEdgeLayoutAttributes(edge->layoutAttributes());
}

void VKTNKNodeViewModel::addEdgeFromNode(const std::shared_ptr<VKTNKEdgeViewModel> &edge,
                                         const VKTNKNodeViewModel *other)
{
    addEdgeToNode(edge, other);
}

void VKTNKNodeViewModel::removeEdge(const VKTNKEdgeViewModel *edge)
{
    if (!edge)
        return;
    // The attributes go first: the caller passes a raw pointer, and the erase below may release
    // the last shared reference to the edge, after which it could not be asked for its layout
    // attributes.
    if (m_layoutAttributes)
        m_layoutAttributes->removeEdgeLayoutAttributes(edge->layoutAttributes().get());
    // Compares addresses only and does not read through the pointer.
    std::erase_if(m_edges, [edge](const auto &item) { return item.get() == edge; });
}

QString VKTNKNodeViewModel::description() const
{
    QStringList edges;
    for (const auto &edge : m_edges)
        edges.append(VKTNKArchiving::uuidText(edge->UUID()));
    return u"%1\ntitle: %2\ncomment: %3\nedges: (%4)\nlayoutAttributes: %5"_s.arg(
        VKTNKViewModelChildObject::description(), m_title.isNull() ? u"(null)"_s : m_title,
        m_comment.isNull() ? u"(null)"_s : m_comment, edges.join(u", "_s),
        m_layoutAttributes ? m_layoutAttributes->description() : u"(null)"_s);
}

QString VKTNKNodeViewModel::classNameForKeyedArchiver() const
{
    return u"VKTNKNodeViewModel"_s;
}

QStringList VKTNKNodeViewModel::classHierarchyForKeyedArchiver() const
{
    return { classNameForKeyedArchiver(), u"VKTNKViewModelChildObject"_s, u"VKTNKViewModelObject"_s,
             u"NSObject"_s };
}

void VKTNKNodeViewModel::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    // The class between adds no coding of its own, so the weak link to the network is not
    // archived.
    VKTNKViewModelObject::encodeWithCoder(coder);
    Platform::ArchivedSet edges;
    for (const auto &edge : m_edges)
        edges.objects.append(QVariant::fromValue(Platform::CodingPtr(edge)));
    coder.encodeObject(QVariant::fromValue(edges), u"mutableEdges"_s);
    coder.encodeObject(m_layoutAttributes
                           ? QVariant::fromValue(Platform::CodingPtr(m_layoutAttributes))
                           : QVariant(),
                       u"layoutAttributes"_s);
}

Platform::CodingPtr VKTNKNodeViewModel::decode(Platform::KeyedUnarchiver &coder)
{
    // The constructor is private, so std::make_shared cannot reach it; handing the object to a
    // shared_ptr still makes shared_from_this() work.
    std::shared_ptr<VKTNKNodeViewModel> node(new VKTNKNodeViewModel(FromArchive {}));
    if (!decodeBase(*node, coder))
        return nullptr;
    const QVariant edges = coder.decodeObjectForKey(u"mutableEdges"_s);
    // A missing key is accepted and leaves the node without edges; a value of another type is an
    // error.
    if (edges.isValid()) {
        if (edges.typeId() != qMetaTypeId<Platform::ArchivedSet>()) {
            VKTNKArchiving::fail(coder, u"a node's edges are not a set"_s);
            return nullptr;
        }
        for (const QVariant &item : edges.value<Platform::ArchivedSet>().objects) {
            auto edge = item.canConvert<Platform::CodingPtr>()
                ? std::dynamic_pointer_cast<VKTNKEdgeViewModel>(item.value<Platform::CodingPtr>())
                : nullptr;
            if (!edge) {
                VKTNKArchiving::fail(coder, u"a node's edges hold something else"_s);
                return nullptr;
            }
            // Keeps each edge once, the rule addEdgeToNode() also follows.
            if (std::find(node->m_edges.begin(), node->m_edges.end(), edge) == node->m_edges.end())
                node->m_edges.push_back(std::move(edge));
        }
    }
    node->m_layoutAttributes
        = VKTNKArchiving::decodeCoding<VKTNKNodeLayoutAttributes>(coder, u"layoutAttributes"_s);
    // Tested before the null check below, so that an error already recorded is not reported as
    // missing attributes.
    if (!coder.error().isNull())
        return nullptr;
    if (!node->m_layoutAttributes) {
        VKTNKArchiving::fail(coder, u"a node has no layout attributes"_s);
        return nullptr;
    }
    return node;
}
