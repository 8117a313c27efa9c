#pragma once

#include <QPointF>
#include <QString>
#include <QUuid>

#include <memory>
#include <vector>

class VKTNetworkCanvasView;
class VKTNKEdgeLabelView;
class VKTNKEdgeLayoutAttributes;
class VKTNKNodeView;

/*!
    \brief What the network canvas shows: its node views (back to front before the canvas sorts
    them by stacking rank), its edges' UUIDs, attributes and label views. All required.

    \note Main thread only.
*/
class VKTNKNetworkViewDataSource
{
public:
    virtual ~VKTNKNetworkViewDataSource();

    virtual std::vector<VKTNKNodeView *> nodeViewsForNetworkView(VKTNetworkCanvasView *view) = 0;
    virtual std::vector<QUuid> edgeUUIDsForNetworkView(VKTNetworkCanvasView *view) = 0;
    virtual std::shared_ptr<VKTNKEdgeLayoutAttributes>
    layoutAttributesForEdgeWithUUID(VKTNetworkCanvasView *view, const QUuid &uuid) = 0;
    // The label view of the edge, or null.
    virtual VKTNKEdgeLabelView *viewForEdgeLabelWithUUID(VKTNetworkCanvasView *view,
                                                         const QUuid &uuid)
        = 0;
    virtual quint64 numberOfNodesInNetworkView(VKTNetworkCanvasView *view) = 0;
    virtual quint64 numberOfAutomaticallyPositionedNodesInNetworkView(VKTNetworkCanvasView *view)
        = 0;
};

// The answers of edge-drag validation: the edge may end at the point, may not, or there is no
// target under it.
enum VKTNKEdgeDragValidation : qint64 {
    VKTNKEdgeDragRefused = 0,
    VKTNKEdgeDragAccepted = 1,
    VKTNKEdgeDragNoTarget = -1,
};

/*!
    \brief What the network canvas tells its owner: nodes shifted into the positive quadrant
    (required), selection changes, title edits, and the question whether a dragged edge may end
    at a point (answered only when hasEdgeDragValidation()).
*/
class VKTNKNetworkViewDelegate
{
public:
    virtual ~VKTNKNetworkViewDelegate();

    virtual void networkViewDidChangeOffset(VKTNetworkCanvasView *view) = 0;
    virtual void selectedNetworkObjectsDidChangeInNetworkView(VKTNetworkCanvasView *view) { }
    virtual void updatedTitle(VKTNetworkCanvasView *view, const QString &title,
                              const QUuid &nodeViewUUID)
    { }
    virtual bool hasEdgeDragValidation() const { return false; }
    virtual qint64 validateEdgeDragFromPoint(VKTNetworkCanvasView *view, const QPointF &tailCenter,
                                             const QPointF &point)
    {
        return VKTNKEdgeDragNoTarget;
    }
};
