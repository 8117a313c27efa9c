#pragma once

#include "NetworksUI/VKTNKView.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <memory>
#include <vector>

class VKTNKEdgeCanvasView;
namespace Platform {
class Pasteboard;
}
class VKTNKEdgeLabelView;
class VKTNKEdgeLayoutAttributes;
class VKTNKNetworkViewDataSource;
class VKTNKNetworkViewDelegate;
class VKTNKNodeLayoutAttributes;
class QPainter;
class VKTNKNodeView;
class VKTNetworkTextView;

/*!
    \brief The network's drawing surface: it holds the node views and edge label views its data
    source hands it, draws the edges beneath them, keeps the selection of nodes and edges and the
    stacking order of the node views, moves and resizes node views on request with their edges
    attached, shows the edges being dragged out of the selected nodes, and keeps every node in the
    positive quadrant while growing to hold them all. It decides nothing from the pointer: the
    view controller calls it.

    Stacking: a node's z index 1 is the frontmost, larger ones lie further back, 0 never raised
    (behind every raised node). Nodes of equal rank keep the order of the last reload. Edges are
    drawn in the data source's order, every time from their nodes' current frames.

    \note Main thread only. Data source and delegate are not owned.
*/
class VKTNetworkCanvasView : public VKTNKView
{
    Q_OBJECT

public:
    explicit VKTNetworkCanvasView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTNetworkCanvasView() override;

