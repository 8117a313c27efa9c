/*
 * Computes target centres for a set of nodes, one class per arrangement, without moving the nodes
 * themselves. layoutWithType() turns a type number into a class name and the name into a maker,
 * which constructs the layout. Except for the freeform one, each constructor runs prepareLayout()
 * at once: it reads the nodes' present frames and centres and stores a target per node through
 * setCenter(). centerForAutomaticallyPositionedNode() then hands the targets out. They are a
 * snapshot, so nodes moved afterwards do not change them.
 */
#include "Networks/VKTNKLayout.h"

#include "Networks/VKTNKNodeLayoutAttributes.h"
#include "Networks/VKTNKNodeViewModel.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

namespace {

// The node must have layout attributes, since the pointer is dereferenced unchecked. The reference
// is const: layouts read the attributes and keep their results to themselves.
const VKTNKNodeLayoutAttributes &attributesOf(const std::shared_ptr<VKTNKNodeViewModel> &node)
{
    return *node->layoutAttributes();
}

using Maker
    = std::function<std::unique_ptr<VKTNKLayout>(VKTNetworkViewController *, VKTNKLayout::Nodes)>;

// Works for any layout class whose constructor takes a controller and the nodes. Giving all makers
// one signature lets them share a table.
template<class T> Maker maker()
{
    return [](VKTNetworkViewController *controller, VKTNKLayout::Nodes nodes) {
        return std::unique_ptr<VKTNKLayout>(new T(controller, std::move(nodes)));
    };
}

struct LayoutClass
{
    qint64 type;
    const char *name;
};

// A new layout needs an entry here and one in makersByClassName() under exactly the same name;
// with only one of them layoutWithType() returns null.
constexpr LayoutClass layoutClasses[] = {
    { VKTNKLayoutTypeFreeform, "VKTNKFreeformLayout" },
    { VKTNKLayoutTypeCircular, "VKTNKCircularLayout" },
    { VKTNKLayoutTypeGrid, "VKTNKGridLayout" },
    { VKTNKLayoutTypeAlignLeft, "VKTNKAlignLeftLayout" },
    { VKTNKLayoutTypeAlignRight, "VKTNKAlignRightLayout" },
    { VKTNKLayoutTypeAlignTop, "VKTNKAlignTopLayout" },
    { VKTNKLayoutTypeAlignBottom, "VKTNKAlignBottomLayout" },
    { VKTNKLayoutTypeCenterHorizontally, "VKTNKCenterHorizontallyLayout" },
    { VKTNKLayoutTypeCenterVertically, "VKTNKCenterVerticallyLayout" },
    { VKTNKLayoutTypeDistributeHorizontally, "VKTNKDistributeHorizontallyLayout" },
    { VKTNKLayoutTypeDistributeVertically, "VKTNKDistributeVerticallyLayout" },
};

// Built on the first call and shared from then on, so the returned reference stays valid between
// the two lookups in layoutWithType().
const QHash<QString, Maker> &makersByClassName()
{
    static const QHash<QString, Maker> makers {
        { QStringLiteral("VKTNKFreeformLayout"), maker<VKTNKFreeformLayout>() },
        { QStringLiteral("VKTNKCircularLayout"), maker<VKTNKCircularLayout>() },
        { QStringLiteral("VKTNKGridLayout"), maker<VKTNKGridLayout>() },
        { QStringLiteral("VKTNKAlignLeftLayout"), maker<VKTNKAlignLeftLayout>() },
        { QStringLiteral("VKTNKAlignRightLayout"), maker<VKTNKAlignRightLayout>() },
        { QStringLiteral("VKTNKAlignTopLayout"), maker<VKTNKAlignTopLayout>() },
        { QStringLiteral("VKTNKAlignBottomLayout"), maker<VKTNKAlignBottomLayout>() },
        { QStringLiteral("VKTNKCenterHorizontallyLayout"), maker<VKTNKCenterHorizontallyLayout>() },
        { QStringLiteral("VKTNKCenterVerticallyLayout"), maker<VKTNKCenterVerticallyLayout>() },
        { QStringLiteral("VKTNKDistributeHorizontallyLayout"),
          maker<VKTNKDistributeHorizontallyLayout>() },
        { QStringLiteral("VKTNKDistributeVerticallyLayout"),
          maker<VKTNKDistributeVerticallyLayout>() },
    };
    return makers;
}

// The nodes in the order of \a key, ascending; equal keys keep the caller's order.
VKTNKLayout::Nodes sortedBy(const VKTNKLayout::Nodes &nodes,
                            const std::function<double(const VKTNKNodeViewModel &)> &key)
{
    // Each key is worked out once per node, not once per comparison, and the sort moves small
    // pairs instead of shared pointers.
    std::vector<std::pair<double, size_t>> keys;
    keys.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        keys.emplace_back(key(*nodes[i]), i);
    // Compares the keys alone; the stable sort is what keeps nodes with equal keys in the caller's
    // order.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    VKTNKLayout::Nodes result;
    result.reserve(nodes.size());
    for (const auto &[value, index] : keys)
        result.push_back(nodes[index]);
    return result;
}

} // namespace

