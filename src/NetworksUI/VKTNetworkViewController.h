#pragma once

#include "NetworksUI/VKTNKNetworkViewDataSource.h"
#include "NetworksUI/VKTViewInteractionDelegate.h"

#include "Platform/AppKit/Event.h"
#include "Platform/AppKit/ViewController.h"

#include <QHash>
#include <QPointer>
#include <QSizeF>
#include <QTimer>

#include <memory>
#include <vector>

class QWidget;
class VKTNetworkCanvasView;
class VKTNetworkContainerView;
class VKTNetworkViewControllerDelegate;
class VKTNKEdgeLabelView;
class VKTNKEdgeViewModel;
class VKTNKLayout;
class VKTNKNetworkViewModel;
class VKTNKNodeView;
class VKTNKNodeViewModel;
class VKTNKViewModelChildObject;

// Posted with the controller as object whenever the node or edge under the pointer changes; the
// user info holds the new one under VKTNetworkViewMousedOverNetworkObjectKey, none over nothing.
inline const QString VKTNetworkViewMousedOverNetworkObjectChangedNotification
    = QStringLiteral("VKTNetworkViewMousedOverNetworkObjectChangedNotification");
inline const QString VKTNetworkViewMousedOverNetworkObjectKey
    = QStringLiteral("VKTNetworkViewMousedOverNetworkObjectKey");

/*!
    \brief Stands between one network's view model and the kit's views: builds the container
    with its canvas, makes a node view per node and a label view per edge (reused by UUID from one
    reload to the next), serves the canvas as its data source and delegate, and turns the pointer
    into selection, moves, resizes, rubber-band selection, new-edge drags, title editing, double
    and right clicks, and animated layouts. Every change that must reach the stored network is
    reported to its delegate; it changes no stored object itself.

    Keys: Control is Command (toggles with Shift), Alt is Option (draws an edge), Meta is the
    platform's Control (a Meta-click is a right click).

    \note Main thread only.
*/
class VKTNetworkViewController : public Platform::ViewController,
                                 public VKTViewInteractionDelegate,
                                 public VKTNKNetworkViewDataSource,
                                 public VKTNKNetworkViewDelegate
{
    Q_OBJECT

public:
    using Node = std::shared_ptr<VKTNKNodeViewModel>;

    explicit VKTNetworkViewController(const QSizeF &viewSize = QSizeF(100, 100),
                                      QObject *parent = nullptr);
    ~VKTNetworkViewController() override;

    VKTNetworkViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTNetworkViewControllerDelegate *delegate) { m_delegate = delegate; }
    const std::shared_ptr<VKTNKNetworkViewModel> &networkViewModel() const
    {
        return m_networkViewModel;
    }
    void setNetworkViewModel(const std::shared_ptr<VKTNKNetworkViewModel> &model)
    {
        m_networkViewModel = model;
    }
    VKTNetworkContainerView *networkContainerView();
    VKTNetworkCanvasView *networkCanvasView();
    const std::vector<VKTNKNodeView *> &nodeViews() const { return m_nodeViews; }
    // The label views of the edges that have had a title (the others have none).
    const std::vector<VKTNKEdgeLabelView *> &edgeLabelViews() const { return m_edgeLabelViews; }

    void reloadNetworkView();
    void switchToLayoutWithType(qint64 type, bool animated);
    void applyLayout(const VKTNKLayout &layout, bool animated);
    std::vector<Node> automaticallyPositionedNodes() const;
    // Points in the controller's view.
    Node nodeContainingPoint(const QPointF &point);
    std::shared_ptr<VKTNKEdgeViewModel> edgeContainingPoint(const QPointF &point) const;
    void selectAll();
    // The node or edge under the pointer, or null.
    std::shared_ptr<VKTNKViewModelChildObject> mousedOverNetworkObject() const
    {
        return m_mousedOverNetworkObject;
    }
    bool isTitleEditingPending() const { return m_titleEditingTimer.isActive(); }

    // VKTNKNetworkViewDataSource
    std::vector<VKTNKNodeView *> nodeViewsForNetworkView(VKTNetworkCanvasView *view) override;
    std::vector<QUuid> edgeUUIDsForNetworkView(VKTNetworkCanvasView *view) override;
    std::shared_ptr<VKTNKEdgeLayoutAttributes>
    layoutAttributesForEdgeWithUUID(VKTNetworkCanvasView *view, const QUuid &uuid) override;
    VKTNKEdgeLabelView *viewForEdgeLabelWithUUID(VKTNetworkCanvasView *view,
                                                 const QUuid &uuid) override;
    quint64 numberOfNodesInNetworkView(VKTNetworkCanvasView *view) override;
    quint64 numberOfAutomaticallyPositionedNodesInNetworkView(VKTNetworkCanvasView *view) override;

    // VKTNKNetworkViewDelegate
    void networkViewDidChangeOffset(VKTNetworkCanvasView *view) override;
    void selectedNetworkObjectsDidChangeInNetworkView(VKTNetworkCanvasView *view) override;
    void updatedTitle(VKTNetworkCanvasView *view, const QString &title, const QUuid &uuid) override;
    bool hasEdgeDragValidation() const override { return true; }
    qint64 validateEdgeDragFromPoint(VKTNetworkCanvasView *view, const QPointF &tailCenter,
                                     const QPointF &point) override;

    // VKTViewInteractionDelegate
    void interactionBeganAtPoint(VKTNKView *view, const QPointF &point,
                                 QInputEvent *event) override;
    void interactionDraggedToPoint(VKTNKView *view, const QPointF &point, const QSizeF &delta,
                                   QInputEvent *event) override;
    void interactionEndedAtPoint(VKTNKView *view, const QPointF &point,
                                 QInputEvent *event) override;
    void mouseMoved(VKTNKView *view, QInputEvent *event, const QPointF &point) override;
    void mouseExited(VKTNKView *view, QEvent *event) override;
    void willBeginDraggingFromPoint(VKTNKView *view, const QPointF &point) override;
    void viewDidEndDragging(VKTNKView *view) override;
    void cancelDraggingForView(VKTNKView *view) override;

