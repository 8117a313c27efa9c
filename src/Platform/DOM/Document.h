#pragma once

#include "Platform/DOM/Node.h"

#include <QHash>

#include <memory>
#include <vector>

namespace Platform::DOM {

class NodeFilter;
class NodeIterator;
class Range;
class TreeWalker;

/*!
    \brief Told of each change of a document's connected tree as it happens, for caches that
    follow the tree part by part (a style cache) instead of starting afresh after any change.

    A move of a node from one place of the tree to another comes as its removal and its
    insertion; changes of character data are not told.
*/
class TreeObserver
{
public:
    virtual ~TreeObserver() = default;
    // After the node (and its subtree) joined the connected tree.
    virtual void nodeInserted(const Node &node) = 0;
    // Before the node (and its subtree) leaves its place in the connected tree.
    virtual void nodeWillBeRemoved(const Node &node) = 0;
    // After an attribute of a connected element was set or removed.
    virtual void attributeChanged(const Element &element) = 0;
    // The document goes: the observer must not use it any more.
    virtual void documentDestroyed() = 0;
};

/*!
    \brief A DOM document: the root of a tree and the owner of every node made for it.

    The document frees its nodes when it is destroyed, and only then; ranges, tree walkers and
    node iterators it made must not outlive it (a range or iterator whose document is gone is
    inert: its nodes read as none). The element-by-ID index follows every mutation and
    attribute change of the connected tree, so `getElementById` does not walk the tree.
*/
class Document final : public Node
{
public:
    Document();
    ~Document() override;

    QString nodeName() const override { return QStringLiteral("#document"); }

    Element *createElement(const QString &localName, Namespace ns = Namespace::HTML);
    Text *createTextNode(const QString &data);
    Comment *createComment(const QString &data);
    DocumentType *createDocumentType(const QString &name, const QString &publicId = {},
                                     const QString &systemId = {});

    DocumentType *doctype() const;
    Element *documentElement() const;
    // The first HEAD or BODY child of the HTML root element, as the DOM defines them.
    Element *head() const;
    Element *body() const;
    // The first element in tree order with this "id", or none (also for the empty ID).
    Element *getElementById(const QString &elementId) const;

    // A range collapsed at (document, 0).
    std::unique_ptr<Range> createRange();
    std::unique_ptr<TreeWalker> createTreeWalker(Node *root, unsigned whatToShow = 0xFFFFFFFF,
                                                 std::shared_ptr<const NodeFilter> filter = {});
    std::unique_ptr<NodeIterator> createNodeIterator(Node *root, unsigned whatToShow = 0xFFFFFFFF,
                                                     std::shared_ptr<const NodeFilter> filter = {});

    // The number of nodes made for the document (attached or not).
    qsizetype nodeCount() const { return qsizetype(m_nodes.size()); }

    // Counters that grow with every change of the connected tree (insertion, removal,
    // attribute, character data), and with every change of what its STYLE elements hold: the
    // keys under which computed styles and parsed style sheets are cached.
    quint64 generation() const { return m_generation; }
    quint64 styleSheetGeneration() const { return m_styleSheetGeneration; }

    // Observers of the tree's changes; each is told until removed or until the document goes.
    void addTreeObserver(TreeObserver *observer) const;
    void removeTreeObserver(TreeObserver *observer) const;

private:
    friend class Node;
    friend class Element;
    friend class CharacterData;
    friend class Text;
    friend class Range;
    friend class NodeIterator;
    friend class HTMLParser;

    template<typename T> T *adopt(T *node);

    // Appends a child to a connected parent without the checks and range updates of
    // `appendChild`: for the parser, which builds a new tree from the top down.
    void appendParsedChild(Node *parent, Node *child);

    void registerRange(Range *range);
    void unregisterRange(Range *range);
    void registerIterator(NodeIterator *iterator);
    void unregisterIterator(NodeIterator *iterator);

    // Live-range and iterator bookkeeping around tree changes (the DOM's mutation steps).
    void nodeWillBeRemoved(Node *node, Node *parent, qsizetype index);
    void nodeWasInserted(Node *parent, qsizetype index);
    void dataWasReplaced(CharacterData *node, qsizetype offset, qsizetype count,
                         qsizetype insertedLength);
    void textWasSplit(Text *node, Text *newNode, qsizetype offset);
    void subtreeConnected(Node *root);
    void subtreeDisconnected(Node *root);
    // A connected node leaving its place for another in the connected tree, and arriving there.
    void subtreeWillMove(Node *root);
    void subtreeMoved(Node *root);
    // Whether the subtree holds a connected STYLE element (or the node is the text of one).
    bool holdsStyleSheet(const Node *root) const;
    void idChanged(Element *element, const QString &oldId, const QString &newId);
    // An attribute or character-data change of a node.
    void nodeChanged(const Node *node);
    static bool isStyleSheetText(const Node *node);
    // A copy of the node without its children (attributes and data copied), not in the tree.
    Node *shallowCopy(const Node *node);
    // Before a text node's data is merged into its previous text sibling at `offset`.
    void textWillMerge(Text *into, Text *from, qsizetype offset);

    std::vector<std::unique_ptr<Node>> m_nodes;
    std::vector<Range *> m_ranges;
    std::vector<NodeIterator *> m_iterators;
    QHash<QString, QList<Element *>> m_elementsById;
    quint64 m_generation = 0;
    quint64 m_styleSheetGeneration = 0;
    std::vector<Element *> m_connectedStyleElements;
    mutable std::vector<TreeObserver *> m_treeObservers;
};

} // namespace Platform::DOM
