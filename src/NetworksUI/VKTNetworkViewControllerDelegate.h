#pragma once

#include <QPointF>
#include <QString>
#include <QUuid>

#include <memory>
#include <vector>

class VKTNetworkCanvasView;
class VKTNetworkViewController;
class VKTNKNodeViewModel;

/*!
    \brief What the network view controller reports to its owner (the network editor): changed
    node layouts (required), edited titles, double clicks, selection changes, right clicks, new
    edges dragged between nodes, and the question whether an edge may go from one node to
    another (asked only when answersEdgeDragValidation()).

    \note Main thread only.
*/
class VKTNetworkViewControllerDelegate
{
public:
    using Node = std::shared_ptr<VKTNKNodeViewModel>;

    virtual ~VKTNetworkViewControllerDelegate();

    virtual void nodeLayoutAttributesDidChangeForUUIDs(VKTNetworkViewController *controller,
                                                       const std::vector<QUuid> &uuids)
        = 0;
    virtual void titleDidChange(VKTNetworkViewController *controller, const QString &title,
                                const QUuid &nodeUUID)
    { }
    virtual void doubleClickDetectedInNodeViewForUUID(VKTNetworkViewController *controller,
                                                      const QUuid &nodeUUID)
    { }
    virtual void selectionDidChangeInNetworkView(VKTNetworkViewController *controller,
                                                 VKTNetworkCanvasView *canvas)
    { }
    virtual bool answersEdgeDragValidation() const { return false; }
    virtual bool validateEdgeDragFromNode(VKTNetworkViewController *controller, const Node &source,
                                          const Node &target)
    {
        return false;
    }
    virtual void didDragNewEdgeFromNodes(VKTNetworkViewController *controller,
                                         const std::vector<Node> &sources, const Node &target)
    { }
    // \a point is in the controller's view.
    virtual void rightClickDetectedAtPoint(VKTNetworkViewController *controller,
                                           const QPointF &point)
    { }
};
