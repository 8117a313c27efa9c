#include "TextView/VKTNativeDocument.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/HTMLSerializer.h"
#include "Platform/DOM/Node.h"
#include "Platform/Foundation/Assertions.h"
#include "Positions/VKTColgroupAndFormattingWhitespaceRejectNodeFilter.h"
#include "Positions/VKTEncodedDOMRange+DOM.h"
#include "Positions/VKTLookupTablePageData.h"

#include <QList>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Platform::DOM;
using namespace Qt::StringLiterals;

namespace {

const QString contentSecurityPolicy = u"script-src 'none'; object-src 'none'; frame-src 'none'; "
                                      "base-uri 'none'; form-action 'none'"_s;

// A paragraph of lines, as a plain text's page is made: a line element (SPAN with its id alone,
// holding text only) then, between every two lines, a line break (BR with its id alone), and
// nothing else. Shown as one block it is one inline layout: every change of the page while it
// loads lays all of its text out again, and so does every question about a place in it.
// Each line laid out as a block of its own looks the same (a line starts after a break either
// way) and costs what the line costs.
const QString linesAttribute = u"data-vkt-lines"_s;
const QString linesStyle = u"p[data-vkt-lines] > span { display: block; } "
                           "p[data-vkt-lines] > br { display: none; } "
                           "p[data-vkt-lines] > span:empty::before { content: \"\\200b\"; }"_s;

bool hasOnlyItsID(const Element &element)
{
    const QList<Element::Attribute> &attributes = element.attributes();
    return attributes.size() == 1 && attributes.first().name == "id"_L1;
}

bool isParagraphOfLines(const Element &paragraph)
{
    if (!paragraph.hasHTMLName(u"p"))
        return false;
    bool lineExpected = true;
    int lines = 0;
    for (const Node *child = paragraph.firstChild(); child; child = child->nextSibling()) {
        const Element *element = child->asElement();
        if (!element || !hasOnlyItsID(*element))
            return false;
        if (lineExpected) {
            if (!element->hasHTMLName(u"span"))
                return false;
            for (const Node *inner = element->firstChild(); inner; inner = inner->nextSibling()) {
                if (!inner->isText())
                    return false;
            }
            ++lines;
        } else if (!element->hasHTMLName(u"br") || element->hasChildNodes()) {
            return false;
        }
        lineExpected = !lineExpected;
    }
    return lines > 1 && !lineExpected;
}

bool isActiveElement(const Element &element)
{
    if (!element.isHTML())
        return element.localName() == "script"_L1;
    static const QStringList names { u"script"_s,   u"iframe"_s, u"frame"_s,
                                     u"frameset"_s, u"object"_s, u"embed"_s,
                                     u"base"_s,     u"applet"_s, u"portal"_s };
    if (names.contains(element.localName()))
        return true;
    return element.localName() == "meta"_L1
        && element.attribute(u"http-equiv"_s).trimmed().compare("refresh"_L1, Qt::CaseInsensitive)
        == 0;
}

bool isActiveURL(const QString &value)
{
    // The engine ignores leading blanks and control characters and blanks inside the scheme.
    QString scheme;
    for (QChar c : value) {
        if (c.unicode() <= 0x20)
            continue;
        if (c == u':')
            break;
        scheme += c.toLower();
        if (scheme.size() > 16)
            break;
    }
    return scheme == "javascript"_L1 || scheme == "data"_L1 || scheme == "vbscript"_L1;
}

bool isURLAttribute(const QString &name)
{
    static const QStringList names { u"href"_s,       u"src"_s,        u"action"_s,
                                     u"formaction"_s, u"xlink:href"_s, u"srcdoc"_s,
                                     u"background"_s, u"poster"_s,     u"data"_s };
    return names.contains(name);
}

bool isWhiteSpaceOnly(const QString &text)
{
    for (QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// A page patch of one block. (A braced list of one array would be that array itself.)
QJsonArray singleBlockPatch(double elementID, const QString &markup)
{
    QJsonArray blocks;
    blocks.append(QJsonArray { elementID, markup });
    return blocks;
}

} // namespace

VKTNativeDocument::VKTNativeDocument(const QString &markup)
    : m_document(HTMLParser::parseDocument(markup))
{ }

VKTNativeDocument::VKTNativeDocument(std::unique_ptr<Document> parsed)
    : m_document(std::move(parsed))
{
    TAVREL_ASSERT(m_document, u"A parsed document is required."_s);
}

VKTNativeDocument::~VKTNativeDocument() = default;

void VKTNativeDocument::makeEmptyDocumentWellFormedIfNeeded()
{
    Element *body = m_document->body();
    if (!body || hasContent() || body->firstElementChild())
        return;
    while (body->firstChild())
        body->removeChild(body->firstChild());
}

void VKTNativeDocument::normalizeBody()
{
    Element *body = m_document->body();
    if (!body)
        return;
    Node *node = body->firstChild();
    while (node) {
        Node *next = node->nextInTree(body);
        if (Text *text = node->asText()) {
            while (text->nextSibling() && text->nextSibling()->isText()) {
                Node *following = text->nextSibling();
                text->appendData(following->asText()->data());
                next = following->nextInTree(body);
                text->parentNode()->removeChild(following);
            }
            if (text->dataLength() == 0) {
                next = text->nextSibling() ? text->nextSibling() : text->nextInTree(body);
                text->parentNode()->removeChild(text);
            }
        }
        node = next;
    }
}

bool VKTNativeDocument::hasContent() const
{
    const Element *body = m_document->body();
    if (!body)
        return false;
    for (const Node *node = body->firstChild(); node; node = node->nextInTree(body)) {
        if (const Text *text = node->asText()) {
            if (!isWhiteSpaceOnly(text->data()))
                return true;
        } else if (const Element *element = node->asElement()) {
            if (element->hasHTMLName(u"img") || element->hasHTMLName(u"hr"))
                return true;
        }
    }
    return false;
}

QJsonObject VKTNativeDocument::pageData() const
{
    return VKTLookupTablePageData::pageDataForDocument(*m_document);
}

bool VKTNativeDocument::hasImageElement() const
{
    for (const Node *node = m_document->documentElement(); node; node = node->nextInTree()) {
        const Element *element = node->asElement();
        if (element && element->localName() == "img"_L1)
            return true;
    }
    return false;
}

bool VKTNativeDocument::hasStyleSheetInBody() const
{
    const Element *body = m_document->body();
    if (!body)
        return false;
    for (const Node *node = body->firstChild(); node; node = node->nextInTree(body)) {
        const Element *element = node->asElement();
        if (element && (element->localName() == "style"_L1 || element->localName() == "link"_L1))
            return true;
    }
    return false;
}

namespace {

// The element's "id" as an unsigned 32-bit number, or nothing when it is missing or not a
// non-negative integer in range.
std::optional<quint32> numericID(const Element &element)
{
    if (!element.hasAttribute(u"id"_s))
        return std::nullopt;
    const QString id = element.id();
    if (id.isEmpty() || !std::all_of(id.begin(), id.end(), [](QChar c) {
            return c.isDigit() && c.unicode() < 128;
        }))
        return std::nullopt;
    bool ok = false;
    const qulonglong value = id.toULongLong(&ok);
    if (!ok || value > 0xFFFFFFFFull)
        return std::nullopt;
    return quint32(value);
}

template<typename F> void forEachBodyElement(Document &document, F &&f)
{
    Element *body = document.body();
    if (!body)
        return;
    for (Node *node = body->firstChild(); node; node = node->nextInTree(body)) {
        if (Element *element = node->asElement())
            f(*element);
    }
}

} // namespace

bool VKTNativeDocument::addUTF8CharacterSetIfNeeded()
{
    Element *head = m_document->head();
    if (!head)
        return true;
    for (Node *node = head->firstChild(); node; node = node->nextInTree(head)) {
        Element *element = node->asElement();
        if (!element || !element->hasHTMLName(u"meta"))
            continue;
        if (element->hasAttribute(u"charset"_s))
            return element->attribute(u"charset"_s)
                       .trimmed()
                       .compare("utf-8"_L1, Qt::CaseInsensitive)
                == 0;
        const QString content = element->attribute(u"content"_s);
        if (element->attribute(u"http-equiv"_s).compare("content-type"_L1, Qt::CaseInsensitive) == 0
            && content.contains("charset"_L1, Qt::CaseInsensitive)) {
            return content.contains("utf-8"_L1, Qt::CaseInsensitive);
        }
    }
    Element *charset = m_document->createElement(u"meta"_s);
    charset->setAttribute(u"charset"_s, u"utf-8"_s);
    head->insertBefore(charset, head->firstChild());
    return true;
}

quint64 VKTNativeDocument::removeNonNumericElementIDs()
{
    quint64 removed = 0;
    forEachBodyElement(*m_document, [&](Element &element) {
        if (element.hasAttribute(u"id"_s) && !numericID(element)) {
            element.removeAttribute(u"id"_s);
            ++removed;
        }
    });
    return removed;
}

quint32 VKTNativeDocument::addMissingElementIDs()
{
    quint64 next = 1;
    forEachBodyElement(*m_document, [&](Element &element) {
        if (const auto id = numericID(element))
            next = std::max<quint64>(next, quint64(*id) + 1);
    });
    forEachBodyElement(*m_document, [&](Element &element) {
        if (!element.hasAttribute(u"id"_s) && next <= 0xFFFFFFFFull)
            element.setAttribute(u"id"_s, QString::number(next++));
    });
    return quint32(std::min<quint64>(next, 0xFFFFFFFFull));
}

void VKTNativeDocument::makeDuplicateElementIDsUniqueWithNextAvailableElementID(
    quint32 nextAvailableElementID)
{
    Element *body = m_document->body();
    if (!body)
        return;
    QSet<quint64> seen;
    constexpr quint64 notFound = 0x100000000ull; // an element without a usable id
    for (Node *node = body; node; node = node->nextInTree(body)) {
        Element *element = node->asElement();
        if (!element)
            continue;
        const auto id = numericID(*element);
        quint64 key = id ? quint64(*id) : notFound;
        if (seen.contains(key)) {
            element->setAttribute(u"id"_s, QString::number(nextAvailableElementID));
            key = nextAvailableElementID;
            ++nextAvailableElementID;
        }
        seen.insert(key);
    }
}

QString VKTNativeDocument::outerHTML() const
{
    return HTMLSerializer::outerHTML(m_document->documentElement());
}

QByteArray VKTNativeDocument::servedMarkup() const
{
    return servedMarkupOf(outerHTML());
}

QByteArray VKTNativeDocument::servedMarkupOf(const QString &markup,
                                             std::optional<bool> withLinesStyle)
{
    // A second parse of the master's markup: the served copy is cleaned, the master never.
    const auto served = HTMLParser::parseDocument(markup);
    removeActiveContent(*served);
    const bool linesMarked = markParagraphsOfLines(*served) > 0;
    if (Element *head = served->head()) {
        Element *policy = served->createElement(u"meta"_s);
        policy->setAttribute(u"http-equiv"_s, u"Content-Security-Policy"_s);
        policy->setAttribute(u"content"_s, contentSecurityPolicy);
        head->insertBefore(policy, head->firstChild());
        if (withLinesStyle.value_or(linesMarked)) {
            Element *style = served->createElement(u"style"_s);
            style->appendChild(served->createTextNode(linesStyle));
            head->insertBefore(style, policy->nextSibling());
        }
    }
    return "<!DOCTYPE html>" + HTMLSerializer::outerHTML(served->documentElement()).toUtf8();
}

namespace {

// An element's start tag as the serialiser writes it.
void appendServedStartTag(QString &out, const Element &element)
{
    out += u'<';
    out += element.localName();
    for (const Element::Attribute &attribute : element.attributes()) {
        out += u' ';
        out += attribute.name;
        out += u"=\"";
        for (const QChar c : attribute.value) {
            switch (c.unicode()) {
            case u'&':
                out += u"&amp;";
                break;
            case 0x00A0:
                out += u"&nbsp;";
                break;
            case u'"':
                out += u"&quot;";
                break;
            default:
                out += c;
            }
        }
        out += u'"';
    }
    out += u'>';
}

// Appends the markup of \a parent's children in document order until \a length units are
// written, going into a child with many children of its own (a paragraph of a plain text's lines
// holds the whole text) and leaving it open in \a open; answers whether it stopped before the
// end. It stops only after a child that is not a line break, so a paragraph of lines cut short
// is one still.
bool appendFirstChildren(QString &markup, const Node &parent, qsizetype length,
                         QList<const Element *> &open)
{
    const Node *previous = nullptr;
    for (const Node *child = parent.firstChild(); child; child = child->nextSibling()) {
        const Element *previousElement = previous ? previous->asElement() : nullptr;
        if (markup.size() >= length && !(previousElement && previousElement->hasHTMLName(u"br")))
            return true;
        previous = child;
        const Element *element = child->asElement();
        if (element && element->isHTML() && element->childCount() > 16 && open.size() < 8
            && !element->hasHTMLName(u"table")) {
            appendServedStartTag(markup, *element);
            open.append(element);
            if (appendFirstChildren(markup, *element, length, open))
                return true;
            open.removeLast();
            markup += u"</"_s + element->localName() + u'>';
            continue;
        }
        markup += HTMLSerializer::outerHTML(child);
    }
    return false;
}

} // namespace

QByteArray VKTNativeDocument::servedMarkupFirstPart(qsizetype length) const
{
    const Element *root = m_document->documentElement();
    const Element *body = m_document->body();
    if (!root || !body || body->parentNode() != root || body->nextSibling())
        return {};
    // The whole document's served copy has the style of the paragraphs of lines when any of
    // its paragraphs is one, wherever it stands.
    bool lines = false;
    for (const Node *node = body->firstChild(); node && !lines; node = node->nextSibling()) {
        const Element *element = node->asElement();
        lines = element && isParagraphOfLines(*element);
    }
    QString markup;
    appendServedStartTag(markup, *root);
    for (const Node *child = root->firstChild(); child != body; child = child->nextSibling())
        markup += HTMLSerializer::outerHTML(child);
    appendServedStartTag(markup, *body);
    QList<const Element *> open;
    if (!appendFirstChildren(markup, *body, markup.size() + length, open))
        return {};
    QString closing;
    for (auto element = open.crbegin(); element != open.crend(); ++element)
        closing += u"</"_s + (*element)->localName() + u'>';
    closing += u"</body></html>"_s;
    QByteArray served = servedMarkupOf(markup + closing, lines);
    const QByteArray end = closing.toUtf8();
    if (!served.endsWith(end))
        return {};
    served.chop(end.size());
    return served;
}

int VKTNativeDocument::markParagraphsOfLines(Document &document)
{
    Element *body = document.body();
    if (!body)
        return 0;
    int marked = 0;
    for (Node *node = body->firstChild(); node; node = node->nextSibling()) {
        Element *element = node->asElement();
        if (element && isParagraphOfLines(*element)) {
            element->setAttribute(linesAttribute, QString());
            ++marked;
        }
    }
    return marked;
}

void VKTNativeDocument::removeActiveContent(Document &document)
{
    QList<Node *> doomed;
    for (Node *node = document.documentElement(); node; node = node->nextInTree()) {
        Element *element = node->asElement();
        if (!element)
            continue;
        if (isActiveElement(*element)) {
            doomed.append(element);
            continue;
        }
        QStringList removals;
        for (const Element::Attribute &attribute : element->attributes()) {
            const QString name = attribute.name.toLower();
            if (name.startsWith("on"_L1)
                || (isURLAttribute(name) && isActiveURL(attribute.value))) {
                removals.append(attribute.name);
            }
        }
        for (const QString &name : std::as_const(removals))
            element->removeAttribute(name);
    }
    // Outermost first; a node inside one already removed goes with it.
    for (Node *node : std::as_const(doomed)) {
        if (node->isConnected())
            node->remove();
    }
}

namespace {
bool isBlockElement(const Element &element);
Element *blockOf(Node *node, const Element *body);
Element *patchUnitOf(Node *node, Element *body);
} // namespace

std::optional<VKTNativeDocument::TextEdit>
VKTNativeDocument::replaceTextInRange(VKTEncodedDOMRange range, const QString &text)
{
    using namespace Platform::DOM;
    Node *start = VKTEncodedDOMRangeDecodeContainer(m_document.get(), range.startElementID,
                                                    range.startTextNodeIndex);
    Node *end = VKTEncodedDOMRangeDecodeContainer(m_document.get(), range.endElementID,
                                                  range.endTextNodeIndex);
    // A text or an empty block at each end: a replacement across blocks.
    const auto isEnd = [](const Node *node) {
        const Element *element = node ? node->asElement() : nullptr;
        return node
            && (node->isText() || (element && isBlockElement(*element) && !node->hasChildNodes()));
    };
    // A line break there would be a character in a text node, not a new paragraph: refused.
    if (start != end && isEnd(start) && isEnd(end)) {
        if (text != u"\n"_s)
            return replaceAcrossNodes(start, end, range, text);
        // A typed line break over blocks: they merge, then the merged block breaks at the
        // caret.
        std::optional<TextEdit> merged = replaceAcrossNodes(start, end, range, QString());
        if (!merged)
            return std::nullopt;
        const VKTEncodedDOMRange caret = merged->rangeAfter;
        Node *at = VKTEncodedDOMRangeDecodeContainer(m_document.get(), caret.startElementID,
                                                     caret.startTextNodeIndex);
        std::optional<TextEdit> broken;
        if (Text *textNode = at ? at->asText() : nullptr)
            broken = breakBlock(textNode, caret.startOffset, caret.startOffset);
        else if (at && isEnd(at))
            broken = splitEmptyBlock(at->asElement());
        if (!broken) {
            merged->undo();
            return std::nullopt;
        }
        // The page gets the merge's blocks as they are now, a new block after the one it
        // follows.
        Element *body = m_document->body();
        Node *endNode = VKTEncodedDOMRangeDecodeContainer(
            m_document.get(), broken->rangeAfter.endElementID, broken->rangeAfter.endTextNodeIndex);
        Element *created = endNode ? blockOf(endNode, body) : nullptr;
        // The blocks that went first: the new block may have taken the id of one of them.
        QJsonArray blocks;
        for (const QJsonValue &value : std::as_const(merged->pageArguments)) {
            if (value.toArray().at(1).isNull())
                blocks.append(value);
        }
        for (const QJsonValue &value : std::as_const(merged->pageArguments)) {
            const QJsonArray block = value.toArray();
            if (block.at(1).isNull())
                continue;
            const qint64 id = block.at(0).toInteger();
            Node *node = id < 0
                ? body
                : VKTEncodedDOMRangeDecodeContainer(m_document.get(), id, VKTNoTextNode);
            Element *unit = node ? node->asElement() : nullptr;
            std::optional<QString> markup = unit ? cleanedMarkupOfBlock(unit) : std::nullopt;
            if (markup && unit != body && created && created->parentNode() == body
                && unit->nextSibling() == created) {
                const std::optional<QString> createdMarkup = cleanedMarkupOfBlock(created);
                markup = createdMarkup ? std::optional(*markup + *createdMarkup) : std::nullopt;
            }
            if (!markup) {
                blocks = singleBlockPatch(-1, cleanedMarkupOfBlock(body).value_or(QString()));
                break;
            }
            blocks.append(QJsonArray { block.at(0), *markup });
        }
        TextEdit edit;
        edit.rangeAfter = broken->rangeAfter;
        edit.pageCommand = u"replaceBlocks"_s;
        edit.pageArguments = blocks;
        edit.undo = [mergeUndo = merged->undo, breakUndo = broken->undo] {
            breakUndo();
            mergeUndo();
        };
        return edit;
    }
    // A line break in an empty block: a new empty block of the same kind follows it.
    if (start && start == end && text == u"\n"_s && isEnd(start) && !start->isText())
        return splitEmptyBlock(start->asElement());
    if (!start || start != end || range.startOffset < 0 || range.endOffset < range.startOffset
        || range.endOffset > start->length())
        return std::nullopt;
    const qint64 elementID = range.startElementID;
    if (Text *textNode = start->asText(); textNode && text == u"\n"_s) {
        const Element *parent = textNode->parentElement();
        return parent && isBlockElement(*parent)
            ? splitParagraph(textNode, range)
            : breakBlock(textNode, range.startOffset, range.endOffset);
    }
    if (Text *textNode = start->asText()) {
        const QString before = textNode->data();
        QString after = before;
        after.replace(range.startOffset, range.endOffset - range.startOffset, text);
        if (after.isEmpty())
            return removeEmptiedText(textNode);
        textNode->setData(after);
        if (std::optional<TextEdit> inSpan
            = moveBlanksIntoSpan(textNode, range.startOffset, range.startOffset + text.size())) {
            inSpan->undo = [undo = inSpan->undo, textNode, before] {
                undo();
                textNode->setData(before);
            };
            return inSpan;
        }
        TextEdit edit;
        edit.rangeAfter = VKTEncodedDOMRangeMake(
            elementID, range.startTextNodeIndex, range.startOffset, elementID,
            range.startTextNodeIndex, range.startOffset + text.size());
        edit.pageCommand = QStringLiteral("setText");
        edit.pageArguments
            = QJsonArray { double(elementID), double(range.startTextNodeIndex), after };
        edit.undo = [textNode, before] { textNode->setData(before); };
        return edit;
    }
    Element *element = start->asElement();
    // A caret between an element's children: the text becomes a child of its own there. Text
    // beside it would make two text nodes in a row, which the page's tree never has.
    if (!element || range.startOffset != range.endOffset || text.isEmpty())
        return std::nullopt;
    // A body without any block (a new document's page): the text becomes its first paragraph,
    // since text outside a block has no place in the lookup table.
    if (element == m_document->body() && !element->hasChildNodes())
        return insertFirstParagraph(text);
    Node *next = element->childAt(range.startOffset);
    Node *previous = next ? next->previousSibling() : element->lastChild();
    if ((next && next->isText()) || (previous && previous->isText()))
        return std::nullopt;
    Text *textNode = m_document->createTextNode(text);
    element->insertBefore(textNode, next);
    if (std::optional<TextEdit> inSpan = moveBlanksIntoSpan(textNode, 0, text.size())) {
        inSpan->undo = [undo = inSpan->undo, textNode] {
            undo();
            textNode->remove();
        };
        return inSpan;
    }
    TextEdit edit;
    edit.rangeAfter = VKTEncodedDOMRangeMake(elementID, range.startOffset, 0, elementID,
                                             range.startOffset, text.size());
    edit.pageCommand = QStringLiteral("insertText");
    edit.pageArguments = QJsonArray { double(elementID), double(range.startOffset), text };
    edit.undo = [textNode] { textNode->remove(); };
    return edit;
}

// Blanks alone straight in a block read as the markup's formatting white space, which the table
// and the stored text leave out: typed there, or left there by a deletion, they move into a span
// of their own. The edit (the range \a from to \a to of the text in the span, the block for the
// page); none when the text is not such blanks or no id is left for a span.
std::optional<VKTNativeDocument::TextEdit>
VKTNativeDocument::moveBlanksIntoSpan(Platform::DOM::Text *textNode, qsizetype from, qsizetype to)
{
    using namespace Platform::DOM;
    Element *body = m_document->body();
    Element *parent = textNode->parentElement();
    if (!body || !parent || parent == body
        || !VKTColgroupAndFormattingWhitespaceRejectNodeFilter::nodeIsFormattingWhitespace(
            *textNode))
        return std::nullopt;
    const quint64 spanID = nextAvailableElementID();
    if (spanID > 0xFFFFFFFFull)
        return std::nullopt;
    Element *span = m_document->createElement(u"span"_s, parent->elementNamespace());
    span->setAttribute(u"id"_s, QString::number(spanID));
    parent->insertBefore(span, textNode);
    textNode->remove();
    span->appendChild(textNode);
    Element *unit = patchUnitOf(span, body);
    const std::optional<QString> markup = cleanedMarkupOfBlock(unit);
    TextEdit edit;
    const qint64 id = qint64(spanID);
    edit.rangeAfter = VKTEncodedDOMRangeMake(id, 0, from, id, 0, to);
    edit.pageCommand = u"replaceBlocks"_s;
    edit.pageArguments = markup && unit != body
        ? singleBlockPatch(double(numericID(*unit).value_or(0)), *markup)
        : singleBlockPatch(-1, cleanedMarkupOfBlock(body).value_or(QString()));
    edit.undo = [span, textNode] {
        textNode->remove();
        span->parentNode()->insertBefore(textNode, span);
        span->remove();
    };
    return edit;
}

std::optional<VKTNativeDocument::TextEdit>
VKTNativeDocument::insertFirstParagraph(const QString &text)
{
    using namespace Platform::DOM;
    Element *body = m_document->body();
    const quint64 next = nextAvailableElementID();
    if (!body || body->hasChildNodes() || text.isEmpty() || next > 0xFFFFFFFFull)
        return std::nullopt;
    Element *paragraph = m_document->createElement(u"p"_s, body->elementNamespace());
    paragraph->setAttribute(u"id"_s, QString::number(next));
    body->appendChild(paragraph);
    TextEdit edit;
    edit.undo = [paragraph] { paragraph->remove(); };
    if (text == u"\n"_s) {
        // A line break alone ends the empty first paragraph: an empty one follows it, as
        // Return in any empty line does.
        std::optional<TextEdit> split = splitEmptyBlock(paragraph);
        if (!split) {
            edit.undo();
            return std::nullopt;
        }
        edit.rangeAfter = split->rangeAfter;
        edit.undo = [paragraph, splitUndo = split->undo] {
            splitUndo();
            paragraph->remove();
        };
    } else {
        // Other text, line breaks in it too, goes in whole, as a paste into a paragraph does.
        Text *textNode = m_document->createTextNode(text);
        paragraph->appendChild(textNode);
        const std::optional<TextEdit> inSpan = moveBlanksIntoSpan(textNode, 0, text.size());
        edit.rangeAfter = inSpan
            ? inSpan->rangeAfter
            : VKTEncodedDOMRangeMake(qint64(next), 0, 0, qint64(next), 0, qint64(text.size()));
    }
    edit.pageCommand = u"replaceBlocks"_s;
    edit.pageArguments = singleBlockPatch(-1, cleanedMarkupOfBlock(body).value_or(QString()));
    return edit;
}

// A typed line break ends the paragraph: what follows the range moves into a new paragraph of
// the same kind after it. When nothing follows, the new paragraph is empty: its separator is the
// line break (a BR in it would be a second one).
std::optional<VKTNativeDocument::TextEdit>
VKTNativeDocument::splitParagraph(Platform::DOM::Text *textNode, VKTEncodedDOMRange range)
{
    using namespace Platform::DOM;
    Element *paragraph = textNode->parentElement();
    Node *container = paragraph ? paragraph->parentNode() : nullptr;
    Element *body = m_document->body();
    if (!paragraph || !container || !body || paragraph == body || !body->contains(paragraph))
        return std::nullopt;
    quint64 next = 1;
    forEachBodyElement(*m_document, [&](Element &element) {
        if (const auto id = numericID(element))
            next = std::max<quint64>(next, quint64(*id) + 1);
    });
    // An empty new paragraph has no text to end the line break at: it ends at the point before
    // the new paragraph in its container (element 0 for the body).
    std::optional<quint32> containerID;
    if (container == body)
        containerID = 0;
    else if (const Element *containerElement = container->asElement())
        containerID = numericID(*containerElement);
    if (next > 0xFFFFFFFFull || !containerID)
        return std::nullopt;
    const QString before = textNode->data();
    const qsizetype offset = range.startOffset;
    const QString head = before.left(offset);
    const QString tail = before.mid(range.endOffset);
    Element *newParagraph = m_document->createElement(paragraph->localName());
    newParagraph->setAttribute(u"id"_s, QString::number(next));
    QList<Node *> moved;
    for (Node *sibling = textNode->nextSibling(); sibling; sibling = sibling->nextSibling())
        moved.append(sibling);
    textNode->setData(head);
    if (!tail.isEmpty())
        newParagraph->appendChild(m_document->createTextNode(tail));
    for (Node *node : moved)
        newParagraph->appendChild(node);
    container->insertBefore(newParagraph, paragraph->nextSibling());

    TextEdit edit;
    edit.rangeAfter = tail.isEmpty()
        ? VKTEncodedDOMRangeMake(range.startElementID, range.startTextNodeIndex, offset,
                                 qint64(*containerID), VKTNoTextNode, newParagraph->index())
        : VKTEncodedDOMRangeMake(range.startElementID, range.startTextNodeIndex, offset,
                                 qint64(next), 0, 0);
    edit.pageCommand = u"splitParagraph"_s;
    edit.pageArguments
        = QJsonArray { double(range.startElementID), double(range.startTextNodeIndex),
                       double(offset), double(range.endOffset), double(next) };
    edit.undo = [textNode, paragraph, newParagraph, moved, before] {
        textNode->setData(before);
        for (Node *node : moved)
            paragraph->appendChild(node);
        newParagraph->remove();
    };
    return edit;
}

quint64 VKTNativeDocument::nextAvailableElementID() const
{
    quint64 next = 1;
    forEachBodyElement(*m_document, [&](Element &element) {
        if (const auto id = numericID(element))
            next = std::max<quint64>(next, quint64(*id) + 1);
    });
    return next;
}

VKTEncodedDOMRange VKTNativeDocument::encodedDOMRangeOfText(const Platform::DOM::Text *text)
{
    const auto container = text ? VKTEncodeTextContainer(text) : std::nullopt;
    if (!container)
        return VKTEncodedDOMRangeMakeNone();
    return VKTEncodedDOMRangeMake(container->elementID, container->textNodeIndex, 0,
                                  container->elementID, container->textNodeIndex,
                                  text->dataLength());
}

namespace {

using Declarations = QList<std::pair<QString, QString>>;

// A family name as one CSS string: characters that would end the string, the declaration or the
// family list are dropped.
QString CSSFamily(const QString &family)
{
    QString clean;
    for (QChar c : family) {
        if (c.unicode() >= 0x20 && c != u'"' && c != u'\\' && c != u';' && c != u',' && c != u'<'
            && c != u'>')
            clean += c;
    }
    clean = clean.trimmed();
    return clean.isEmpty() ? QString() : u"\""_s + clean + u"\""_s;
}

std::optional<double> finiteNumber(const QJsonValue &value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

// The declarations of the characters' style (font, colour, underline) of one single style.
Declarations characterDeclarations(const QJsonObject &style)
{
    Declarations declarations;
    if (const QJsonObject font = style.value(u"font"_s).toObject(); !font.isEmpty()) {
        if (const QString family = CSSFamily(font.value(u"family"_s).toString()); !family.isEmpty())
            declarations.append({ u"font-family"_s, family });
        if (const auto weight = finiteNumber(font.value(u"weight"_s));
            weight && *weight >= 100 && *weight <= 900)
            declarations.append({ u"font-weight"_s, QString::number(qRound(*weight)) });
        if (const auto slant = finiteNumber(font.value(u"style"_s)))
            declarations.append({ u"font-style"_s, *slant == 1 ? u"italic"_s : u"normal"_s });
        // Every digit the size needs: a point size read as pixels (14pt is 18.666… px) reads
        // back as the same number, one size with the text it was taken from.
        if (const auto size = finiteNumber(font.value(u"pointSize"_s)); size && *size > 0)
            declarations.append(
                { u"font-size"_s,
                  QString::number(*size, 'f', QLocale::FloatingPointShortest) + u"px"_s });
    }
    if (const QJsonObject color = style.value(u"foregroundColor"_s).toObject(); !color.isEmpty()) {
        const auto component = [&](const QString &key) -> std::optional<double> {
            const auto value = finiteNumber(color.value(key));
            return value ? std::optional(std::clamp(*value, 0.0, 1.0)) : std::nullopt;
        };
        const auto red = component(u"red"_s), green = component(u"green"_s),
                   blue = component(u"blue"_s), alpha = component(u"alpha"_s);
        if (red && green && blue) {
            declarations.append({ u"color"_s,
                                  u"rgba(%1, %2, %3, %4)"_s.arg(qRound(*red * 255))
                                      .arg(qRound(*green * 255))
                                      .arg(qRound(*blue * 255))
                                      .arg(QString::number(alpha.value_or(1.0), 'g', 4)) });
        }
    }
    if (const QJsonValue underline = style.value(u"underline"_s); underline.isBool())
        declarations.append(
            { u"text-decoration"_s, underline.toBool() ? u"underline"_s : u"none"_s });
    return declarations;
}

std::optional<QString> alignmentDeclaration(const QJsonObject &style)
{
    const auto alignment
        = finiteNumber(style.value(u"paragraphStyle"_s).toObject().value(u"alignment"_s));
    static const QString values[]
        = { u"left"_s, u"right"_s, u"center"_s, u"justify"_s, u"start"_s };
    if (!alignment || *alignment < 0 || *alignment > 4 || *alignment != std::trunc(*alignment))
        return std::nullopt;
    return values[int(*alignment)];
}

bool isBlockElement(const Element &element)
{
    static const QSet<QString> names { u"p"_s,       u"div"_s,     u"h1"_s,      u"h2"_s,
                                       u"h3"_s,      u"h4"_s,      u"h5"_s,      u"h6"_s,
                                       u"li"_s,      u"td"_s,      u"th"_s,      u"blockquote"_s,
                                       u"pre"_s,     u"address"_s, u"dt"_s,      u"dd"_s,
                                       u"caption"_s, u"center"_s,  u"section"_s, u"article"_s,
                                       u"header"_s,  u"footer"_s,  u"figure"_s,  u"figcaption"_s };
    return element.isHTML() && names.contains(element.localName());
}

// The nearest block around a node, below the body; none for a node directly in the body.
Element *blockOf(Node *node, const Element *body)
{
    for (Node *parent = node->isElement() ? node : node->parentNode(); parent && parent != body;
         parent = parent->parentNode()) {
        if (Element *element = parent->asElement(); element && isBlockElement(*element))
            return element;
    }
    return nullptr;
}

// The body's child that holds a node, or the body itself for a node directly in it.
Element *patchUnitOf(Node *node, Element *body)
{
    Node *unit = node;
    while (unit->parentNode() && unit->parentNode() != body)
        unit = unit->parentNode();
    Element *element = unit->asElement();
    return element && unit->parentNode() == body && numericID(*element) ? element : body;
}

// Whether an element draws an underline of its own (through all its text): a U, or an inline
// text decoration with an underline.
bool drawsOwnUnderline(const Element &element)
{
    bool underline = element.hasHTMLName(u"u");
    for (const QString &declaration :
         element.attribute(u"style"_s).split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = declaration.indexOf(u':');
        const QString property = declaration.left(colon).trimmed().toLower();
        if (colon > 0
            && (property == "text-decoration"_L1 || property == "text-decoration-line"_L1))
            underline = declaration.mid(colon + 1).contains(u"underline"_s, Qt::CaseInsensitive);
    }
    return underline;
}

// Records each change to the tree with the step that takes it back.
class TreeEditor
{
public:
    TreeEditor(Document &document, quint64 nextID)
        : m_document(document)
        , m_nextID(nextID)
    { }

    bool hasFreeID() const { return m_nextID <= 0xFFFFFFFFull; }

    void setData(Text *text, const QString &data)
    {
        m_undo.append([text, before = text->data()] { text->setData(before); });
        text->setData(data);
    }

    Text *split(Text *text, qsizetype offset)
    {
        Text *tail = text->splitText(offset);
        m_undo.append([text, tail] {
            text->appendData(tail->data());
            tail->remove();
        });
        return tail;
    }

    void setStyle(Element *element, const Declarations &declarations)
    {
        const std::optional<QString> before = element->hasAttribute(u"style"_s)
            ? std::optional(element->attribute(u"style"_s))
            : std::nullopt;
        Declarations merged;
        for (const QString &declaration :
             before.value_or(QString()).split(u';', Qt::SkipEmptyParts)) {
            const qsizetype colon = declaration.indexOf(u':');
            if (colon > 0)
                merged.append({ declaration.left(colon).trimmed().toLower(),
                                declaration.mid(colon + 1).trimmed() });
        }
        for (const auto &declaration : declarations) {
            // Named here: clang before 16 cannot capture a structured binding in a lambda.
            const QString &property = declaration.first;
            auto existing = std::find_if(merged.begin(), merged.end(),
                                         [&](const auto &each) { return each.first == property; });
            if (existing != merged.end())
                existing->second = declaration.second;
            else
                merged.append({ property, declaration.second });
        }
        QStringList written;
        for (const auto &[property, value] : std::as_const(merged))
            written.append(property + u": "_s + value);
        element->setAttribute(u"style"_s, written.join(u"; "_s));
        m_undo.append([element, before] {
            if (before)
                element->setAttribute(u"style"_s, *before);
            else
                element->removeAttribute(u"style"_s);
        });
    }

    // The children of an element from \a first on move into a copy of it (a new id) after it.
    Element *splitElement(Element *element, Node *first)
    {
        Element *copy = m_document.createElement(element->localName(), element->elementNamespace());
        copy->setAttribute(u"id"_s, QString::number(m_nextID++));
        for (const Element::Attribute &attribute : element->attributes()) {
            if (attribute.name != "id"_L1)
                copy->setAttribute(attribute.name, attribute.value);
        }
        element->parentNode()->insertBefore(copy, element->nextSibling());
        for (Node *node = first; node;) {
            Node *next = node->nextSibling();
            copy->appendChild(node);
            node = next;
        }
        m_undo.append([element, copy] {
            while (Node *child = copy->firstChild())
                element->appendChild(child);
            copy->remove();
        });
        return copy;
    }

    // The element's children take its place, and it goes.
    void unwrap(Element *element)
    {
        Node *parent = element->parentNode();
        QList<Node *> children;
        for (Node *child = element->firstChild(); child; child = child->nextSibling())
            children.append(child);
        for (Node *child : std::as_const(children))
            parent->insertBefore(child, element);
        Node *next = element->nextSibling();
        element->remove();
        m_undo.append([element, parent, next, children] {
            parent->insertBefore(element, next);
            for (Node *child : children)
                element->appendChild(child);
        });
    }

    // Each element from \a node's parent up to \a top is split around the path to \a node, so
    // that the last one (\a top or its copy) holds nothing else; answers that one.
    Element *isolate(Node *node, Element *top)
    {
        for (Node *path = node;;) {
            Element *parent = path->parentElement();
            const bool atTop = parent == top;
            if (path->nextSibling())
                splitElement(parent, path->nextSibling());
            if (path->previousSibling())
                parent = splitElement(parent, path);
            if (atTop || !parent)
                return parent;
            path = parent;
        }
    }

    Element *wrap(Node *node)
    {
        Element *span = m_document.createElement(u"span"_s);
        span->setAttribute(u"id"_s, QString::number(m_nextID++));
        Node *parent = node->parentNode();
        parent->insertBefore(span, node);
        span->appendChild(node);
        m_undo.append([parent, span, node] {
            parent->insertBefore(node, span);
            span->remove();
        });
        return span;
    }

    // The page's parse of a block's markup has no empty text nodes: neither has the block.
    void removeEmptyTexts(Element *scope)
    {
        QList<Text *> empty;
        for (Node *node = scope->firstChild(); node; node = node->nextInTree(scope)) {
            if (Text *text = node->asText(); text && text->dataLength() == 0)
                empty.append(text);
        }
        const auto remove = [&](Node *node) {
            Node *parent = node->parentNode();
            Node *next = node->nextSibling();
            node->remove();
            m_undo.append([node, parent, next] { parent->insertBefore(node, next); });
            return parent;
        };
        for (Text *text : std::as_const(empty)) {
            // An inline element left empty goes too: it would hold no position to type at.
            Node *parent = remove(text);
            while (parent && parent != scope && !parent->hasChildNodes() && parent->asElement()
                   && !isBlockElement(*parent->asElement()))
                parent = remove(parent);
        }
    }

    // The lookup table takes text only where it has no element beside it: text next to an
    // element within \a scope goes into a span of its own.
    void wrapTextBesideElements(Element *scope)
    {
        QList<Text *> lonely;
        for (Node *node = scope->firstChild(); node; node = node->nextInTree(scope)) {
            Text *text = node->asText();
            Node *parent = text ? text->parentNode() : nullptr;
            if (!text || !parent->firstElementChild() || text->dataLength() == 0
                || VKTColgroupAndFormattingWhitespaceRejectNodeFilter::nodeIsFormattingWhitespace(
                    *text))
                continue;
            lonely.append(text);
        }
        for (Text *text : std::as_const(lonely)) {
            if (hasFreeID())
                wrap(text);
        }
    }

    std::function<void()> takeUndo()
    {
        return [steps = std::exchange(m_undo, {})] {
            for (auto step = steps.rbegin(); step != steps.rend(); ++step)
                (*step)();
        };
    }

private:
    Document &m_document;
    quint64 m_nextID;
    QList<std::function<void()>> m_undo;
};

struct StyledPart
{
    Text *text;
    qsizetype from;
    qsizetype to;
    qsizetype style;
};

} // namespace

std::optional<VKTNativeDocument::StyleEdit> VKTNativeDocument::applyStyles(const QJsonArray &styles)
{
    Element *body = m_document->body();
    if (!body || styles.isEmpty())
        return std::nullopt;
    // Every range is read against the tree as it was: the parts first, the changes after.
    QList<StyledPart> parts;
    QList<std::pair<Element *, QString>> alignments;
    QList<Declarations> declarationsOfStyle;
    for (qsizetype index = 0; index < styles.size(); ++index) {
        const QJsonObject style = styles.at(index).toObject();
        const QJsonArray encoded = style.value(u"encodedDOMRange"_s).toArray();
        std::optional<VKTEncodedDOMRange> range;
        if (encoded.size() == 6
            && std::all_of(encoded.begin(), encoded.end(), [](const QJsonValue &value) {
                   return value.isDouble() && std::isfinite(value.toDouble())
                       && std::abs(value.toDouble()) <= 9007199254740992.0
                       && value.toDouble() == std::trunc(value.toDouble());
               })) {
            range = VKTEncodedDOMRangeMake(
                qint64(encoded[0].toDouble()), qint64(encoded[1].toDouble()),
                qint64(encoded[2].toDouble()), qint64(encoded[3].toDouble()),
                qint64(encoded[4].toDouble()), qint64(encoded[5].toDouble()));
        }
        declarationsOfStyle.append(characterDeclarations(style));
        Node *start = range ? VKTEncodedDOMRangeDecodeContainer(
                          m_document.get(), range->startElementID, range->startTextNodeIndex)
                            : nullptr;
        Node *end = range ? VKTEncodedDOMRangeDecodeContainer(m_document.get(), range->endElementID,
                                                              range->endTextNodeIndex)
                          : nullptr;
        if (!start || !end || !body->contains(start) || start->compareTreeOrder(end) > 0)
            return std::nullopt;
        const std::optional<QString> alignment = alignmentDeclaration(style);
        const auto addBlock = [&](Node *node) {
            Element *block = alignment ? blockOf(node, body) : nullptr;
            if (block && std::none_of(alignments.begin(), alignments.end(), [&](const auto &each) {
                    return each.first == block;
                }))
                alignments.append({ block, *alignment });
        };
        addBlock(start);
        Node *last = end->isText() ? end : end->lastInclusiveDescendant();
        for (Node *node = start; node; node = node->nextInTree()) {
            if (Text *text = node->asText()) {
                const qsizetype from = node == start
                    ? std::clamp<qint64>(range->startOffset, 0, text->dataLength())
                    : 0;
                const qsizetype to = node == end
                    ? std::clamp<qint64>(range->endOffset, from, text->dataLength())
                    : text->dataLength();
                if (to > from && !declarationsOfStyle.last().isEmpty() && text->parentElement())
                    parts.append({ text, from, to, index });
                if (to > from || node == start)
                    addBlock(text);
            }
            if (node == last)
                break;
        }
    }
    if (parts.isEmpty() && alignments.isEmpty())
        return std::nullopt;

    // The blocks the page gets anew, found before the tree changes.
    QList<Element *> units;
    const auto addUnit = [&](Node *node) {
        Element *unit = patchUnitOf(node, body);
        if (!units.contains(unit))
            units.append(unit);
    };
    for (const StyledPart &part : std::as_const(parts))
        addUnit(part.text);
    for (const auto &[block, alignment] : std::as_const(alignments))
        addUnit(block);
    if (units.contains(body))
        units = { body };
    std::sort(units.begin(), units.end(),
              [](const Node *a, const Node *b) { return a->compareTreeOrder(b) < 0; });

    TreeEditor editor(*m_document, nextAvailableElementID());
    StyleEdit edit;
    edit.textAfter.resize(styles.size());
    // Later parts first: cutting a text node keeps the offsets of its earlier parts.
    std::stable_sort(parts.begin(), parts.end(), [](const StyledPart &a, const StyledPart &b) {
        if (a.text != b.text)
            return a.text->compareTreeOrder(b.text) > 0;
        return a.from > b.from;
    });
    for (const StyledPart &part : std::as_const(parts)) {
        if (!editor.hasFreeID())
            break;
        Text *text = part.text;
        if (part.to < text->dataLength())
            editor.split(text, part.to);
        if (part.from > 0)
            text = editor.split(text, part.from);
        Element *parent = text->parentElement();
        Element *span = nullptr;
        if (parent && parent != body && parent->hasHTMLName(u"span") && numericID(*parent)) {
            if (text->nextSibling())
                editor.splitElement(parent, text->nextSibling());
            span = text->previousSibling() ? editor.splitElement(parent, text) : parent;
        } else {
            span = editor.wrap(text);
        }
        editor.setStyle(span, declarationsOfStyle.at(part.style));
        edit.textAfter[part.style].prepend(text);
        // "none" takes away only the span's own underline; one drawn by an element around it
        // (a U of the stored markup) goes only with that element, which is split around the
        // span first: the underline stays on the rest of its text.
        if (std::find(declarationsOfStyle.at(part.style).begin(),
                      declarationsOfStyle.at(part.style).end(),
                      std::pair(u"text-decoration"_s, u"none"_s))
            != declarationsOfStyle.at(part.style).end()) {
            Element *block = blockOf(span, body);
            Element *outermost = nullptr;
            for (Element *up = span->parentElement(); block && up != block;
                 up = up->parentElement()) {
                if (drawsOwnUnderline(*up))
                    outermost = up;
            }
            if (outermost && editor.hasFreeID()) {
                Element *path = editor.isolate(span, outermost);
                QList<Element *> underlining;
                for (Element *up = span->parentElement(); up; up = up->parentElement()) {
                    if (drawsOwnUnderline(*up))
                        underlining.append(up);
                    if (up == path)
                        break;
                }
                for (Element *element : std::as_const(underlining)) {
                    if (element->hasHTMLName(u"u"))
                        editor.unwrap(element);
                    else
                        editor.setStyle(element, { { u"text-decoration"_s, u"none"_s } });
                }
            }
        }
    }
    for (const auto &[block, alignment] : std::as_const(alignments))
        editor.setStyle(block, { { u"text-align"_s, alignment } });
    for (Element *unit : std::as_const(units)) {
        editor.removeEmptyTexts(unit);
        editor.wrapTextBesideElements(unit);
    }
    edit.undo = editor.takeUndo();

    for (Element *unit : std::as_const(units)) {
        const std::optional<QString> markup = cleanedMarkupOfBlock(unit);
        if (!markup && unit != body) {
            edit.pageArguments
                = singleBlockPatch(-1, cleanedMarkupOfBlock(body).value_or(QString()));
            break;
        }
        edit.pageArguments.append(
            QJsonArray { unit == body ? -1.0 : double(numericID(*unit).value_or(0)),
                         markup.value_or(QString()) });
    }
    return edit;
}

// A range from one text node to another: what lies between goes, the end's block joins the
// start's (the paragraphs merge) and the text takes the range's place. The blocks stay free of
// empty and adjacent text nodes, as the page's parse of their markup has none.
std::optional<VKTNativeDocument::TextEdit>
VKTNativeDocument::replaceAcrossNodes(Platform::DOM::Node *first, Platform::DOM::Node *last,
                                      VKTEncodedDOMRange range, const QString &text)
{
    using namespace Platform::DOM;
    Element *body = m_document->body();
    Text *firstText = first->asText();
    Text *lastText = last->asText();
    if (!body || !body->contains(first) || first->compareTreeOrder(last) >= 0
        || range.startOffset < 0 || range.startOffset > (firstText ? firstText->dataLength() : 0)
        || range.endOffset < 0 || range.endOffset > (lastText ? lastText->dataLength() : 0))
        return std::nullopt;
    Element *firstBlock = blockOf(first, body);
    Element *lastBlock = blockOf(last, body);
    // Blocks inside one another (a list item's nested list, a table's cells) are not merged.
    if ((firstBlock && lastBlock && firstBlock != lastBlock
         && (firstBlock->contains(lastBlock) || lastBlock->contains(firstBlock)))
        || (!firstBlock) != (!lastBlock))
        return std::nullopt;
    const auto inCellWithout = [](Node *inside, const Node *other) {
        for (Node *node = inside; node; node = node->parentNode()) {
            if (Element *element = node->asElement(); element
                && (element->hasHTMLName(u"td") || element->hasHTMLName(u"th"))
                && !element->contains(other))
                return true;
        }
        return false;
    };
    if (inCellWithout(first, last) || inCellWithout(last, first))
        return std::nullopt;

    // The body's children from the start's to the end's: the page gets them anew.
    QList<Element *> units;
    Element *firstUnit = patchUnitOf(first, body);
    Element *lastUnit = patchUnitOf(last, body);
    if (firstUnit == body || lastUnit == body) {
        units = { body };
    } else {
        for (Node *node = firstUnit; node; node = node->nextSibling()) {
            if (Element *element = node->asElement())
                units.append(element);
            if (node == lastUnit)
                break;
        }
    }
    QList<qint64> unitIDs;
    for (Element *unit : std::as_const(units))
        unitIDs.append(unit == body ? -1 : qint64(numericID(*unit).value_or(0)));

    QList<std::function<void()>> undo;
    const auto remove = [&](Node *node) {
        Node *parent = node->parentNode();
        Node *next = node->nextSibling();
        node->remove();
        undo.append([node, parent, next] { parent->insertBefore(node, next); });
    };
    const auto move = [&](Node *node, Node *newParent) {
        Node *parent = node->parentNode();
        Node *next = node->nextSibling();
        newParent->appendChild(node);
        undo.append([node, parent, next] { parent->insertBefore(node, next); });
    };
    const auto setData = [&](Text *node, const QString &data) {
        const QString before = node->data();
        node->setData(data);
        undo.append([node, before] { node->setData(before); });
    };

    // The texts around the range, for a caret when nothing is left at either end.
    Text *textBefore = nullptr, *textAfter = nullptr;
    if (Node *scope = firstBlock ? static_cast<Node *>(firstBlock) : body) {
        for (Node *node = scope->firstChild(); node; node = node->nextInTree(scope)) {
            if (Text *each = node->asText(); each && each != first && each->dataLength() > 0
                && each->compareTreeOrder(first) < 0)
                textBefore = each;
        }
    }
    for (Node *node = last->nextInTree(); node && lastBlock && lastBlock->contains(node);
         node = node->nextInTree()) {
        if (Text *each = node->asText(); each && each->dataLength() > 0) {
            textAfter = each;
            break;
        }
    }
    // Everything wholly between the two goes; their ancestors stay.
    QList<Node *> between;
    for (Node *node = first->nextInTree(); node && node != last;) {
        if (node->contains(last)) {
            node = node->nextInTree();
            continue;
        }
        between.append(node);
        node = node->lastInclusiveDescendant()->nextInTree();
    }
    const QString head = firstText ? firstText->data().left(range.startOffset) : QString();
    Text *keeper = firstText;
    if (firstText) {
        setData(firstText, head + text);
    } else if (!text.isEmpty()) {
        keeper = m_document->createTextNode(text);
        first->appendChild(keeper);
        undo.append([keeper] { keeper->remove(); });
    }
    if (lastText)
        setData(lastText, lastText->data().mid(range.endOffset));
    for (Node *node : std::as_const(between))
        remove(node);
    // The end's block joins the start's: its remaining children follow the start's, and the
    // block goes, with ancestors it leaves empty.
    if (firstBlock && lastBlock && firstBlock != lastBlock) {
        for (Node *child = lastBlock->firstChild(); child;) {
            Node *next = child->nextSibling();
            move(child, firstBlock);
            child = next;
        }
        Node *empty = lastBlock;
        while (empty && empty != body && !empty->hasChildNodes() && !empty->contains(first)) {
            Node *parent = empty->parentNode();
            remove(empty);
            empty = parent;
        }
    }
    // No empty or adjacent text nodes in the joined block.
    Node *scope = firstBlock ? static_cast<Node *>(firstBlock) : body;
    for (Node *node = scope->firstChild(); node;) {
        Node *next = node->nextInTree(scope);
        if (Text *textNode = node->asText()) {
            if (textNode->dataLength() == 0) {
                next = textNode->nextSibling() ? textNode->nextSibling()
                                               : textNode->nextInTree(scope);
                if (textNode == keeper)
                    keeper = nullptr;
                Node *parent = textNode->parentNode();
                remove(textNode);
                // An inline element left empty goes too: it would hold no position to type at.
                while (parent != scope && !parent->hasChildNodes() && parent->asElement()
                       && !isBlockElement(*parent->asElement())) {
                    if (next == parent)
                        next = parent->nextInTree(scope);
                    Node *up = parent->parentNode();
                    remove(parent);
                    parent = up;
                }
            } else if (Text *previous = textNode->previousSibling()
                           ? textNode->previousSibling()->asText()
                           : nullptr) {
                setData(previous, previous->data() + textNode->data());
                remove(textNode);
            }
        }
        node = next;
    }

    TreeEditor editor(*m_document, nextAvailableElementID());
    for (Element *unit : std::as_const(units)) {
        if (unit->isConnected())
            editor.removeEmptyTexts(unit);
    }
    editor.wrapTextBesideElements(scope->asElement());
    undo.append(editor.takeUndo());

    TextEdit edit;
    const std::optional<VKTEncodedDOMContainer> container
        = keeper && keeper->isConnected() ? VKTEncodeTextContainer(keeper) : std::nullopt;
    if (container) {
        edit.rangeAfter = VKTEncodedDOMRangeMake(
            container->elementID, container->textNodeIndex, head.size(), container->elementID,
            container->textNodeIndex, head.size() + text.size());
    } else if (lastText && lastText->isConnected() && VKTEncodeTextContainer(lastText)) {
        const VKTEncodedDOMContainer lastContainer = *VKTEncodeTextContainer(lastText);
        edit.rangeAfter
            = VKTEncodedDOMRangeMake(lastContainer.elementID, lastContainer.textNodeIndex, 0,
                                     lastContainer.elementID, lastContainer.textNodeIndex, 0);
    } else if (const auto before = textBefore && textBefore->isConnected()
                   ? VKTEncodeTextContainer(textBefore)
                   : std::nullopt) {
        edit.rangeAfter = VKTEncodedDOMRangeMake(before->elementID, before->textNodeIndex,
                                                 textBefore->dataLength(), before->elementID,
                                                 before->textNodeIndex, textBefore->dataLength());
    } else if (const auto after = textAfter && textAfter->isConnected()
                   ? VKTEncodeTextContainer(textAfter)
                   : std::nullopt) {
        edit.rangeAfter = VKTEncodedDOMRangeMake(after->elementID, after->textNodeIndex, 0,
                                                 after->elementID, after->textNodeIndex, 0);
    } else if (firstBlock && firstBlock->isConnected() && !firstBlock->hasChildNodes()
               && numericID(*firstBlock)) {
        // Nothing is left of the text: the caret is in the block, empty now.
        const qint64 id = *numericID(*firstBlock);
        edit.rangeAfter = VKTEncodedDOMRangeMake(id, VKTNoTextNode, 0, id, VKTNoTextNode, 0);
    } else {
        const auto steps = undo;
        for (auto step = steps.rbegin(); step != steps.rend(); ++step)
            (*step)();
        return std::nullopt;
    }
    edit.pageCommand = u"replaceBlocks"_s;
    for (qsizetype i = 0; i < units.size(); ++i) {
        Element *unit = units.at(i);
        if (unit != body && !unit->isConnected()) {
            edit.pageArguments.append(QJsonArray { double(unitIDs.at(i)), QJsonValue() });
            continue;
        }
        const std::optional<QString> markup = cleanedMarkupOfBlock(unit);
        if (!markup) {
            edit.pageArguments
                = singleBlockPatch(-1, cleanedMarkupOfBlock(body).value_or(QString()));
            break;
        }
        edit.pageArguments.append(QJsonArray { double(unitIDs.at(i)), *markup });
    }
    // The blocks that went first: an element made by the edit may have taken the id of one.
    QJsonArray ordered;
    for (const bool gone : { true, false }) {
        for (const QJsonValue &block : std::as_const(edit.pageArguments)) {
            if (block.toArray().at(1).isNull() == gone)
                ordered.append(block);
        }
    }
    edit.pageArguments = ordered;
    edit.undo = [steps = std::move(undo)] {
        for (auto step = steps.rbegin(); step != steps.rend(); ++step)
            (*step)();
    };
    return edit;
}

// A block of the body (or the body's inner markup) cleaned as the served document is; none when
// the parser does not give back the block alone, as itself.
std::optional<QString>
VKTNativeDocument::cleanedMarkupOfBlock(const Platform::DOM::Element *unit) const
{
    using namespace Platform::DOM;
    const Element *body = m_document->body();
    const auto copy = HTMLParser::parseDocument(
        u"<!DOCTYPE html><html><head></head><body>"_s
        + (unit == body ? HTMLSerializer::innerHTML(body) : HTMLSerializer::outerHTML(unit))
        + u"</body></html>"_s);
    removeActiveContent(*copy);
    Element *copyBody = copy->body();
    if (!copyBody)
        return std::nullopt;
    if (unit == body)
        return HTMLSerializer::innerHTML(copyBody);
    Element *block = copyBody->firstElementChild();
    if (!block || copyBody->childCount() != 1 || block->id() != unit->id())
        return std::nullopt;
    return HTMLSerializer::outerHTML(block);
}

std::optional<VKTNativeDocument::TextEdit>
VKTNativeDocument::splitEmptyBlock(Platform::DOM::Element *block)
{
    using namespace Platform::DOM;
    Element *body = m_document->body();
    const auto id = numericID(*block);
    const quint64 next = nextAvailableElementID();
    if (!body || block == body || !body->contains(block) || !id || next > 0xFFFFFFFFull)
        return std::nullopt;
    Element *created = m_document->createElement(block->localName(), block->elementNamespace());
    created->setAttribute(u"id"_s, QString::number(next));
    block->parentNode()->insertBefore(created, block->nextSibling());
    TextEdit edit;
    // The line break runs from the empty block to the new one.
    edit.rangeAfter = VKTEncodedDOMRangeMake(*id, VKTNoTextNode, 0, qint64(next), VKTNoTextNode, 0);
    edit.pageCommand = u"insertElementAfter"_s;
    edit.pageArguments
        = QJsonArray { double(*id), cleanedMarkupOfBlock(created).value_or(QString()) };
    edit.undo = [created] { created->remove(); };
    return edit;
}

// A line break in a text inside inline elements: the text's rest and everything after it in its
// block move into a new block of the same kind after it, the inline elements around it split
// (each part a copy with a new id). The page gets the block and the new one as markup.
std::optional<VKTNativeDocument::TextEdit>
VKTNativeDocument::breakBlock(Platform::DOM::Text *textNode, qsizetype from, qsizetype to)
{
    using namespace Platform::DOM;
    Element *body = m_document->body();
    Element *block = body ? blockOf(textNode, body) : nullptr;
    const auto blockID = block ? numericID(*block) : std::nullopt;
    if (!blockID || from < 0 || to < from || to > textNode->dataLength())
        return std::nullopt;
    Element *unit = patchUnitOf(block, body);
    TreeEditor editor(*m_document, nextAvailableElementID());
    Text *tail = editor.split(textNode, to);
    editor.setData(textNode, textNode->data().left(from));
    // Every element from the text's parent up to the block is split before the tail.
    Element *created = nullptr;
    for (Node *path = tail;;) {
        Element *parent = path->parentElement();
        if (!editor.hasFreeID()) {
            editor.takeUndo()();
            return std::nullopt;
        }
        Element *copy = editor.splitElement(parent, path);
        if (parent == block) {
            created = copy;
            break;
        }
        path = copy;
    }
    Element *scope = unit == body ? block : unit;
    editor.removeEmptyTexts(scope);
    if (!scope->contains(created))
        editor.removeEmptyTexts(created);
    for (Element *scope : { block, created }) {
        if (editor.hasFreeID())
            editor.wrapTextBesideElements(scope);
    }
    const std::function<void()> undo = editor.takeUndo();

    // The line break runs from the end of the block's text to the start of the new block's.
    const auto endOf = [](Element *element, bool last) {
        Text *found = nullptr;
        for (Node *node = element->firstChild(); node; node = node->nextInTree(element)) {
            if (Text *text = node->asText()) {
                found = text;
                if (!last)
                    break;
            }
        }
        const auto container = found ? VKTEncodeTextContainer(found) : std::nullopt;
        if (container)
            return std::pair(*container, last ? found->dataLength() : 0);
        const qint64 id = numericID(*element).value_or(0);
        return std::pair(VKTEncodedDOMContainer { id, VKTNoTextNode }, qsizetype(0));
    };
    const auto [startContainer, startOffset] = endOf(block, true);
    const auto [endContainer, endOffset] = endOf(created, false);
    TextEdit edit;
    edit.rangeAfter = VKTEncodedDOMRangeMake(startContainer.elementID, startContainer.textNodeIndex,
                                             startOffset, endContainer.elementID,
                                             endContainer.textNodeIndex, endOffset);
    edit.pageCommand = u"replaceBlocks"_s;
    const std::optional<QString> markup = cleanedMarkupOfBlock(unit);
    const std::optional<QString> createdMarkup
        = unit == block ? cleanedMarkupOfBlock(created) : std::optional(QString());
    if (unit != body && markup && createdMarkup) {
        edit.pageArguments
            = singleBlockPatch(double(numericID(*unit).value_or(0)), *markup + *createdMarkup);
    } else {
        edit.pageArguments = singleBlockPatch(-1, cleanedMarkupOfBlock(body).value_or(QString()));
    }
    edit.undo = undo;
    return edit;
}

// A deletion that empties a text: the text goes, with the inline elements it leaves empty (an
// empty text has no position the lookup table can name, nor has an empty inline element), and
// the page gets the block anew. The caret is at the end of the text before it in its block, else at
// the start of the one after, else in the block, empty now.
std::optional<VKTNativeDocument::TextEdit>
VKTNativeDocument::removeEmptiedText(Platform::DOM::Text *textNode)
{
    using namespace Platform::DOM;
    Element *body = m_document->body();
    Element *block = body ? blockOf(textNode, body) : nullptr;
    if (!block || !numericID(*block))
        return std::nullopt;
    Element *unit = patchUnitOf(block, body);
    Text *previous = nullptr, *next = nullptr;
    for (Node *node = block->firstChild(); node; node = node->nextInTree(block)) {
        Text *text = node->asText();
        if (!text || text == textNode || text->dataLength() == 0)
            continue;
        if (text->compareTreeOrder(textNode) < 0)
            previous = text;
        else if (!next)
            next = text;
    }
    TreeEditor editor(*m_document, nextAvailableElementID());
    editor.setData(textNode, QString());
    editor.removeEmptyTexts(unit == body ? block : unit);
    editor.wrapTextBesideElements(block);
    TextEdit edit;
    edit.undo = editor.takeUndo();
    const auto at = [](Text *text, bool end) {
        const auto container = text->isConnected() ? VKTEncodeTextContainer(text) : std::nullopt;
        const qint64 offset = end ? text->dataLength() : 0;
        return container ? std::optional(
                   VKTEncodedDOMRangeMake(container->elementID, container->textNodeIndex, offset,
                                          container->elementID, container->textNodeIndex, offset))
                         : std::nullopt;
    };
    std::optional<VKTEncodedDOMRange> caret = previous ? at(previous, true) : std::nullopt;
    if (!caret && next)
        caret = at(next, false);
    if (!caret && !block->hasChildNodes()) {
        const qint64 id = *numericID(*block);
        caret = VKTEncodedDOMRangeMake(id, VKTNoTextNode, 0, id, VKTNoTextNode, 0);
    }
    if (!caret) {
        edit.undo();
        return std::nullopt;
    }
    edit.rangeAfter = *caret;
    edit.pageCommand = u"replaceBlocks"_s;
    const std::optional<QString> markup = cleanedMarkupOfBlock(unit);
    edit.pageArguments = markup && unit != body
        ? singleBlockPatch(double(numericID(*unit).value_or(0)), *markup)
        : singleBlockPatch(-1, cleanedMarkupOfBlock(body).value_or(QString()));
    return edit;
}
