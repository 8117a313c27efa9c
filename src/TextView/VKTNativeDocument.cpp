#include "TextView/VKTNativeDocument.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/HTMLSerializer.h"
#include "Platform/DOM/Node.h"
#include "Positions/VKTEncodedDOMRange+DOM.h"
#include "Positions/VKTLookupTablePageData.h"

#include <QList>
#include <QSet>

#include <algorithm>
#include <optional>

using namespace Platform::DOM;
using namespace Qt::StringLiterals;

namespace {

const QString contentSecurityPolicy = u"script-src 'none'; object-src 'none'; frame-src 'none'; "
                                      "base-uri 'none'; form-action 'none'"_s;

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

} // namespace

VKTNativeDocument::VKTNativeDocument(const QString &markup)
    : m_document(HTMLParser::parseDocument(markup))
{ }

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
    // A second parse of the master's markup: the served copy is cleaned, the master never.
    const auto served = HTMLParser::parseDocument(outerHTML());
    removeActiveContent(*served);
    if (Element *head = served->head()) {
        Element *policy = served->createElement(u"meta"_s);
        policy->setAttribute(u"http-equiv"_s, u"Content-Security-Policy"_s);
        policy->setAttribute(u"content"_s, contentSecurityPolicy);
        head->insertBefore(policy, head->firstChild());
    }
    return "<!DOCTYPE html>" + HTMLSerializer::outerHTML(served->documentElement()).toUtf8();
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

std::optional<VKTNativeDocument::TextEdit>
VKTNativeDocument::replaceTextInRange(VKTEncodedDOMRange range, const QString &text)
{
    using namespace Platform::DOM;
    Node *start = VKTEncodedDOMRangeDecodeContainer(m_document.get(), range.startElementID,
                                                    range.startTextNodeIndex);
    Node *end = VKTEncodedDOMRangeDecodeContainer(m_document.get(), range.endElementID,
                                                  range.endTextNodeIndex);
    if (!start || start != end || range.startOffset < 0 || range.endOffset < range.startOffset
        || range.endOffset > start->length())
        return std::nullopt;
    const qint64 elementID = range.startElementID;
    if (Text *textNode = start->asText(); textNode && text == u"\n"_s)
        return splitParagraph(textNode, range);
    if (Text *textNode = start->asText()) {
        const QString before = textNode->data();
        QString after = before;
        after.replace(range.startOffset, range.endOffset - range.startOffset, text);
        textNode->setData(after);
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
    Node *next = element->childAt(range.startOffset);
    Node *previous = next ? next->previousSibling() : element->lastChild();
    if ((next && next->isText()) || (previous && previous->isText()))
        return std::nullopt;
    Text *textNode = m_document->createTextNode(text);
    element->insertBefore(textNode, next);
    TextEdit edit;
    edit.rangeAfter = VKTEncodedDOMRangeMake(elementID, range.startOffset, 0, elementID,
                                             range.startOffset, text.size());
    edit.pageCommand = QStringLiteral("insertText");
    edit.pageArguments = QJsonArray { double(elementID), double(range.startOffset), text };
    edit.undo = [textNode] { textNode->remove(); };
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