bool VKTNKLayoutTypeRequiresSelection(qint64 type)
{
    return type > 31;
}

// A type that is not in the table gives an empty string, which layoutWithType() tests for.
QString VKTNKLayout::layoutClassNameForType(qint64 type)
{
    for (const LayoutClass &entry : layoutClasses) {
        if (entry.type == type)
            return QString::fromLatin1(entry.name);
    }
    return {};
}

// Returns null for an unknown type. Otherwise the layout comes back with its targets already
// computed, because the constructors do that work.
std::unique_ptr<VKTNKLayout>
VKTNKLayout::layoutWithType(qint64 type, VKTNetworkViewController *controller, Nodes nodes)
{
    const QString name = layoutClassNameForType(type);
    const auto found = makersByClassName().constFind(name);
    if (name.isEmpty() || found == makersByClassName().constEnd())
        return nullptr;
    return (*found)(controller, std::move(nodes));
}

VKTNKLayout::VKTNKLayout(VKTNetworkViewController *controller, Nodes nodes)
    : m_networkViewController(controller)
    , m_nodes(std::move(nodes))
{
    // Null nodes are dropped before any derived constructor body runs, so the loops in
    // prepareLayout() can dereference every entry. A list of nulls ends up as an empty one.
    std::erase(m_nodes, nullptr);
}

VKTNKLayout::~VKTNKLayout() = default;

// A second call for the same node replaces its earlier target, which setSquashFactor() relies on.
// The key is the node's address, so lookups need the very same object.
void VKTNKLayout::setCenter(const VKTNKNodeViewModel *node, const QPointF &center)
{
    m_centers.insert(node, center);
}

// A node without a stored target, such as one that was not given to this layout, keeps its present
// centre; without attributes it gets the origin.
QPointF VKTNKLayout::centerForAutomaticallyPositionedNode(const VKTNKNodeViewModel &node) const
{
    const auto found = m_centers.constFind(&node);
    if (found != m_centers.constEnd())
        return *found;
    return node.layoutAttributes() ? node.layoutAttributes()->center() : QPointF();
}

VKTNKFreeformLayout::VKTNKFreeformLayout(VKTNetworkViewController *controller, Nodes nodes)
    : VKTNKLayout(controller, std::move(nodes))
{ }

// Ignores both the node and any stored centre: a freeform layout prepares nothing and answers the
// origin for each node.
QPointF VKTNKFreeformLayout::centerForAutomaticallyPositionedNode(const VKTNKNodeViewModel &) const
{
    return QPointF(0, 0);
}

// Circle

VKTNKCircularLayout::VKTNKCircularLayout(VKTNetworkViewController *controller, Nodes nodes)
    : VKTNKLayout(controller, std::move(nodes))
{
    // Each layout prepares itself in its own constructor. The base constructor could not do it,
    // since the derived members do not exist yet while it runs.
    prepareLayout();
}

void VKTNKCircularLayout::prepareLayout()
{
    const size_t n = nodes().size();
    if (n == 0)
        return;
    if (n != 1) {
        // The radius grows with the square root of the count: 4 nodes stand a quarter turn apart
        // on a radius of 200, 9 nodes on a radius of 300.
        m_radiansPerNode = 2 * M_PI / double(n);
        m_radius = 100 * std::sqrt(double(n));
    } else {
        // A single node sits in the middle. Its angle is index 0 times the step, so the step needs
        // no value here.
        m_radius = 0;
    }
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (const auto &node : nodes()) {
        // Normalizing turns a frame of negative width or height the right way round, so that left
        // is not beyond right when the bounds are gathered.
        const QRectF frame = attributesOf(node).frame().normalized();
        minX = std::min(minX, frame.left());
        minY = std::min(minY, frame.top());
        maxX = std::max(maxX, frame.right());
        maxY = std::max(maxY, frame.bottom());
    }
    // The middle of the box around all frames, not the mean of the centres, so a dense cluster on
    // one side does not pull the circle towards it.
    m_center = QPointF((minX + maxX) / 2, (minY + maxY) / 2);
    const QPointF center = m_center;
    // Sorting by the present angle keeps neighbours on the circle neighbours. With y growing
    // downwards, rising angles run clockwise on screen, the same way round as placeNodes() goes.
    m_sortedNodes = sortedBy(nodes(), [center](const VKTNKNodeViewModel &node) {
        const QPointF c = node.layoutAttributes()->center();
        return std::atan2(c.y() - center.y(), c.x() - center.x());
    });
    placeNodes();
}

