#pragma once

#include "Networks/VKTNKViewModelObject.h"

#include <QHash>

#include <vector>

class VKTNKEdgeViewModel;
class VKTNKNodeViewModel;
namespace Platform {
class Error;
}

/*!
    \brief A network in the form in which it is drawn: node and edge view models by UUID. The
    network owns both; a node owns its edges too; edges refer to their nodes weakly.

    The node and edge lists keep the order in which their members were added (a node added again
    under its UUID takes the old one's place), so whatever shows them in model order shows the
    same order in every run. Made with std::make_shared.

    Archive: "mutableNodes" and "mutableEdges", dictionaries from the members' UUID texts to the
    members (not the network's own UUID: reading makes a new one). Reading type-checks every key
    and fails on a value of the wrong kind; an edge whose node references do not resolve to nodes
    of the archive is left out, from the network and from its nodes.

    \note Thread: main.
*/
class VKTNKNetworkViewModel : public VKTNKViewModelObject
{
public:
    VKTNKNetworkViewModel();
    ~VKTNKNetworkViewModel() override;

    // Stores the node under its UUID (replacing one stored there) and sets its network.
    void addNodeViewModel(const std::shared_ptr<VKTNKNodeViewModel> &node);
    // Removes its edges, clears its network and removes it.
    void removeNodeViewModel(const std::shared_ptr<VKTNKNodeViewModel> &node);
    std::shared_ptr<VKTNKNodeViewModel> nodeViewModelForUUID(const QUuid &uuid) const;
    // The new edge from \a from to \a to, joined to both nodes and the network, siblings updated;
    // null (nothing changed) when either node is null. Duplicates are allowed.
    std::shared_ptr<VKTNKEdgeViewModel>
    addEdgeViewModelFromNodeViewModel(const std::shared_ptr<VKTNKNodeViewModel> &from,
                                      const std::shared_ptr<VKTNKNodeViewModel> &to,
                                      Platform::Object *representedObject);
    // The same, leaving the siblings to updateSiblingsOfEdgesFromNodeViewModel(): one who adds
    // many edges updates each pair of nodes once, after the last of its edges.
    std::shared_ptr<VKTNKEdgeViewModel>
    addEdgeViewModelLeavingSiblings(const std::shared_ptr<VKTNKNodeViewModel> &from,
                                    const std::shared_ptr<VKTNKNodeViewModel> &to,
                                    Platform::Object *representedObject);
    // The siblings, indexes and offsets of every edge from \a from to \a to, as adding the last
    // of them updated them.
    static void
    updateSiblingsOfEdgesFromNodeViewModel(const std::shared_ptr<VKTNKNodeViewModel> &from,
                                           const std::shared_ptr<VKTNKNodeViewModel> &to);
    // Detaches the edge from its nodes and the network and closes the gap among its siblings.
    void removeEdgeViewModel(const std::shared_ptr<VKTNKEdgeViewModel> &edge);
    std::shared_ptr<VKTNKEdgeViewModel> edgeViewModelForUUID(const QUuid &uuid) const;

    const std::vector<std::shared_ptr<VKTNKNodeViewModel>> &nodeViewModels() const
    {
        return m_nodes;
    }
    const std::vector<std::shared_ptr<VKTNKEdgeViewModel>> &edgeViewModels() const
    {
        return m_edges;
    }
    std::vector<QUuid> edgeViewModelUUIDs() const;
    quint64 nodeViewModelCount() const { return quint64(m_nodes.size()); }

    QString description() const override;

    // The keyed archive of \a network; empty with \a error set when it cannot be written.
    [[nodiscard]] static QByteArray archivedData(const VKTNKNetworkViewModel &network,
                                                 Platform::Error *error = nullptr);
    // The network read from \a data; null with \a error set when the data is no network archive.
    [[nodiscard]] static std::shared_ptr<VKTNKNetworkViewModel>
    unarchivedNetwork(const QByteArray &data, Platform::Error *error = nullptr);

    QString classNameForKeyedArchiver() const override;
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    static Platform::CodingPtr decode(Platform::KeyedUnarchiver &coder);
    static void registerArchivedClasses();

private:
    std::shared_ptr<VKTNKNetworkViewModel> self();
    // Keeps only the edges whose references resolve, and only those in the nodes' lists.
    void resolveArchivedReferences();

    std::vector<std::shared_ptr<VKTNKNodeViewModel>> m_nodes;
    QHash<QUuid, qsizetype> m_nodeIndexes;
    std::vector<std::shared_ptr<VKTNKEdgeViewModel>> m_edges;
    QHash<QUuid, qsizetype> m_edgeIndexes;
};
