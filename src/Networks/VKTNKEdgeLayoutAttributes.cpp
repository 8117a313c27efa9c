/*
 * Works out an edge's geometry from two nodes it holds weakly. Their centres, shifted by the
 * offset, feed the frame, the end points on the node borders, the label position and the hit area.
 * The last two are cached until the frame is set again; setOffset() and setLineWidth() only store
 * their value, so update() has to follow them, as it has to follow a moved node. Archives hold the
 * nodes as UUIDs, and a decoded edge has no nodes until those are resolved.
 */
#include "Networks/VKTNKEdgeLayoutAttributes.h"

#include "Networks/VKTGeometry.h"
#include "Networks/VKTNKArchiving_p.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"

using namespace Qt::StringLiterals;

namespace {

// Gives a level or upright edge a frame with some area: centres (0, 0) and (100, 0) make a frame
// from (−10, −10), 120 wide and 20 high.
constexpr double edgeFrameSquare = 20.0;

QPointF centerOf(const std::shared_ptr<VKTNKNodeLayoutAttributes> &node)
{
    return node ? node->center() : QPointF(0, 0);
}

QRectF frameOf(const std::shared_ptr<VKTNKNodeLayoutAttributes> &node)
{
    return node ? node->frame() : QRectF(0, 0, 0, 0);
}

bool isZeroPoint(const QPointF &point)
{
    return point.x() == 0 && point.y() == 0;
}

} // namespace

VKTNKEdgeLayoutAttributes::VKTNKEdgeLayoutAttributes(
    const std::shared_ptr<VKTNKNodeLayoutAttributes> &head,
    const std::shared_ptr<VKTNKNodeLayoutAttributes> &tail)
    : m_head(head)
    , m_tail(tail)
{
    update();
}

void VKTNKEdgeLayoutAttributes::shiftedCenters(QPointF *head, QPointF *tail) const
{
    // The tail is the start, so the outputs are passed in the opposite order to this method's own.
    // Reversing the direction would move the edge to the other side for the same offset.
    VKTOffsetPoints(tail, head, centerOf(m_tail.lock()), centerOf(m_head.lock()), m_offset);
}

void VKTNKEdgeLayoutAttributes::update()
{
    QPointF head, tail;
    shiftedCenters(&head, &tail);
    const QSizeF square(edgeFrameSquare, edgeFrameSquare);
    setFrame(VKTRectWithCenterAndSize(head, square).united(VKTRectWithCenterAndSize(tail, square)));
}

void VKTNKEdgeLayoutAttributes::setFrame(const QRectF &frame)
{
    VKTNKLayoutAttributes::setFrame(frame);
    invalidateHitPath();
    invalidateVisibleCenter();
}

void VKTNKEdgeLayoutAttributes::setSize(const QSizeF &size)
{
    VKTNKLayoutAttributes::setSize(size);
    invalidateHitPath();
    invalidateVisibleCenter();
}

void VKTNKEdgeLayoutAttributes::setCenter(const QPointF &center)
{
    VKTNKLayoutAttributes::setCenter(center);
    invalidateHitPath();
    invalidateVisibleCenter();
}

void VKTNKEdgeLayoutAttributes::intersectionsWithHead(QPointF *headPoint, QPointF *tailPoint) const
{
    QPointF head, tail;
    shiftedCenters(&head, &tail);
    if (headPoint) {
        // Both ends use the same segment from tail to head, each against its own node's frame.
        // With no offset, a tail centre at (0, 25) and a 100 × 50 head frame at (100, 0) give
        // (110, 25).
        const QPointF crossing = VKTIntersectionOfLineWithRect(tail, head, kVKTNetworkNodeViewInset,
                                                               frameOf(m_head.lock()));
        *headPoint = isZeroPoint(crossing) ? head : crossing;
    }
    if (tailPoint) {
        const QPointF crossing = VKTIntersectionOfLineWithRect(tail, head, kVKTNetworkNodeViewInset,
                                                               frameOf(m_tail.lock()));
        *tailPoint = isZeroPoint(crossing) ? tail : crossing;
    }
}

QPointF VKTNKEdgeLayoutAttributes::visibleCenter() const
{
    // The zero point marks an empty cache; a midpoint that really lies there is worked out again
    // on each call, with the same result.
    if (isZeroPoint(m_visibleCenter)) {
        QPointF head, tail;
        intersectionsWithHead(&head, &tail);
        m_visibleCenter = (head + tail) / 2;
    }
    return m_visibleCenter;
}

