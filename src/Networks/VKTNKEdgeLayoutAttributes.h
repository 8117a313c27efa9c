#pragma once

#include "Networks/VKTNKLayoutAttributes.h"

#include <QColor>
#include <QPainterPath>

#include <optional>

class VKTNKNodeLayoutAttributes;

// Added to the line width for the area that counts as a hit on an edge.
inline constexpr double kVKTNKEdgeHitPathWidth = 3.0;
// The inset of a node's border from its frame; edges end on that border.
inline constexpr double kVKTNetworkNodeViewInset = 10.0;

/*!
    \brief The layout attributes of an edge: its head and tail nodes' attributes (weak), its
    style, its sideways offset, and the geometry worked out from the nodes: the frame (the union
    of 20 × 20 squares on the shifted centres, renewed by update()), the end points on the node
    borders, the label position and the hit area. The hit path and visible centre are caches that
    every frame change clears.

    A missing head or tail counts as a node with a zero frame at the zero point. Archived with the
    base's keys, "headLayoutAttributes" and "tailLayoutAttributes" (the UUIDs of the two nodes'
    attributes, resolved by the network that reads them), "dashed", "drawsArrowToHead" and
    "drawsArrowToTail".

    \note Thread: main.
*/
class VKTNKEdgeLayoutAttributes : public VKTNKLayoutAttributes
{
public:
    VKTNKEdgeLayoutAttributes()
        : VKTNKEdgeLayoutAttributes(nullptr, nullptr)
    { }
    // Line width 1, then update().
    VKTNKEdgeLayoutAttributes(const std::shared_ptr<VKTNKNodeLayoutAttributes> &head,
                              const std::shared_ptr<VKTNKNodeLayoutAttributes> &tail);

    std::shared_ptr<VKTNKNodeLayoutAttributes> headLayoutAttributes() const
    {
        return m_head.lock();
    }
    std::shared_ptr<VKTNKNodeLayoutAttributes> tailLayoutAttributes() const
    {
        return m_tail.lock();
    }

    bool isDashed() const { return m_dashed; }
    void setDashed(bool dashed) { m_dashed = dashed; }
    bool drawsArrowToHead() const { return m_drawsArrowToHead; }
    void setDrawsArrowToHead(bool value) { m_drawsArrowToHead = value; }
    bool drawsArrowToTail() const { return m_drawsArrowToTail; }
    void setDrawsArrowToTail(bool value) { m_drawsArrowToTail = value; }
    bool drawsDoubleArrows() const { return m_drawsDoubleArrows; }
    void setDrawsDoubleArrows(bool value) { m_drawsDoubleArrows = value; }
    // Sideways shift from the line between the node centres, in points.
    double offset() const { return m_offset; }
    void setOffset(double offset) { m_offset = offset; }
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }
    // Its alpha is the opacity of the whole edge. Invalid when none is set.
    const QColor &color() const { return m_color; }
    void setColor(const QColor &color) { m_color = color; }

    // Recomputes the frame from the nodes' centres.
    void update();
    // The base's, then the caches are cleared whether or not anything changed.
    void setFrame(const QRectF &frame) override;
    void setSize(const QSizeF &size) override;
    void setCenter(const QPointF &center) override;

    // The shifted centre line's crossings with the node borders (frames inset by 10); a node
    // that the line does not cross gives its shifted centre.
    void intersectionsWithHead(QPointF *head, QPointF *tail) const;
    // The midpoint of the visible part, where the label is centred (cached).
    QPointF visibleCenter() const;
    void invalidateVisibleCenter();
    // The rectangle lineWidth + 3 wide along the shifted centre-to-centre segment (cached).
    const QPainterPath &hitPath() const;
    void invalidateHitPath();
    // The frame holds the point and so does the hit path.
    bool containsPoint(const QPointF &point) const override;

    // An edge's attributes with the base's values only: no nodes, no style, no offset.
    [[nodiscard]] std::shared_ptr<VKTNKLayoutAttributes> copy() const override;
    QString description() const override;

    QString classNameForKeyedArchiver() const override;
    QStringList classHierarchyForKeyedArchiver() const override;
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    static Platform::CodingPtr decode(Platform::KeyedUnarchiver &coder);

private:
    friend class VKTNKNetworkViewModel; // resolves the archived node references
    void shiftedCenters(QPointF *head, QPointF *tail) const;

    std::weak_ptr<VKTNKNodeLayoutAttributes> m_head;
    std::weak_ptr<VKTNKNodeLayoutAttributes> m_tail;
    QUuid m_archivedHead;
    QUuid m_archivedTail;
    bool m_dashed = false;
    bool m_drawsArrowToHead = false;
    bool m_drawsArrowToTail = false;
    bool m_drawsDoubleArrows = false;
    double m_offset = 0;
    double m_lineWidth = 1.0;
    QColor m_color;
    mutable QPointF m_visibleCenter;
    mutable std::optional<QPainterPath> m_hitPath;
};
