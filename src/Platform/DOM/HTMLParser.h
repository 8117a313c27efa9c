#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

struct GumboInternalNode;

namespace Platform::DOM {

class Document;

/*!
    \brief The HTML5 parser: builds the tree a browser's parser builds from the same text.

    Tree construction is gumbo's (the WHATWG algorithm: implied HTML, HEAD, BODY and TBODY
    elements, implied end tags, foster parenting, the adoption agency); the result is copied into
    a `Platform::DOM` document. Every input gives a document, whatever its errors, and the copy
    follows the web view where gumbo's tree is not a DOM: adjacent text is one text node, the
    contents of a TEMPLATE are not its children, the doctype keeps its place among the comments
    around it, and elements and comments nested deeper than `maximumTreeDepth` become children of
    the element at that depth (the web engine's limit; text stays in its element). Text longer
    than `textNodeLengthLimit` code units becomes several text nodes, as the web engine cuts it
    while parsing: pieces of the limit, a cut that would split a composed character sequence
    moved back before it (docs/platform.md has the engine's exact rule); the raw text of SCRIPT
    and STYLE (and of an SVG script) stays whole.

    Nesting is bounded before the tree is built (gumbo's tree construction is quadratic in the
    depth): the stack of open elements is estimated from the tags, and an element that opens
    while it already holds `maximumParseDepth` elements is closed at once, its contents following
    it as siblings. The tree stays flat (no error); below the bound nothing changes, and past
    `maximumTreeDepth` only where text of the deepest elements ends up differs.
*/
class HTMLParser
{
public:
    // The deepest element level (HTML is level 1) below which nesting stops.
    static constexpr int maximumTreeDepth = 512;
    // The depth of open elements (as the tags tell it) past which elements are closed at once.
    static constexpr int maximumParseDepth = 1024;
    // The longest text node the parse makes (UTF-16 code units), except in scripts and styles.
    static constexpr qsizetype textNodeLengthLimit = 65536;

    static std::unique_ptr<Document> parseDocument(const QString &html);
    // Bytes as UTF-8; malformed sequences read as U+FFFD.
    static std::unique_ptr<Document> parseDocument(const QByteArray &utf8);

private:
    static void copyGumboTree(const GumboInternalNode *gumboDocument, Document *document);
};

} // namespace Platform::DOM
