#pragma once

#include <QString>

namespace Platform::DOM {

class Document;
class Node;

/*!
    \brief A live DOM range: two boundary points that follow the edits of their document.

    Setting a boundary checks it as the DOM does: a doctype raises InvalidNodeTypeError, an
    offset past the node's length (or negative) IndexSizeError; a start after the end (or an end
    before the start, or a point in another tree) collapses the range at the new point. Made by
    `Document::createRange`, which registers it for the updates.
*/
class Range
{
public:
    Range(const Range &) = delete;
    Range &operator=(const Range &) = delete;
    ~Range();

    Node *startContainer() const { return m_startNode; }
    qsizetype startOffset() const { return m_startOffset; }
    Node *endContainer() const { return m_endNode; }
    qsizetype endOffset() const { return m_endOffset; }
    bool collapsed() const { return m_startNode == m_endNode && m_startOffset == m_endOffset; }
    Node *commonAncestorContainer() const;

    void setStart(Node *node, qsizetype offset);
    void setEnd(Node *node, qsizetype offset);
    void setStartBefore(Node *node);
    void setStartAfter(Node *node);
    void setEndBefore(Node *node);
    void setEndAfter(Node *node);
    void collapse(bool toStart);
    void selectNode(Node *node);
    void selectNodeContents(Node *node);

    // The text of the text nodes in the range, cut at the boundaries.
    QString toString() const;

    // -1, 0 or 1: the boundary point (a, offsetA) before, at or after (b, offsetB); both must
    // lie in one tree.
    static int compareBoundaryPoints(const Node *a, qsizetype offsetA, const Node *b,
                                     qsizetype offsetB);

private:
    friend class Document;
    explicit Range(Document *document);
    void setBoundary(Node *node, qsizetype offset, bool start);
    void documentDestroyed();

    Document *m_document;
    Node *m_startNode;
    qsizetype m_startOffset = 0;
    Node *m_endNode;
    qsizetype m_endOffset = 0;
};

} // namespace Platform::DOM
