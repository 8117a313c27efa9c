#pragma once

#include "Networks/VKTNKViewModelChildObject.h"

#include <QImage>
#include <QPointer>
#include <QString>

#include <vector>

class QObject;
class VKTNKEdgeViewModel;
class VKTNKNodeLayoutAttributes;

/*!
    \brief One node of a network view model: its shape, texts, icon, preview, the edges that touch
    it (held strongly, each once) and its layout attributes (made here, carrying the same UUID).

    A new node's title is its UUID's text. Archived under "UUID", "mutableEdges" and
    "layoutAttributes"; texts, icon, preview, shape and flags are not archived, and a node read
    from an archive has none of them (no title either).

    \note Thread: main.
*/
class VKTNKNodeViewModel : public VKTNKViewModelChildObject
{
public:
    VKTNKNodeViewModel();
    ~VKTNKNodeViewModel() override;

    qint64 shape() const { return m_shape; }
    void setShape(qint64 shape) { m_shape = shape; }
    // Every edge whose head or tail is this node, in the order they were added.
    const std::vector<std::shared_ptr<VKTNKEdgeViewModel>> &edges() const { return m_edges; }
    const std::shared_ptr<VKTNKNodeLayoutAttributes> &layoutAttributes() const
    {
        return m_layoutAttributes;
    }
    const QString &titlePrefix() const { return m_titlePrefix; }
    void setTitlePrefix(const QString &prefix) { m_titlePrefix = prefix; }
    const QString &title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    bool showsComment() const { return m_showsComment; }
    void setShowsComment(bool shows) { m_showsComment = shows; }
    const QString &comment() const { return m_comment; }
    void setComment(const QString &comment) { m_comment = comment; }
    const QImage &icon() const { return m_icon; }
    void setIcon(const QImage &icon) { m_icon = icon; }
    bool showsPreview() const { return m_showsPreview; }
    void setShowsPreview(bool shows) { m_showsPreview = shows; }
    // The preview view shown inside the node (a widget of the ui side; not owned here).
    QObject *previewView() const { return m_previewView; }
    void setPreviewView(QObject *view) { m_previewView = view; }

    // Adds the edge (once) and its layout attributes to the node's; \a other is not used.
    void addEdgeToNode(const std::shared_ptr<VKTNKEdgeViewModel> &edge,
                       const VKTNKNodeViewModel *other);
    void addEdgeFromNode(const std::shared_ptr<VKTNKEdgeViewModel> &edge,
                         const VKTNKNodeViewModel *other);
    // Removes the edge's layout attributes from the node's, then the edge.
    void removeEdge(const VKTNKEdgeViewModel *edge);

    QString description() const override;

    QString classNameForKeyedArchiver() const override;
    QStringList classHierarchyForKeyedArchiver() const override;
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    static Platform::CodingPtr decode(Platform::KeyedUnarchiver &coder);

private:
    friend class VKTNKNetworkViewModel; // drops unresolved edges after reading an archive
    explicit VKTNKNodeViewModel(FromArchive tag);

    qint64 m_shape = 0;
    std::vector<std::shared_ptr<VKTNKEdgeViewModel>> m_edges;
    std::shared_ptr<VKTNKNodeLayoutAttributes> m_layoutAttributes;
    QString m_titlePrefix;
    QString m_title;
    bool m_showsComment = false;
    QString m_comment;
    QImage m_icon;
    bool m_showsPreview = false;
    QPointer<QObject> m_previewView;
};
