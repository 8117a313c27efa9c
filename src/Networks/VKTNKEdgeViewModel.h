#pragma once

#include "Networks/VKTNKViewModelChildObject.h"

#include <QString>

#include <vector>

class VKTNKEdgeLayoutAttributes;
class VKTNKNodeViewModel;

// The distance between two neighbouring parallel edges, in points.
inline constexpr double VKTNKEdgeDefaultOffset = 15.0;

/*!
    \brief One directed edge of a network view model, from its tail node to its head node (both
    weak), with its layout attributes (made from the two nodes' attributes, carrying the edge's
    UUID), its label and its siblings: the other edges of the same head and the same tail.

    An edge cannot be made without its two nodes (make() answers null). It joins the nodes and a
    network only through VKTNKNetworkViewModel::addEdgeViewModelFromNodeViewModel. Siblings sort
    by their represented objects' order (links compare by their ends, relation and creator), then
    by UUID, so their offsets do not change from one run to the next. Archived under "UUID",
    "head" and "tail" (the nodes' UUIDs, resolved by the network that reads them) and
    "layoutAttributes".

    \note Thread: main.
*/
class VKTNKEdgeViewModel : public VKTNKViewModelChildObject
{
public:
    // Null when either node is null.
    [[nodiscard]] static std::shared_ptr<VKTNKEdgeViewModel>
    make(const std::shared_ptr<VKTNKNodeViewModel> &head,
         const std::shared_ptr<VKTNKNodeViewModel> &tail);
    ~VKTNKEdgeViewModel() override;

    quint64 siblingIndex() const { return m_siblingIndex; }
    std::shared_ptr<VKTNKNodeViewModel> head() const { return m_head.lock(); }
    // Whether \a node is the head (the tail): no reference taken.
    bool hasHead(const std::shared_ptr<VKTNKNodeViewModel> &node) const
    {
        return !m_head.owner_before(node) && !node.owner_before(m_head);
    }
    bool hasTail(const std::shared_ptr<VKTNKNodeViewModel> &node) const
    {
        return !m_tail.owner_before(node) && !node.owner_before(m_tail);
    }
    void setHead(const std::shared_ptr<VKTNKNodeViewModel> &head) { m_head = head; }
    std::shared_ptr<VKTNKNodeViewModel> tail() const { return m_tail.lock(); }
    void setTail(const std::shared_ptr<VKTNKNodeViewModel> &tail) { m_tail = tail; }
    const std::shared_ptr<VKTNKEdgeLayoutAttributes> &layoutAttributes() const
    {
        return m_layoutAttributes;
    }
    const QString &title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    bool isIndirect() const { return m_indirect; }
    void setIndirect(bool indirect) { m_indirect = indirect; }
    const std::vector<std::weak_ptr<VKTNKEdgeViewModel>> &siblings() const { return m_siblings; }
    // The siblings that are still alive.
    std::vector<std::shared_ptr<VKTNKEdgeViewModel>> siblingEdges() const;

    // Recomputes the siblings, their indexes and this edge's offset; true when the number of
    // siblings changed.
    bool updateSiblings();
    // What updateSiblings() of each edge of \a edges gives when they are all the edges of one
    // head and one tail, listed as the head lists them: each takes the others as its siblings,
    // its index and its offset (one sort for all of them).
    static void
    updateSiblingsOfEdges(const std::vector<std::shared_ptr<VKTNKEdgeViewModel>> &edges);

    QString description() const override;

    QString classNameForKeyedArchiver() const override;
    QStringList classHierarchyForKeyedArchiver() const override;
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    static Platform::CodingPtr decode(Platform::KeyedUnarchiver &coder);

private:
    friend class VKTNKNetworkViewModel; // resolves the archived node references
    VKTNKEdgeViewModel(const std::shared_ptr<VKTNKNodeViewModel> &head,
                       const std::shared_ptr<VKTNKNodeViewModel> &tail);
    explicit VKTNKEdgeViewModel(FromArchive tag);

    quint64 m_siblingIndex = 0;
    std::weak_ptr<VKTNKNodeViewModel> m_head;
    std::weak_ptr<VKTNKNodeViewModel> m_tail;
    std::shared_ptr<VKTNKEdgeLayoutAttributes> m_layoutAttributes;
    QString m_title;
    bool m_indirect = false;
    std::vector<std::weak_ptr<VKTNKEdgeViewModel>> m_siblings;
    QUuid m_archivedHead;
    QUuid m_archivedTail;
};
