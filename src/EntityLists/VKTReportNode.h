#pragma once

#include <QList>
#include <QString>

class VKTEntity;

/*!
    \brief One node of a report tree: an entity or a title, and the nodes below it.

    A group of a list becomes a node with the group's entity (a document, a code, a group) or its
    title (a string value the list is grouped by), or neither; its entities become its child
    nodes. The entity is not owned: it belongs to its object context, and the tree lives no
    longer than the report it is made for. A value; main thread, as the entities are.
*/
class VKTReportNode
{
public:
    VKTReportNode() = default;
    explicit VKTReportNode(VKTEntity *entity)
        : m_entity(entity)
    { }

    VKTEntity *entity() const { return m_entity; }
    void setEntity(VKTEntity *entity) { m_entity = entity; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    const QList<VKTReportNode> &childNodes() const { return m_childNodes; }
    void setChildNodes(const QList<VKTReportNode> &nodes) { m_childNodes = nodes; }
    void addChildNode(const VKTReportNode &node) { m_childNodes.append(node); }

    bool operator==(const VKTReportNode &other) const;

private:
    VKTEntity *m_entity = nullptr;
    QString m_title;
    QList<VKTReportNode> m_childNodes;
};