// Places the nodes again from the stored order, centre and radius; the nodes' present positions
// are not read again.
void VKTNKCircularLayout::setSquashFactor(double factor)
{
    m_squashFactor = factor;
    placeNodes();
}

// Starts at the top and goes clockwise. Four nodes around (0, 0) with radius 200 and factor 1 land
// at about (0, -200), (200, 0), (0, 200) and (-200, 0). A factor of 0.5 brings the top and bottom
// ones to -100 and 100 and leaves x alone.
void VKTNKCircularLayout::placeNodes()
{
    for (size_t i = 0; i < m_sortedNodes.size(); ++i) {
        const double theta = double(i) * m_radiansPerNode;
        setCenter(m_sortedNodes[i].get(),
                  QPointF(m_center.x() + m_radius * std::sin(theta),
                          m_center.y() - m_squashFactor * m_radius * std::cos(theta)));
    }
}

// Grid

VKTNKGridLayout::VKTNKGridLayout(VKTNetworkViewController *controller, Nodes nodes)
    : VKTNKLayout(controller, std::move(nodes))
{
    prepareLayout();
}

// Cells are counted row by row. With 3 columns, index 4 is column 1 in row 1, both counted from
// zero.
QPointF VKTNKGridLayout::centerForIndex(quint64 index) const
{
    const quint64 columns = std::max<quint64>(1, m_columns);
    return QPointF(m_boundingBox.x() + double(index % columns) * m_deltaX,
                   m_boundingBox.y() + double(index / columns) * m_deltaY);
}

void VKTNKGridLayout::prepareLayout()
{
    const size_t n = nodes().size();
    // Gives at least as many rows as columns: 5 nodes make 3 rows and 2 columns, 10 nodes 4 rows
    // and 3 columns. Both are set before the return for an empty list, so they are at least 1 even
    // then.
    m_rows = std::max<quint64>(1, quint64(std::ceil(std::sqrt(double(n)))));
    m_columns = std::max<quint64>(1, quint64(std::ceil(double(n) / double(m_rows))));
    if (n == 0)
        return;

    double maxW = 0, maxH = 0;
    double minCX = std::numeric_limits<double>::infinity(), minCY = minCX;
    double maxCX = -minCX, maxCY = -minCX;
    std::vector<double> xs(n), ys(n);
    for (size_t i = 0; i < n; ++i) {
        const auto &attributes = attributesOf(nodes()[i]);
        maxW = std::max(maxW, attributes.frame().width());
        maxH = std::max(maxH, attributes.frame().height());
        xs[i] = attributes.center().x();
        ys[i] = attributes.center().y();
        minCX = std::min(minCX, xs[i]);
        maxCX = std::max(maxCX, xs[i]);
        minCY = std::min(minCY, ys[i]);
        maxCY = std::max(maxCY, ys[i]);
    }
    // The box spans the cell centres, not the frames, so outer nodes reach beyond it by half their
    // size.
    double x = std::floor(minCX), y = std::floor(minCY);
    double width = std::ceil(maxCX - minCX), height = std::ceil(maxCY - minCY);
    // The columns need room for the widest node plus padding between neighbouring centres. A box
    // that is too narrow grows equally on both sides: from x 0 and width 200 to a needed 300, it
    // becomes x -50 and width 300.
    const double neededWidth = double(m_columns - 1) * (maxW + kVKTNKContentSizePadding);
    if (neededWidth > width) {
        x -= (neededWidth - width) / 2;
        width = neededWidth;
    }
    const double neededHeight = double(m_rows - 1) * (maxH + kVKTNKContentSizePadding);
    if (neededHeight > height) {
        y -= (neededHeight - height) / 2;
        height = neededHeight;
    }
    m_boundingBox = QRectF(x, y, width, height);
    // The maximum avoids a division by zero with a single column or row; the step is then
    // multiplied by index 0 anyway.
    m_deltaX = width / double(std::max<quint64>(1, m_columns - 1));
    m_deltaY = height / double(std::max<quint64>(1, m_rows - 1));

    // Cell after cell takes the nearest node not yet placed; on a tie the earlier node in the
    // caller's order. The nodes left are kept in that order, in flat arrays.
    std::vector<size_t> left(n);
    std::iota(left.begin(), left.end(), size_t(0));
    m_sortedNodes.clear();
    m_sortedNodes.reserve(n);
    for (size_t cell = 0; cell < n; ++cell) {
        const QPointF target = centerForIndex(cell);
        const double tx = target.x(), ty = target.y();
        size_t best = 0;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (size_t k = 0; k < left.size(); ++k) {
            const double dx = xs[left[k]] - tx;
            const double dy = ys[left[k]] - ty;
            // The squared distance ranks the nodes as the true one would, without a square root.
            const double distance = dx * dx + dy * dy;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = k;
            }
        }
        // best is a position in left, while left holds positions in nodes(), xs and ys.
        const size_t chosen = left[best];
        // Erasing keeps the remaining nodes in the caller's order, which the tie rule depends on;
        // swapping in the last entry would break it. One node leaves per cell, so left is never
        // empty at the start of a round.
        left.erase(left.begin() + qsizetype(best));
        m_sortedNodes.push_back(nodes()[chosen]);
        setCenter(nodes()[chosen].get(), target);
    }
}

