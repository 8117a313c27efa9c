/*
 * Holds the tag-name sets that decide which elements are block, inline or legal and which parents
 * each kind may have. Some sets are literal lists and others are derived from them by unite, so a
 * name added to normalInlineElements or normalBlockElements also reaches the sets built on it.
 * Each set is a function-local static, built on first call, which guarantees that a base set
 * exists before one derived from it. Names are lower case, and callers must look them up in that
 * form.
 */
#include "Conversion/VKTQHTML2NodesCollections.h"

#include "Platform/DOM/Node.h"

using namespace Qt::StringLiterals;

namespace {

// The order gives removal the last word: a name in \a without is gone even if a set or \a extra
// supplied it. The sets are passed as pointers because an initializer_list cannot hold references.
QSet<QString> unite(std::initializer_list<const QSet<QString> *> sets,
                    std::initializer_list<QString> extra = {},
                    std::initializer_list<QString> without = {})
{
    QSet<QString> result;
    for (const QSet<QString> *set : sets)
        result.unite(*set);
    for (const QString &name : extra)
        result.insert(name);
    for (const QString &name : without)
        result.remove(name);
    return result;
}

} // namespace

namespace VKTQHTML2NodesCollections {

const QSet<QString> &normalBlockElements()
{
    static const QSet<QString> set { u"p"_s,  u"h1"_s, u"h2"_s, u"h3"_s,
                                     u"h4"_s, u"h5"_s, u"h6"_s, u"div"_s };
    return set;
}

const QSet<QString> &normalInlineElements()
{
    static const QSet<QString> set { u"a"_s, u"b"_s,    u"code"_s,   u"em"_s,  u"i"_s,  u"q"_s,
                                     u"u"_s, u"span"_s, u"strong"_s, u"sub"_s, u"sup"_s };
    return set;
}

// Neither p nor a heading is listed, so a block inside a paragraph counts as misplaced, and
// findParent climbs past the p to a div, a cell or the body.
const QSet<QString> &blockParents()
{
    static const QSet<QString> set {
        u"body"_s, u"div"_s, u"blockquote"_s, u"li"_s, u"th"_s, u"td"_s
    };
    return set;
}

const QSet<QString> &listElementParents()
{
    static const QSet<QString> set { u"ul"_s, u"ol"_s };
    return set;
}

// The table itself is absent: a row directly under it has no legal parent until a section stands
// between them.
const QSet<QString> &tableRowParents()
{
    static const QSet<QString> set { u"tbody"_s, u"thead"_s };
    return set;
}

const QSet<QString> &tableColumnParents()
{
    static const QSet<QString> set { u"tr"_s };
    return set;
}

const QSet<QString> &tbodyParents()
{
    static const QSet<QString> set { u"table"_s };
    return set;
}

const QSet<QString> &colParents()
{
    static const QSet<QString> set { u"colgroup"_s };
    return set;
}

// Neither div nor body is here, so a br directly under one of them fails hasLegalParent.
const QSet<QString> &breakParents()
{
    static const QSet<QString> set { u"p"_s,          u"span"_s, u"td"_s, u"h1"_s, u"h2"_s,
                                     u"h3"_s,         u"h4"_s,   u"h5"_s, u"h6"_s, u"li"_s,
                                     u"blockquote"_s, u"pre"_s,  u"a"_s };
    return set;
}

// List items, rows, cells and table sections are not block elements here, which is why
// possibleParents tests them separately.
const QSet<QString> &blockElements()
{
    static const QSet<QString> set
        = unite({ &normalBlockElements() },
                { u"table"_s, u"ol"_s, u"ul"_s, u"blockquote"_s, u"pre"_s, u"hr"_s });
    return set;
}

const QSet<QString> &inlineElements()
{
    static const QSet<QString> set = unite({ &normalInlineElements() }, { u"br"_s, u"img"_s });
    return set;
}

// No paragraph, heading, list item or cell is listed, so text directly in a p is not legally
// placed, while text in a span in that p is.
const QSet<QString> &textParents()
{
    static const QSet<QString> set = unite({ &normalInlineElements() }, { u"pre"_s });
    return set;
}

// Comes to 21 names: 8 block and 11 inline ones, plus li, th and td, less div. Both spanParents
// and anchorParents start from it.
const QSet<QString> &inlineParents()
{
    static const QSet<QString> set = unite({ &normalBlockElements(), &normalInlineElements() },
                                           { u"li"_s, u"th"_s, u"td"_s }, { u"div"_s });
    return set;
}

// Taking out span makes nested spans illegal: findParent for the inner one goes on to the nearest
// other inline element, paragraph, heading, list item or cell.
const QSet<QString> &spanParents()
{
    static const QSet<QString> set = unite({ &inlineParents() }, {}, { u"span"_s, u"div"_s });
    return set;
}

// A link inside a link is ruled out the same way, while a span remains a legal parent of a link.
const QSet<QString> &anchorParents()
{
    static const QSet<QString> set = unite({ &inlineParents() }, {}, { u"a"_s });
    return set;
}

// The same object as blockParents(), so a change there applies to tables too.
const QSet<QString> &tableParents()
{
    return blockParents();
}

// Elements such as font, s, body and html are not included, and VKTQHTML2DOMNode::isIllegal
// reports them as illegal.
const QSet<QString> &legalNodes()
{
    static const QSet<QString> set {
        u"span"_s,  u"b"_s,     u"i"_s,     u"q"_s,          u"u"_s,        u"strong"_s,
        u"em"_s,    u"sub"_s,   u"sup"_s,   u"a"_s,          u"code"_s,     u"br"_s,
        u"img"_s,   u"p"_s,     u"h1"_s,    u"h2"_s,         u"h3"_s,       u"h4"_s,
        u"h5"_s,    u"h6"_s,    u"div"_s,   u"table"_s,      u"colgroup"_s, u"col"_s,
        u"tbody"_s, u"thead"_s, u"tfoot"_s, u"tr"_s,         u"td"_s,       u"th"_s,
        u"ol"_s,    u"ul"_s,    u"li"_s,    u"blockquote"_s, u"hr"_s,       u"pre"_s,
    };
    return set;
}

// Not a subset of legalNodes: it has names such as article and section that are not legal, and
// lacks legal ones such as p, div, td and code.
const QSet<QString> &containingNodes()
{
    static const QSet<QString> set {
        u"table"_s,   u"colgroup"_s,   u"thead"_s,  u"tbody"_s,      u"tr"_s,     u"tfoot"_s,
        u"address"_s, u"article"_s,    u"aside"_s,  u"blockquote"_s, u"canvas"_s, u"dd"_s,
        u"dl"_s,      u"figcaption"_s, u"figure"_s, u"footer"_s,     u"h1"_s,     u"h2"_s,
        u"h3"_s,      u"h4"_s,         u"h5"_s,     u"h6"_s,         u"li"_s,     u"main"_s,
        u"nav"_s,     u"noscript"_s,   u"pre"_s,    u"section"_s,    u"b"_s,      u"i"_s,
        u"u"_s,       u"em"_s,         u"q"_s,      u"strong"_s,     u"sub"_s,    u"sup"_s,
        u"ol"_s,      u"ul"_s,         u"span"_s,   u"a"_s,
    };
    return set;
}

// Text and comments never match, whatever the set holds. Lowering the node name lets a non-HTML
// element match by name too, so an SVG a is found in a set that has "a".
bool contains(const QSet<QString> &set, const Platform::DOM::Node *node)
{
    if (!node || !node->isElement())
        return false;
    const Platform::DOM::Element *element = node->asElement();
    // HTML elements carry their lower-case local name; others are looked up as named.
    return set.contains(element->isHTML() ? element->localName() : element->nodeName().toLower());
}

} // namespace VKTQHTML2NodesCollections
