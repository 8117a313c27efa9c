#pragma once

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

class VKTNKNodeViewModel;
class VKTNetworkViewController;

/*!
    \file
    \brief The network layouts: each computes a new centre for every node of a chosen list, on a
    circle or a grid, aligned on an edge or centre line, or spread evenly. A layout only computes;
    it moves nothing. Every centre is worked out once, when the layout is made, from the nodes'
    layout attributes at that time, so moving the nodes one by one does not change the answers.

    Ties (equal angles on the circle, equal centres when distributing, equal distances to a grid
    cell) keep the caller's order of the nodes, so a layout gives the same result in every run.

    The layout codes are those the stored network keeps: 0 freeform, 1 circular, 2 grid, 32 to 39
    align left, right, top, bottom, centre horizontally, vertically, distribute horizontally,
    vertically. Codes above 31 need a selection.

    \note Thread: main, within one call of the view controller.
*/

// Padding that the grid leaves at least between the boxes of its widest and tallest nodes.
inline constexpr double kVKTNKContentSizePadding = 30.0;

enum VKTNKLayoutType : qint64 {
    VKTNKLayoutTypeNone = -1,
    VKTNKLayoutTypeFreeform = 0,
    VKTNKLayoutTypeCircular = 1,
    VKTNKLayoutTypeGrid = 2,
    VKTNKLayoutTypeAlignLeft = 32,
    VKTNKLayoutTypeAlignRight = 33,
    VKTNKLayoutTypeAlignTop = 34,
    VKTNKLayoutTypeAlignBottom = 35,
    VKTNKLayoutTypeCenterHorizontally = 36,
    VKTNKLayoutTypeCenterVertically = 37,
    VKTNKLayoutTypeDistributeHorizontally = 38,
    VKTNKLayoutTypeDistributeVertically = 39,
};

// Whether a layout of \a type arranges the selected nodes only (codes above 31).
bool VKTNKLayoutTypeRequiresSelection(qint64 type);

class VKTNKLayout
{
public:
    using Nodes = std::vector<std::shared_ptr<VKTNKNodeViewModel>>;

    // The layout of \a type over \a nodes, made by its class name; null for a code of no layout.
    [[nodiscard]] static std::unique_ptr<VKTNKLayout>
    layoutWithType(qint64 type, VKTNetworkViewController *networkViewController, Nodes nodes);
    // The class name of the layout of \a type; empty for a code of no layout.
    static QString layoutClassNameForType(qint64 type);

    virtual ~VKTNKLayout();

    virtual qint64 type() const { return VKTNKLayoutTypeNone; }
    // The controller that asked for the layout (not owned; no layout reads it).
    VKTNetworkViewController *networkViewController() const { return m_networkViewController; }
    const Nodes &nodes() const { return m_nodes; }

    // The node's new centre; a node that is not one of nodes() keeps its own centre.
    virtual QPointF centerForAutomaticallyPositionedNode(const VKTNKNodeViewModel &node) const;

protected:
    VKTNKLayout(VKTNetworkViewController *networkViewController, Nodes nodes);
    // Computes every node's centre; each kind calls it from its constructor.
    virtual void prepareLayout() { }
    void setCenter(const VKTNKNodeViewModel *node, const QPointF &center);

private:
    VKTNetworkViewController *m_networkViewController;
    Nodes m_nodes;
    QHash<const VKTNKNodeViewModel *, QPointF> m_centers;
};

// Arranges nothing: every node's centre is the zero point.
class VKTNKFreeformLayout : public VKTNKLayout
{
public:
    VKTNKFreeformLayout(VKTNetworkViewController *controller, Nodes nodes);
    qint64 type() const override { return VKTNKLayoutTypeFreeform; }
    QPointF centerForAutomaticallyPositionedNode(const VKTNKNodeViewModel &node) const override;
};

// The nodes on a circle of radius 100√n about the middle of their frames' union, in the order of
// their angles about it, the first straight above the centre and the others clockwise.
class VKTNKCircularLayout : public VKTNKLayout
{
public:
    VKTNKCircularLayout(VKTNetworkViewController *controller, Nodes nodes);
    qint64 type() const override { return VKTNKLayoutTypeCircular; }
    double radiansPerNode() const { return m_radiansPerNode; }
    double radius() const { return m_radius; }
    QPointF center() const { return m_center; }
    double squashFactor() const { return m_squashFactor; }
    // Scales the circle's vertical radius; the centres are worked out again.
    void setSquashFactor(double factor);
    const Nodes &sortedNodes() const { return m_sortedNodes; }

protected:
    void prepareLayout() override;

private:
    void placeNodes();
    double m_radiansPerNode = 0;
    double m_radius = 0;
    QPointF m_center;
    double m_squashFactor = 1.0;
    Nodes m_sortedNodes;
};