protected:
    void loadView() override;

private:
    void handleSelectionAtSuperviewPoint(const QPointF &point, QInputEvent *event, VKTNKView *view);
    bool shouldBeginEditingTitleForNodeView(VKTNKNodeView *view, const QPointF &superviewPoint,
                                            qsizetype selectedObjects) const;
    Node nodeViewModelForUUID(const QUuid &uuid) const;
    std::shared_ptr<VKTNKEdgeViewModel> edgeAtCanvasPoint(const QPointF &point) const;
    Node nodeAtCanvasPoint(const QPointF &point) const;
    QPointF canvasPointFromCanvasReport(const QPointF &point) const;
    void reportLayoutChange(const std::vector<QUuid> &uuids);
    void setMousedOverNetworkObject(const std::shared_ptr<VKTNKViewModelChildObject> &object);
    static double now();

    bool m_viewHierarchyInstalled = false;
    bool m_liveDraggingNewEdge = false;
    bool m_isMovingNode = false;
    bool m_offsetDidChangeDuringNodeMove = false;
    std::shared_ptr<VKTNKNetworkViewModel> m_networkViewModel;
    QPointer<VKTNetworkCanvasView> m_networkCanvasView;
    VKTNetworkViewControllerDelegate *m_delegate = nullptr;
    QHash<QUuid, VKTNKNodeView *> m_nodeViewByNodeUUIDs;
    std::vector<VKTNKNodeView *> m_nodeViews;
    QHash<QUuid, VKTNKEdgeLabelView *> m_edgeLabelViewByEdgeUUIDs;
    // Every node and label view made here: those the canvas never took go with the controller.
    std::vector<QPointer<QWidget>> m_madeViews;
    std::vector<VKTNKEdgeLabelView *> m_edgeLabelViews;
    QPointer<VKTNKView> m_mousedOverView;
    std::shared_ptr<VKTNKViewModelChildObject> m_mousedOverNetworkObject;
    QPointer<QWidget> m_selectionView;
    qint64 m_mousedOverResizingZone = -1;
    qint64 m_resizingZoneWhenDraggingBegan = -1;
    double m_interactionBeganTimeInterval = 0;
    double m_previousInteractionBeganTimeInterval = 0;
    QSizeF m_initialViewSize;
    QPointF m_selectionStartPoint;
    QTimer m_titleEditingTimer;
    Platform::ModifierFlags m_pressModifiers;
    QPointF m_lastDragPoint;
};
