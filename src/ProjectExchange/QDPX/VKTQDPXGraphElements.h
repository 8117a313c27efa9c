#pragma once

#include "ProjectExchange/QDPX/VKTQDPXExportable.h"

#include <QHash>

class VKTLink;
class VKTNetwork;
class VKTNode;

/*!
    \brief A network as a REFI-QDA "Graph": guid and name; a "Vertex" per node (its rectangle,
    "Rectangle", a code's colour), then an "Edge" per link among the entities it shows (with
    the relation's direction, line style and colour) and per membership (a group's members, a
    document's quotations: "Associative", "dashed").

    Layer nodes, nodes of documents the export leaves out and of their quotations, and nodes of
    network groups (noted) get no vertex, and no edge touches them. A vertex of a split PDF
    quotation is written again directly before itself for every later page part, and every
    edge of such a vertex for each of its copies (source copies first).
*/
class VKTQDPXGraphElement : public VKTQDPXExportable
{
public:
    explicit VKTQDPXGraphElement(VKTNetwork *network);

    QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const override;
    VKTQDPXAttributes QDPXAttributesForExportSession(VKTQDPXExportSession &session) const override;
    QList<VKTQDPXExportablePtr>
    QDPXChildrenForExportSession(VKTQDPXExportSession &session) const override;

    // The copies of the vertices written so far in this graph: vertex GUID → copies' GUIDs.
    QHash<QString, QStringList> &vertexCopies() const { return m_vertexCopies; }

private:
    VKTNetwork *m_network;
    mutable QHash<QString, QStringList> m_vertexCopies;
};
