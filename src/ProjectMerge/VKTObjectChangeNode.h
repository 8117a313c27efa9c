#pragma once

#include "ProjectMerge/VKTObjectChange.h"

#include <QList>
#include <QString>

#include <memory>

class VKTObjectChangeNode;
using VKTObjectChangeNodePtr = std::shared_ptr<VKTObjectChangeNode>;

/*!
    \brief One line of a merge's change tree: a leaf stands for one change, a heading for none
    and has the nodes below it, in display order.

    The report is HTML nested lists, one item per node, each line ended by a line feed; titles
    are written in canonical decomposition with "&", "<" and ">" escaped.
*/
class VKTObjectChangeNode
{
public:
    const QString &title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    const VKTObjectChangePtr &change() const { return m_change; }
    void setChange(const VKTObjectChangePtr &change) { m_change = change; }
    const QList<VKTObjectChangeNodePtr> &children() const { return m_children; }
    void setChildren(const QList<VKTObjectChangeNodePtr> &children) { m_children = children; }

    // The report of the root nodes: "<html>", " <body>", the nodes in a list (none without
    // nodes), " </body>", "</html>".
    [[nodiscard]] static QString generateReportForNodes(const QList<VKTObjectChangeNodePtr> &nodes);
    // Appends \a node and its subtree to \a report, each line starting with \a spacing.
    static void generateReport(QString &report, const QString &spacing,
                               const VKTObjectChangeNode &node);

private:
    QString m_title;
    VKTObjectChangePtr m_change;
    QList<VKTObjectChangeNodePtr> m_children;
};