// Align and centre

VKTNKAlignLeftLayout::VKTNKAlignLeftLayout(VKTNetworkViewController *controller, Nodes nodes)
    : VKTNKLayout(controller, std::move(nodes))
{
    prepareLayout();
}

// Takes two passes, as the leftmost edge must be known before any node is placed. Left edges at 10
// and 40 with widths 20 and 60 give centres at 20 and 40, so both nodes begin at 10.
void VKTNKAlignLeftLayout::prepareLayout()
{
    if (nodes().empty())
        return;
    m_minX = std::numeric_limits<double>::infinity();
    for (const auto &node : nodes())
        m_minX = std::min(m_minX, attributesOf(node).frame().x());
    for (const auto &node : nodes()) {
        const auto &a = attributesOf(node);
        setCenter(node.get(), QPointF(m_minX + a.size().width() / 2, a.center().y()));
    }
}

VKTNKAlignRightLayout::VKTNKAlignRightLayout(VKTNetworkViewController *controller, Nodes nodes)
    : VKTNKLayout(controller, std::move(nodes))
{
    prepareLayout();
}

// Lines up the right edges on the one furthest right. If that is 160, a node 40 wide gets its
// centre at 140; y stays as it is.
void VKTNKAlignRightLayout::prepareLayout()
{
    if (nodes().empty())
        return;
    m_maxX = -std::numeric_limits<double>::infinity();
    for (const auto &node : nodes())
        m_maxX
            = std::max(m_maxX, attributesOf(node).frame().x() + attributesOf(node).size().width());
    for (const auto &node : nodes()) {
        const auto &a = attributesOf(node);
        setCenter(node.get(), QPointF(m_maxX - a.size().width() / 2, a.center().y()));
    }
}

VKTNKAlignTopLayout::VKTNKAlignTopLayout(VKTNetworkViewController *controller, Nodes nodes)
    : VKTNKLayout(controller, std::move(nodes))
{
    prepareLayout();
}

// The top edge is the smallest y, because y grows downwards. Half of each node's own height is
// added, so nodes of different heights still share that edge.
void VKTNKAlignTopLayout::prepareLayout()
{
    if (nodes().empty())
        return;
    m_minY = std::numeric_limits<double>::infinity();
    for (const auto &node : nodes())
        m_minY = std::min(m_minY, attributesOf(node).frame().y());
    for (const auto &node : nodes()) {
        const auto &a = attributesOf(node);
        setCenter(node.get(), QPointF(a.center().x(), m_minY + a.size().height() / 2));
    }
}

VKTNKAlignBottomLayout::VKTNKAlignBottomLayout(VKTNetworkViewController *controller, Nodes nodes)
    : VKTNKLayout(controller, std::move(nodes))
{
    prepareLayout();
}

