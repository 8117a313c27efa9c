/*
 * Keeps the edge attributes and hand-placement flags of a node, copies them, and moves them
 * through a keyed archive. Writing and reading mirror each other under the same keys: the base's
 * values first, then the edge list, then the two flags. Reading fills a fresh object and returns
 * it only when each step succeeded, so the caller gets a complete node or null.
 */
#include "Networks/VKTNKNodeLayoutAttributes.h"

#include "Networks/VKTNKArchiving_p.h"
#include "Networks/VKTNKEdgeLayoutAttributes.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"

#include <algorithm>

using namespace Qt::StringLiterals;

void VKTNKNodeLayoutAttributes::addEdgeLayoutAttributes(
    const std::shared_ptr<VKTNKEdgeLayoutAttributes> &edge)
{
    // A null edge is dropped silently, so loops over the list need no null check. A repeated edge
    // is kept.
    if (edge)
        m_edges.push_back(edge);
}

void VKTNKNodeLayoutAttributes::removeEdgeLayoutAttributes(const VKTNKEdgeLayoutAttributes *edge)
{
    // Matches by address, so another edge object with equal values stays in the list.
    std::erase_if(m_edges, [edge](const auto &item) { return item.get() == edge; });
}

std::shared_ptr<VKTNKLayoutAttributes> VKTNKNodeLayoutAttributes::copy() const
{
    auto result = std::make_shared<VKTNKNodeLayoutAttributes>();
    copyBaseInto(*result);
    // Copies the list of pointers: adding an edge to the copy leaves the source's list alone, but
    // changing an edge shows in both.
    result->m_edges = m_edges;
    result->m_foregroundColor = m_foregroundColor;
    result->m_backgroundColor = m_backgroundColor;
    result->m_positionedManually = m_positionedManually;
    result->m_resizedManually = m_resizedManually;
    return result;
}

static QString colorText(const QColor &color)
{
    // An invalid colour would otherwise print like opaque black. Alpha comes first: opaque red
    // gives "#ffff0000".
    return color.isValid() ? color.name(QColor::HexArgb) : u"(null)"_s;
}

QString VKTNKNodeLayoutAttributes::description() const
{
    return u"%1\nforegroundColor: %2\nbackgroundColor: %3\npositionedManually: %4\n"
           "resizedManually: %5"_s
               .arg(VKTNKLayoutAttributes::description(), colorText(m_foregroundColor),
                    colorText(m_backgroundColor))
               .arg(int(m_positionedManually))
               .arg(int(m_resizedManually));
}

QString VKTNKNodeLayoutAttributes::classNameForKeyedArchiver() const
{
    return u"VKTNKNodeLayoutAttributes"_s;
}

QStringList VKTNKNodeLayoutAttributes::classHierarchyForKeyedArchiver() const
{
    return { classNameForKeyedArchiver(), u"VKTNKLayoutAttributes"_s, u"NSObject"_s };
}

void VKTNKNodeLayoutAttributes::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    VKTNKLayoutAttributes::encodeWithCoder(coder);
    QVariantList edges;
    edges.reserve(qsizetype(m_edges.size()));
    // Each edge is wrapped as a CodingPtr because decode() asks the list's items for exactly that
    // type.
    for (const auto &edge : m_edges)
        edges.append(QVariant::fromValue(Platform::CodingPtr(edge)));
    coder.encodeObject(edges, u"layoutAttributesOfEdges"_s);
    coder.encodeBool(m_positionedManually, u"positionedManually"_s);
    coder.encodeBool(m_resizedManually, u"resizedManually"_s);
}

Platform::CodingPtr VKTNKNodeLayoutAttributes::decode(Platform::KeyedUnarchiver &coder)
{
    auto result = std::make_shared<VKTNKNodeLayoutAttributes>();
    if (!decodeBase(*result, coder))
        return nullptr;
    const QVariant edges = coder.decodeObjectForKey(u"layoutAttributesOfEdges"_s);
    // An invalid variant leaves the node without edges and is not itself a failure.
    if (edges.isValid()) {
        if (edges.typeId() != QMetaType::QVariantList) {
            VKTNKArchiving::fail(coder, u"a node's edge list is not a list"_s);
            return nullptr;
        }
        for (const QVariant &item : edges.toList()) {
            // An item that is no object and an object of another class both end as null here, so
            // one wrong item fails the whole node.
            auto edge = item.canConvert<Platform::CodingPtr>()
                ? std::dynamic_pointer_cast<VKTNKEdgeLayoutAttributes>(
                    item.value<Platform::CodingPtr>())
                : nullptr;
            if (!edge) {
                VKTNKArchiving::fail(coder, u"a node's edge list holds something else"_s);
                return nullptr;
            }
            result->m_edges.push_back(std::move(edge));
        }
    }
    result->m_positionedManually = coder.decodeBoolForKey(u"positionedManually"_s);
    result->m_resizedManually = coder.decodeBoolForKey(u"resizedManually"_s);
    // The flag readers return plain bools, so a failed read shows only in the coder's error.
    if (!coder.error().isNull())
        return nullptr;
    return result;
}
