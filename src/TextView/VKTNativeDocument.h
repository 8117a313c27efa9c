#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "Positions/VKTEncodedDOMRange.h"

#include <functional>
#include <memory>
#include <optional>

namespace Platform::DOM {
class Document;
class Element;
class Node;
class Text;
} // namespace Platform::DOM

/*!
    \brief The master copy of a loaded text: the program's own DOM of the markup, from which the
    page shows a served copy and against which every lookup-table and style question is answered
    at once (the page lives in another process and answers only later).

    What the page scripts of a text web view did to their document is done here, on the tree:
    makeEmptyDocumentWellFormedIfNeeded(), normalizeBody(), hasContent(), pageData() (the
    lookup-table data object).

    servedMarkup() is what the page gets: the tree's markup with everything that could run or
    reach out removed (SCRIPT, IFRAME, OBJECT, EMBED, BASE, META refresh, on… attributes,
    javascript: and data: links) and a content security policy that forbids every script; the
    tree itself keeps the text as stored. A paragraph of lines (a plain text's page: a SPAN a
    line, a BR between) is shown with each line as a block of its own, which looks the same
    and lets the page lay out and measure one line without the whole paragraph.

    \note One thread: the one that made it.
*/
class VKTNativeDocument
{
public:
    explicit VKTNativeDocument(const QString &markup);
    // The tree parsed from a markup already (HTMLParser::parseDocument), taken as it is: the
    // document of that markup.
    explicit VKTNativeDocument(std::unique_ptr<Platform::DOM::Document> parsed);
    ~VKTNativeDocument();
    VKTNativeDocument(const VKTNativeDocument &) = delete;
    VKTNativeDocument &operator=(const VKTNativeDocument &) = delete;

    Platform::DOM::Document &document() { return *m_document; }
    const Platform::DOM::Document &document() const { return *m_document; }

    // A body without elements and without content loses its white space: the empty text.
    void makeEmptyDocumentWellFormedIfNeeded();
    // Adjacent text nodes of the body are joined and empty ones removed.
    void normalizeBody();
    // Whether the body holds text other than white space, or an image or rule.
    bool hasContent() const;
    QJsonObject pageData() const;

    // The repairs of a document of the older table kind: a UTF-8 character set in the head
    // (false when the head names another one), no element id that is not a number (answers how
    // many were removed), an id for every element of the body without one (answers the next
    // free id), then duplicate ids made unique in document order: the first keeps its id, each
    // later one gets the next free id.
    bool addUTF8CharacterSetIfNeeded();
    quint64 removeNonNumericElementIDs();
    quint32 addMissingElementIDs();
    void makeDuplicateElementIDsUniqueWithNextAvailableElementID(quint32 nextAvailableElementID);
    // Whether the tree holds an IMG element anywhere (a walk of the tree, without page data).
    bool hasImageElement() const;
    // Whether the body holds a style sheet (a STYLE or LINK element, of HTML or SVG): one that
    // comes late in a long page restyles all the text above it.
    bool hasStyleSheetInBody() const;
    // The document's markup (outerHTML of the root element).
    QString outerHTML() const;

    // A text edit of the tree: the range of the new text, what the page must do to show it
    // (a "setText" or "insertText" command's arguments) and how to take it back.
    struct TextEdit
    {
        VKTEncodedDOMRange rangeAfter;
        QString pageCommand;
        QJsonArray pageArguments;
        std::function<void()> undo;
    };
    // Replaces \a range by \a text. The range lies in one text node, or runs from one text node
    // to another (what lies between goes and the end's block joins the start's: the page gets
    // a "replaceBlocks" command), or is a caret in an element (the text becomes a new text node
    // there); any other range, one naming no node or offsets outside its nodes, or one across
    // table cells or blocks nested in one another, changes nothing and answers none. A line break
    // ("\n") in a text node splits its paragraph: the rest follows in a new one (the next free
    // element id).
    std::optional<TextEdit> replaceTextInRange(VKTEncodedDOMRange range, const QString &text);

    // A style edit of the tree: the page's patch (for each changed block of the body, in
    // document order, [its element id, its markup cleaned as served]; id -1 stands for the whole
    // body and its inner markup) and how to take it back. textAfter holds, per style given, the
    // text nodes that now carry it.
    struct StyleEdit
    {
        QJsonArray pageArguments;
        std::function<void()> undo;
        QList<QList<Platform::DOM::Text *>> textAfter;
    };
    // Applies styles in the page's multiple-style form: an array of single styles, each with
    // "encodedDOMRange" (six numbers) and any of "font" {"family", "weight" (CSS, 100–900),
    // "style" (1 italic), "pointSize"}, "foregroundColor" {"red", "green", "blue", "alpha"},
    // "underline" (bool) and "paragraphStyle" {"alignment"}. Every text-node part a style's range
    // covers becomes the only child of a styled span with a new id (a span that holds just that
    // part is restyled instead); an alignment goes to the blocks the range touches. Unknown keys
    // and values that are out of range or not finite are left out. Nothing changes, and nothing
    // is answered, when the form is wrong or no style reaches the tree.
    std::optional<StyleEdit> applyStyles(const QJsonArray &styles);
    // The encoded range of the whole of a text node (none when its parent has no numeric id).
    static VKTEncodedDOMRange encodedDOMRangeOfText(const Platform::DOM::Text *text);

    QByteArray servedMarkup() const;
    // The served copy of a document's markup (its outerHTML()), made from the markup alone, so
    // on any thread. \a withLinesStyle, when given, decides whether the style of the paragraphs of
    // lines goes into the head, whatever the markup holds.
    static QByteArray servedMarkupOf(const QString &markup,
                                     std::optional<bool> withLinesStyle = std::nullopt);
    // The start of servedMarkup() for a long document, made from its head and first blocks
    // alone (at least \a length units of their markup, a few milliseconds): the page shows its
    // first screen while the rest is made. Empty when the body's blocks are fewer or the first
    // ones are not served as the start of a document. The served markup of the whole document
    // begins with it, unless the parse of the whole gives its first blocks back otherwise: the
    // caller compares.
    QByteArray servedMarkupFirstPart(qsizetype length) const;
    // The same cleaning on a tree of its own (exposed for tests and the fuzz target).
    static void removeActiveContent(Platform::DOM::Document &document);
    // Marks every paragraph of the body that holds lines as a plain text's page does (a SPAN
    // for each line, a BR between every two, nothing else) so that the served copy's style
    // lays each line out as a block of its own; answers how many.
    static int markParagraphsOfLines(Platform::DOM::Document &document);

private:
    std::optional<TextEdit> splitParagraph(Platform::DOM::Text *textNode, VKTEncodedDOMRange range);
    std::optional<TextEdit> replaceAcrossNodes(Platform::DOM::Node *first,
                                               Platform::DOM::Node *last, VKTEncodedDOMRange range,
                                               const QString &text);
    std::optional<TextEdit> splitEmptyBlock(Platform::DOM::Element *block);
    std::optional<TextEdit> insertFirstParagraph(const QString &text);
    std::optional<TextEdit> moveBlanksIntoSpan(Platform::DOM::Text *textNode, qsizetype from,
                                               qsizetype to);
    std::optional<TextEdit> removeEmptiedText(Platform::DOM::Text *textNode);
    std::optional<TextEdit> breakBlock(Platform::DOM::Text *textNode, qsizetype from, qsizetype to);
    std::optional<QString> cleanedMarkupOfBlock(const Platform::DOM::Element *unit) const;

    quint64 nextAvailableElementID() const;

    std::unique_ptr<Platform::DOM::Document> m_document;
};