// Mirrors the top alignment: the largest lower edge is the target, and half the height is taken
// off it. The search starts at minus infinity so that negative coordinates work too.
void VKTNKAlignBottomLayout::prepareLayout()
{
    if (nodes().empty())
        return;
    m_maxY = -std::numeric_limits<double>::infinity();
    for (const auto &node : nodes())
        m_maxY
            = std::max(m_maxY, attributesOf(node).frame().y() + attributesOf(node).size().height());
    for (const auto &node : nodes()) {
        const auto &a = attributesOf(node);
        setCenter(node.get(), QPointF(a.center().x(), m_maxY - a.size().height() / 2));
    }
}

VKTNKCenterHorizontallyLayout::VKTNKCenterHorizontallyLayout(VKTNetworkViewController *controller,
                                                             Nodes nodes)
    : VKTNKLayout(controller, std::move(nodes))
{
    prepareLayout();
}

// Uses the mean of the centres, not the middle of their extent: centres at 0, 0 and 90 all move to
// 30, not 45.
void VKTNKCenterHorizontallyLayout::prepareLayout()
{
    if (nodes().empty())
        return;
    double sum = 0;
    for (const auto &node : nodes())
        sum += attributesOf(node).center().x();
    m_midX = sum / double(nodes().size());
    for (const auto &node : nodes())
        setCenter(node.get(), QPointF(m_midX, attributesOf(node).center().y()));
}

VKTNKCenterVerticallyLayout::VKTNKCenterVerticallyLayout(VKTNetworkViewController *controller,
                                                         Nodes nodes)
    : VKTNKLayout(controller, std::move(nodes))
{
    prepareLayout();
}

// Puts all centres at their mean height and keeps x. The early return also keeps the division
// below from meeting a count of zero.
void VKTNKCenterVerticallyLayout::prepareLayout()
{
    if (nodes().empty())
        return;
    double sum = 0;
    for (const auto &node : nodes())
        sum += attributesOf(node).center().y();
    m_midY = sum / double(nodes().size());
    for (const auto &node : nodes())
        setCenter(node.get(), QPointF(attributesOf(node).center().x(), m_midY));
}

// Distribute

VKTNKDistributeHorizontallyLayout::VKTNKDistributeHorizontallyLayout(
    VKTNetworkViewController *controller, Nodes nodes)
    : VKTNKLayout(controller, std::move(nodes))
{
    prepareLayout();
}

// Spaces the centres, not the gaps between frames, evenly from the leftmost node on. Nodes keep
// their order from left to right, and those at the same x keep the caller's order.
void VKTNKDistributeHorizontallyLayout::prepareLayout()
{
    if (nodes().empty())
        return;
    m_sortedNodes = sortedBy(nodes(), [](const VKTNKNodeViewModel &node) {
        return node.layoutAttributes()->center().x();
    });
    m_minX = attributesOf(m_sortedNodes.front()).center().x();
    m_maxX = attributesOf(m_sortedNodes.back()).center().x();
    // The step is rounded to a whole number, so the last node may shift a little: centres at 0, 30
    // and 101 give a step of 51 and end at 0, 51 and 102. A single node gets step 0 and stays put.
    m_step = std::round((m_maxX - m_minX) / double(std::max<size_t>(1, m_sortedNodes.size() - 1)));
    for (size_t k = 0; k < m_sortedNodes.size(); ++k)
        setCenter(
            m_sortedNodes[k].get(),
            QPointF(m_minX + double(k) * m_step, attributesOf(m_sortedNodes[k]).center().y()));
}

VKTNKDistributeVerticallyLayout::VKTNKDistributeVerticallyLayout(
    VKTNetworkViewController *controller, Nodes nodes)
    : VKTNKLayout(controller, std::move(nodes))
{
    prepareLayout();
}

// The same scheme from top to bottom, with x kept: centres at 10, 12, 40 and 100 give a step of 30
// and end at 10, 40, 70 and 100.
void VKTNKDistributeVerticallyLayout::prepareLayout()
{
    if (nodes().empty())
        return;
    m_sortedNodes = sortedBy(nodes(), [](const VKTNKNodeViewModel &node) {
        return node.layoutAttributes()->center().y();
    });
    m_minY = attributesOf(m_sortedNodes.front()).center().y();
    m_maxY = attributesOf(m_sortedNodes.back()).center().y();
    m_step = std::round((m_maxY - m_minY) / double(std::max<size_t>(1, m_sortedNodes.size() - 1)));
    for (size_t k = 0; k < m_sortedNodes.size(); ++k)
        setCenter(
            m_sortedNodes[k].get(),
            QPointF(attributesOf(m_sortedNodes[k]).center().x(), m_minY + double(k) * m_step));
}