void VKTNKEdgeLayoutAttributes::invalidateVisibleCenter()
{
    m_visibleCenter = QPointF(0, 0);
}

const QPainterPath &VKTNKEdgeLayoutAttributes::hitPath() const
{
    // An optional, since the path between two coinciding centres is empty yet still a cached
    // result. The reference handed out is good only until the next invalidateHitPath().
    if (!m_hitPath) {
        QPointF head, tail;
        shiftedCenters(&head, &tail);
        m_hitPath = VKTPathCreateWithFatLine(tail, head, m_lineWidth + kVKTNKEdgeHitPathWidth);
    }
    return *m_hitPath;
}

void VKTNKEdgeLayoutAttributes::invalidateHitPath()
{
    m_hitPath.reset();
}

bool VKTNKEdgeLayoutAttributes::containsPoint(const QPointF &point) const
{
    // The base test comes first, so a miss there builds no path.
    return VKTNKLayoutAttributes::containsPoint(point) && hitPath().contains(point);
}

std::shared_ptr<VKTNKLayoutAttributes> VKTNKEdgeLayoutAttributes::copy() const
{
    // The copy has no nodes, so update() on it would replace the frame with a 20 × 20 square
    // around the zero point.
    auto result = std::make_shared<VKTNKEdgeLayoutAttributes>();
    copyBaseInto(*result);
    return result;
}

QString VKTNKEdgeLayoutAttributes::description() const
{
    auto text = [](const std::shared_ptr<VKTNKNodeLayoutAttributes> &node) {
        return node ? node->description() : u"(null)"_s;
    };
    return u"%1\nheadLayoutAttributes: %2\ntailLayoutAttributes: %3\ndashed: %4"_s
        .arg(VKTNKLayoutAttributes::description(), text(m_head.lock()), text(m_tail.lock()))
        .arg(unsigned(m_dashed));
}

QString VKTNKEdgeLayoutAttributes::classNameForKeyedArchiver() const
{
    return u"VKTNKEdgeLayoutAttributes"_s;
}

QStringList VKTNKEdgeLayoutAttributes::classHierarchyForKeyedArchiver() const
{
    return { classNameForKeyedArchiver(), u"VKTNKLayoutAttributes"_s, u"NSObject"_s };
}

void VKTNKEdgeLayoutAttributes::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    VKTNKLayoutAttributes::encodeWithCoder(coder);
    // The nodes' attributes by their UUIDs: the network's node dictionary holds the attributes
    // themselves, and the reader resolves the references against it.
    auto reference = [](const std::shared_ptr<VKTNKNodeLayoutAttributes> &node) {
        // A node that is gone or has no UUID is written as an empty value; decode() reads both
        // keys as optional.
        return node && !node->UUID().isNull() ? QVariant(node->UUID()) : QVariant();
    };
    coder.encodeObject(reference(m_head.lock()), u"headLayoutAttributes"_s);
    coder.encodeObject(reference(m_tail.lock()), u"tailLayoutAttributes"_s);
    // The offset, colour and doubled arrows are not written here; a decoded edge has their
    // defaults.
    coder.encodeBool(m_dashed, u"dashed"_s);
    coder.encodeBool(m_drawsArrowToHead, u"drawsArrowToHead"_s);
    coder.encodeBool(m_drawsArrowToTail, u"drawsArrowToTail"_s);
}

Platform::CodingPtr VKTNKEdgeLayoutAttributes::decode(Platform::KeyedUnarchiver &coder)
{
    auto result = std::make_shared<VKTNKEdgeLayoutAttributes>();
    if (!decodeBase(*result, coder))
        return nullptr;
    // Archived attributes carry no line width: only what was archived comes back.
    result->m_lineWidth = 0;
    result->m_archivedHead = VKTNKArchiving::decodeUUID(coder, u"headLayoutAttributes"_s, false);
    result->m_archivedTail = VKTNKArchiving::decodeUUID(coder, u"tailLayoutAttributes"_s, false);
    result->m_dashed = coder.decodeBoolForKey(u"dashed"_s);
    result->m_drawsArrowToHead = coder.decodeBoolForKey(u"drawsArrowToHead"_s);
    result->m_drawsArrowToTail = coder.decodeBoolForKey(u"drawsArrowToTail"_s);
    // One check after all the reads is enough, since a failed UUID read leaves its error on the
    // coder.
    if (!coder.error().isNull())
        return nullptr;
    return result;
}