// The nodes on a grid of ⌈√n⌉ rows spread over their centres' box (widened so that the widest
// and tallest nodes keep 30 points apart); cell after cell takes the nearest node left.
class VKTNKGridLayout : public VKTNKLayout
{
public:
    VKTNKGridLayout(VKTNetworkViewController *controller, Nodes nodes);
    qint64 type() const override { return VKTNKLayoutTypeGrid; }
    quint64 columns() const { return m_columns; }
    quint64 rows() const { return m_rows; }
    double deltaX() const { return m_deltaX; }
    double deltaY() const { return m_deltaY; }
    QRectF boundingBox() const { return m_boundingBox; }
    const Nodes &sortedNodes() const { return m_sortedNodes; }
    // The centre of cell \a index, counted row by row from 0.
    QPointF centerForIndex(quint64 index) const;

protected:
    void prepareLayout() override;

private:
    quint64 m_columns = 0;
    quint64 m_rows = 0;
    double m_deltaX = 0;
    double m_deltaY = 0;
    QRectF m_boundingBox;
    Nodes m_sortedNodes;
};

// Aligning and centring: one coordinate of every node moves to a common value.
class VKTNKAlignLeftLayout : public VKTNKLayout
{
public:
    VKTNKAlignLeftLayout(VKTNetworkViewController *controller, Nodes nodes);
    qint64 type() const override { return VKTNKLayoutTypeAlignLeft; }
    double minX() const { return m_minX; }

protected:
    void prepareLayout() override;

private:
    double m_minX = 0;
};

class VKTNKAlignRightLayout : public VKTNKLayout
{
public:
    VKTNKAlignRightLayout(VKTNetworkViewController *controller, Nodes nodes);
    qint64 type() const override { return VKTNKLayoutTypeAlignRight; }
    double maxX() const { return m_maxX; }

protected:
    void prepareLayout() override;

private:
    double m_maxX = 0;
};

class VKTNKAlignTopLayout : public VKTNKLayout
{
public:
    VKTNKAlignTopLayout(VKTNetworkViewController *controller, Nodes nodes);
    qint64 type() const override { return VKTNKLayoutTypeAlignTop; }
    double minY() const { return m_minY; }

protected:
    void prepareLayout() override;

private:
    double m_minY = 0;
};

class VKTNKAlignBottomLayout : public VKTNKLayout
{
public:
    VKTNKAlignBottomLayout(VKTNetworkViewController *controller, Nodes nodes);
    qint64 type() const override { return VKTNKLayoutTypeAlignBottom; }
    double maxY() const { return m_maxY; }

protected:
    void prepareLayout() override;

private:
    double m_maxY = 0;
};

class VKTNKCenterHorizontallyLayout : public VKTNKLayout
{
public:
    VKTNKCenterHorizontallyLayout(VKTNetworkViewController *controller, Nodes nodes);
    qint64 type() const override { return VKTNKLayoutTypeCenterHorizontally; }
    double midX() const { return m_midX; }

protected:
    void prepareLayout() override;

private:
    double m_midX = 0;
};

class VKTNKCenterVerticallyLayout : public VKTNKLayout
{
public:
    VKTNKCenterVerticallyLayout(VKTNetworkViewController *controller, Nodes nodes);
    qint64 type() const override { return VKTNKLayoutTypeCenterVertically; }
    double midY() const { return m_midY; }

protected:
    void prepareLayout() override;

private:
    double m_midY = 0;
};

// Distributing: the centres spread evenly between the first and the last, the step rounded.
class VKTNKDistributeHorizontallyLayout : public VKTNKLayout
{
public:
    VKTNKDistributeHorizontallyLayout(VKTNetworkViewController *controller, Nodes nodes);
    qint64 type() const override { return VKTNKLayoutTypeDistributeHorizontally; }
    double minX() const { return m_minX; }
    double maxX() const { return m_maxX; }
    double step() const { return m_step; }
    const Nodes &sortedNodes() const { return m_sortedNodes; }

protected:
    void prepareLayout() override;

private:
    double m_minX = 0;
    double m_maxX = 0;
    double m_step = 0;
    Nodes m_sortedNodes;
};

class VKTNKDistributeVerticallyLayout : public VKTNKLayout
{
public:
    VKTNKDistributeVerticallyLayout(VKTNetworkViewController *controller, Nodes nodes);
    qint64 type() const override { return VKTNKLayoutTypeDistributeVertically; }
    double minY() const { return m_minY; }
    double maxY() const { return m_maxY; }
    double step() const { return m_step; }
    const Nodes &sortedNodes() const { return m_sortedNodes; }

protected:
    void prepareLayout() override;

private:
    double m_minY = 0;
    double m_maxY = 0;
    double m_step = 0;
    Nodes m_sortedNodes;
};