    VKTNKNetworkViewDataSource *dataSource() const { return m_dataSource; }
    void setDataSource(VKTNKNetworkViewDataSource *source) { m_dataSource = source; }
    VKTNKNetworkViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTNKNetworkViewDelegate *delegate) { m_delegate = delegate; }

    void reloadData();
    quint64 numberOfNodes() const;
    std::vector<VKTNKNodeView *> nodeViews() const;
    std::vector<QUuid> UUIDsForVisibleNodeViews() const;
    VKTNKNodeView *nodeViewForUUID(const QUuid &uuid) const;
    const std::vector<VKTNKEdgeLabelView *> &edgeLabelViews() const { return m_edgeLabelViews; }
    std::shared_ptr<VKTNKEdgeLayoutAttributes> edgeLayoutAttributesForUUID(const QUuid &uuid) const;

    std::vector<QUuid> UUIDsForSelectedNodes() const;
    std::vector<QUuid> UUIDsForSelectedEdges() const;
    std::vector<QUuid> UUIDsForSelectedNetworkObjects() const;
    void selectNodeForUUID(const QUuid &uuid) { selectLayoutAttributes(true, 0, uuid); }
    void deselectNodeForUUID(const QUuid &uuid) { selectLayoutAttributes(false, 0, uuid); }
    void selectEdgeForUUID(const QUuid &uuid) { selectLayoutAttributes(true, 1, uuid); }
    void deselectEdgeForUUID(const QUuid &uuid) { selectLayoutAttributes(false, 1, uuid); }
    // Type 0 a node, 1 an edge.
    void selectLayoutAttributes(bool selected, unsigned type, const QUuid &uuid);
    void deselectAllNetworkObjects();
    void selectAllNodes();
    void notifyDelegateOfSelectionChange();

    bool isNodeViewFrontmost(const VKTNKNodeView *view) const;
    void bringNodeViewToFront(VKTNKNodeView *view);
    void sortNodeViewsByZIndex();

    void moveNodeForUUID(const QUuid &uuid, const QSizeF &delta);
    void moveNodeView(VKTNKNodeView *view, const QSizeF &delta);
    void moveSelectedNodesByDelta(const QSizeF &delta);
    void updateLayoutAttributesForEdgesConnectedToNodeWithLayoutAttributes(
        const VKTNKNodeLayoutAttributes &attributes);
    void updateEdgeLabelPositions();

    void nodeViewWillBeginLiveResize(VKTNKNodeView *view);
    void resizeNodeView(VKTNKNodeView *view, const QSizeF &delta, qint64 resizingZone);
    void nodeViewDidEndLiveResize(VKTNKNodeView *view);
    bool nodeViewInLiveResize() const { return m_nodeViewInLiveResize; }

    void beginLiveDraggingOfEdgeFromNodeView(VKTNKNodeView *view);
    void liveDragEdgeHeadToPoint(const QPointF &point);
    void endLiveDraggingOfEdge();
    VKTNKEdgeCanvasView *canvasViewForLiveDraggingEdge() const;

    // The PDF type of pasteboards.
    static QString pasteboardTypePDF();
    // Writes the picture of boundingRect() (every node and the edges between them) as a PDF at
    // magnification 1 onto \a pasteboard (after what it holds); false when it cannot be made.
    bool writePDFToPasteboard(Platform::Pasteboard *pasteboard);
    [[nodiscard]] QByteArray PDFOfBoundingRect();
    // The same picture on \a painter, boundingRect()'s top left at the painter's origin.
    void drawBoundingRect(QPainter &painter);

    // The union of every node's frame; the zero rectangle without nodes.
    QRectF boundingRect() const;
    void updateNetworkSize();

    // The scale the canvas is shown at (0.1 to 1.0, set by its container): its frame is its size
    // times the magnification, its bounds its size, so node views keep canvas-coordinate frames.
    double magnification() const { return m_magnification; }
    void setMagnification(double magnification);

    bool isAnimating() const { return m_isAnimating; }

    // Opens the title editor over the title of the one selected node, the title selected; with
    // more or fewer than one selected node nothing happens.
    void beginEditingTitleForSelectedNode();
    // Hands a changed, non-empty title to the node and the delegate, then hides the editor and
    // takes the focus back.
    void endEditingTitleForSelectedNode();
    void textDidEndEditing() { endEditingTitleForSelectedNode(); }
    VKTNetworkTextView *nodeTitleEditingTextView() const;
    VKTNKNodeView *nodeViewWhoseTitleIsBeingEdited() const;
    void setIsAnimating(bool animating);

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;
    void resizeEvent(QResizeEvent *event) override;
    // The canvas follows its superview's size (it fills at least the visible area).
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::shared_ptr<VKTNKNodeLayoutAttributes> nodeAttributesFor(const QUuid &uuid) const;
    // Stacks \a views, subviews of the canvas, on top of the others in this order (back to front).
    void raiseInOrder(const std::vector<QWidget *> &views);
    // The node views back to front as their z indexes stack them.
    std::vector<VKTNKNodeView *> nodeViewsInStackingOrder() const;

    bool m_nodeViewInLiveResize = false;
    bool m_isAnimating = false;
    bool m_bulkSelectionChangeInProgress = false;
    bool m_widthTooSmall = false;
    bool m_heightTooSmall = false;
    bool m_updatingSize = false;
    double m_magnification = 1.0;
    VKTNKNetworkViewDataSource *m_dataSource = nullptr;
    VKTNKNetworkViewDelegate *m_delegate = nullptr;
    // Node views and attributes in the order of the last reload.
    std::vector<QPointer<VKTNKNodeView>> m_nodeViews;
    QHash<QUuid, qsizetype> m_nodeIndexes;
    std::vector<std::shared_ptr<VKTNKNodeLayoutAttributes>> m_nodeLayoutAttributes;
    std::vector<VKTNKEdgeLabelView *> m_edgeLabelViews;
    std::vector<std::pair<QUuid, std::shared_ptr<VKTNKEdgeLayoutAttributes>>>
        m_edgeLayoutAttributes;
    QHash<QUuid, qsizetype> m_edgeIndexes;
    QSet<QUuid> m_selectedNodes;
    QSet<QUuid> m_selectedEdges;
    QPointer<VKTNKEdgeCanvasView> m_canvasViewForLiveDraggingEdge;
    QPointer<QWidget> m_watchedParent;
    QPointer<VKTNetworkTextView> m_nodeTitleEditingTextView;
    QPointer<VKTNKNodeView> m_nodeViewWhoseTitleIsBeingEdited;
    QSizeF m_absoluteResizeDelta;
    QRectF m_nodeLayoutAttributesFrameWhenResizingBegan;
};
