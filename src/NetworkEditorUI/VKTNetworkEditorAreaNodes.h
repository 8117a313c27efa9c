#pragma once

#include "PreviewsUI/VKTEntityPreviewArea.h"

#include "Platform/ObjectStore/ObjectID.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <memory>
#include <vector>

class QWidget;
class VKTConcreteEntityFilter;
class VKTConcreteEntityFilterEditorArea;
class VKTEntity;
class VKTLink;
class VKTNetwork;
class VKTNKEdgeViewModel;
class VKTNKNetworkViewModel;
class VKTNKNodeViewModel;
class VKTNode;
class VKTProjectController;

namespace Platform {
class ManagedObjectContext;
}

// The network editor: it is handed on to the previews shown inside nodes.
class VKTNetworkEditorAreaNodesDelegate : public VKTEntityPreviewAreaDelegate
{
public:
    ~VKTNetworkEditorAreaNodesDelegate() override;
};

/*!
    \brief Turns one stored network into the kit's view model: a node view model per stored node
    (kept by the node's object ID from one reload to the next, so it keeps its UUID, its views and
    its state), and edge view models for the links between the entities shown, for the structural
    ties (layer → document, quotation → layer, quotation → document), for group membership and,
    while showIndirectEdges() is on, for the codes of a document's (or a document group's) codings.

    Every node and edge gets its style: the shape of its kind, colours (dimmed to alpha 0.4 for
    nodes and 0.302 for edges that touch a node outside an enabled global filter, while
    filtersActive() is on), relation colours, widths, dashes, arrows and titles.

        VKTNetworkEditorAreaNodes nodes(context, model, filterStrip, network, projectController);
        nodes.reloadNodes();           // every time the editor updates its view

    The builder reads stored objects only; it never changes them. Stored frames far out of range
    (an imported store) are clamped for the view: origins to ±10^6, sizes from the node view's
    minimum to 10^5 points.

    Each reload is one pass over the stored network; the codes of each document group and the
    quotation nodes of each document are gathered once per pass.

    \note Main thread only.
*/
class VKTNetworkEditorAreaNodes
{
public:
    // Hard assertions: every argument is set.
    VKTNetworkEditorAreaNodes(Platform::ManagedObjectContext *context,
                              const std::shared_ptr<VKTNKNetworkViewModel> &networkViewModel,
                              VKTConcreteEntityFilterEditorArea *globalFilterEditorArea,
                              VKTNetwork *network,
                              const std::shared_ptr<VKTProjectController> &projectController);
    ~VKTNetworkEditorAreaNodes();
    VKTNetworkEditorAreaNodes(const VKTNetworkEditorAreaNodes &) = delete;
    VKTNetworkEditorAreaNodes &operator=(const VKTNetworkEditorAreaNodes &) = delete;

    // Brings the view model up to date with the stored network.
    void reloadNodes();
    std::shared_ptr<VKTNKNodeViewModel> nodeViewModelForNode(const VKTNode *node) const;

    // Both take effect at the next reload.
    bool showIndirectEdges() const { return m_showIndirectEdges; }
    void setShowIndirectEdges(bool show) { m_showIndirectEdges = show; }
    bool filtersActive() const { return m_filtersActive; }
    void setFiltersActive(bool active) { m_filtersActive = active; }

    VKTNetworkEditorAreaNodesDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTNetworkEditorAreaNodesDelegate *delegate) { m_delegate = delegate; }
    const std::shared_ptr<VKTNKNetworkViewModel> &networkViewModel() const
    {
        return m_networkViewModel;
    }
    void setNetworkViewModel(const std::shared_ptr<VKTNKNetworkViewModel> &model);
    VKTNetwork *network() const { return m_network; }
    Platform::ManagedObjectContext *managedObjectContext() const { return m_context; }
    VKTConcreteEntityFilterEditorArea *globalFilterEditorArea() const
    {
        return m_globalFilterEditorArea;
    }
    std::shared_ptr<VKTProjectController> projectController() const
    {
        return m_projectController.lock();
    }

    // The default colour of edges without one of their own.
    static QColor defaultEdgeColor();

private:
    using Node = std::shared_ptr<VKTNKNodeViewModel>;
    using Edge = std::shared_ptr<VKTNKEdgeViewModel>;
    using Edges = std::vector<Edge>;

    void prefetchForNodes(const QList<VKTNode *> &nodes);
    void gatherCodesOfDocuments(const QList<Platform::ManagedObject *> &documents);
    Node updateNodeViewModelForNode(VKTNode *node);
    void updateLayoutAttributesOfNodeViewModel(const Node &model, VKTNode *node);
    void updatePreviewOfNodeViewModel(const Node &model, VKTEntity *entity, bool showsPreview);
    void updateEdgeViewModelsForNode(VKTNode *node, Edges &edges);
    void updateEdgeViewModelsForDocumentGroupNode(VKTNode *groupNode, Edges &edges);
    Edge updateEdgeViewModelForLinkEntity(VKTLink *link);
    Edge updateEdgeViewModelForEdgeWithoutLink(VKTNode *from, VKTNode *to, bool indirect);
    void updateStyleForEdgeViewModel(const Edge &edge);
    static void adjustOffsetsOfEdgeViewModelSiblings(const Node &from, const Node &to);
    VKTNode *nodeOfEntity(const VKTEntity *entity) const;
    Node nodeViewModelForEntity(const Platform::ManagedObject *entity) const;
    bool isNodeViewModelDimmed(const VKTNKNodeViewModel &model);
    QColor presetColor(qint64 preset) const;

    bool m_showIndirectEdges = true;
    bool m_filtersActive = false;
    VKTNetworkEditorAreaNodesDelegate *m_delegate = nullptr;
    Platform::ManagedObjectContext *m_context;
    std::shared_ptr<VKTNKNetworkViewModel> m_networkViewModel;
    QPointer<VKTConcreteEntityFilterEditorArea> m_globalFilterEditorArea;
    VKTNetwork *m_network;
    std::weak_ptr<VKTProjectController> m_projectController;
    QHash<Platform::ObjectID, Node> m_nodeViewModelByNodeIDs;
    // The previews this builder made, by node view model UUID; dropped with their node.
    QHash<QUuid, QPointer<QWidget>> m_previewViews;
    QHash<QUuid, QPointer<VKTEntityPreviewArea>> m_previewAreas;

    // Gathered once per reload.
    struct Pass;
    Pass *m_pass = nullptr;
};
