#pragma once

#include <QList>
#include <QString>

#include <memory>

class VKTDirectedLink;
class VKTEntity;

/*!
    \brief One node of a report tree: an entity or a title, and the nodes below it.

    A group of a list becomes a node with the group's entity (a document, a code, a group) or its
    title (a string value the list is grouped by), or neither; its entities become its child
    nodes. A node of a report's related lists may name a directed link instead of an entity (a
    linked entity seen from the entity above it, with the link's relation and direction); a node
    has at most one of the two. infos() are the VKTReportInfo flags (Exports) of the details the
    report prints for the node's entity. The entity is not owned: it belongs to its object
    context, and the tree lives no longer than the report it is made for. A value; used on one
    thread at a time (the entities' context's queue).
*/
class VKTReportNode
{
public:
    VKTReportNode() = default;
    explicit VKTReportNode(VKTEntity *entity)
        : m_entity(entity)
    { }

    explicit VKTReportNode(std::shared_ptr<VKTDirectedLink> directedLink)
        : m_directedLink(std::move(directedLink))
    { }

    VKTEntity *entity() const { return m_entity; }
    // Clears the directed link.
    void setEntity(VKTEntity *entity)
    {
        m_entity = entity;
        m_directedLink.reset();
    }
    const std::shared_ptr<VKTDirectedLink> &directedLink() const { return m_directedLink; }
    // Clears the entity.
    void setDirectedLink(std::shared_ptr<VKTDirectedLink> link)
    {
        m_directedLink = std::move(link);
        m_entity = nullptr;
    }
    quint64 infos() const { return m_infos; }
    void setInfos(quint64 infos) { m_infos = infos; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    const QList<VKTReportNode> &childNodes() const { return m_childNodes; }
    void setChildNodes(const QList<VKTReportNode> &nodes) { m_childNodes = nodes; }
    void addChildNode(const VKTReportNode &node) { m_childNodes.append(node); }

    bool operator==(const VKTReportNode &other) const;

private:
    VKTEntity *m_entity = nullptr;
    std::shared_ptr<VKTDirectedLink> m_directedLink;
    quint64 m_infos = 0;
    QString m_title;
    QList<VKTReportNode> m_childNodes;
};
