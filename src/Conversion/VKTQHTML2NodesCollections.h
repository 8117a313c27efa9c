#pragma once

#include <QSet>
#include <QString>

namespace Platform::DOM {
class Node;
}

/*!
    \brief The element vocabulary of QHTML2 as sets of lower-case element names: which elements
    the stored form allows and under which parents.

    A node is a member of a set when its lower-cased node name is in it ("P" matches "p"); text
    and comment nodes ("#text", "#comment") match nothing. Each set is built on first use and the
    same set comes back on every call; a derived set is built from its base sets.

    \note Thread: any (the sets are built once, thread-safely).
*/
namespace VKTQHTML2NodesCollections {

// Base sets.
const QSet<QString> &normalBlockElements(); // p, h1–h6, div
const QSet<QString> &normalInlineElements(); // a, b, code, em, i, q, u, span, strong, sub, sup
const QSet<QString> &blockParents(); // body, div, blockquote, li, th, td
const QSet<QString> &listElementParents(); // ul, ol
const QSet<QString> &tableRowParents(); // tbody, thead
const QSet<QString> &tableColumnParents(); // tr
const QSet<QString> &tbodyParents(); // table
const QSet<QString> &colParents(); // colgroup
const QSet<QString> &breakParents(); // p, span, td, h1–h6, li, blockquote, pre, a

// Derived sets.
const QSet<QString> &blockElements(); // normal blocks, table, ol, ul, blockquote, pre, hr
const QSet<QString> &inlineElements(); // normal inlines, br, img
const QSet<QString> &textParents(); // normal inlines, pre
const QSet<QString> &inlineParents(); // normal blocks but div, normal inlines, li, th, td
const QSet<QString> &spanParents(); // inline parents but span (and div)
const QSet<QString> &anchorParents(); // inline parents but a
const QSet<QString> &tableParents(); // the block parents

// Every element QHTML2 allows inside the body (36 names; html, head and body are not in it).
const QSet<QString> &legalNodes();
// The elements that only wrap content (40 names): an empty one of them can go.
const QSet<QString> &containingNodes();

// Whether \a node's lower-cased node name is in \a set (false for no node).
bool contains(const QSet<QString> &set, const Platform::DOM::Node *node);

} // namespace VKTQHTML2NodesCollections
