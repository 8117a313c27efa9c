#include "Platform/DOM/HTMLParser.h"

#include "Platform/DOM/Document.h"
#include "Platform/Text/TextBoundaries.h"

#include <gumbo.h>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace Platform::DOM {

namespace {

QString gumboString(const char *text)
{
    return text ? QString::fromUtf8(text, qsizetype(std::strlen(text))) : QString();
}

QString asciiLower(QByteArray name)
{
    for (char &c : name) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return QString::fromUtf8(name).replace(QChar(0), QChar(0xFFFD));
}

QString gumboElementName(const GumboElement &element)
{
    QByteArray name;
    if (element.tag != GUMBO_TAG_UNKNOWN) {
        name = gumbo_normalized_tagname(element.tag);
    } else {
        GumboStringPiece piece = element.original_tag;
        gumbo_tag_from_original_text(&piece);
        name = QByteArray(piece.data, qsizetype(piece.length));
        // The tag name ends at white space or a solidus.
        for (qsizetype i = 0; i < name.size(); ++i) {
            const char c = name[i];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '/') {
                name.truncate(i);
                break;
            }
        }
    }
    QString lower = asciiLower(name);
    if (element.tag_namespace == GUMBO_NAMESPACE_SVG) {
        const QByteArray utf8 = lower.toUtf8();
        const GumboStringPiece piece { utf8.constData(), size_t(utf8.size()) };
        if (const char *adjusted = gumbo_normalize_svg_tagname(&piece))
            return QString::fromUtf8(adjusted);
    }
    return lower;
}

Namespace gumboNamespace(GumboNamespaceEnum ns)
{
    switch (ns) {
    case GUMBO_NAMESPACE_SVG:
        return Namespace::SVG;
    case GUMBO_NAMESPACE_MATHML:
        return Namespace::MathML;
    case GUMBO_NAMESPACE_HTML:
        break;
    }
    return Namespace::HTML;
}

struct GumboCopyStep
{
    const GumboNode *node;
    Node *parent;
    int parentDepth;
};

// Where the doctype stands among the document's children. gumbo keeps no node for it, so its
// place is found in the text: only white space and comments may come before a doctype, and it
// follows the comments that precede its "<!DOCTYPE" in the source.
qsizetype doctypeIndex(const GumboNode *gumboDocument, const QByteArray &utf8)
{
    const GumboVector &children = gumboDocument->v.document.children;
    qsizetype offset = 0;
    qsizetype index = 0;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto *child = static_cast<const GumboNode *>(children.data[i]);
        if (child->type != GUMBO_NODE_COMMENT)
            break;
        const GumboStringPiece &source = child->v.text.original_text;
        const qsizetype start = source.data ? qsizetype(source.data - utf8.constData()) : -1;
        if (start < offset || start > utf8.size())
            break;
        // A doctype before this comment?
        const QByteArray between = utf8.mid(offset, start - offset).toLower();
        if (between.contains("<!doctype"))
            break;
        offset = start + qsizetype(source.length);
        ++index;
    }
    return index;
}

// Whether the text of \a parent is cut into pieces of textNodeLengthLimit: all text but the
// raw text of scripts and style sheets.
bool splitsLongText(const Node *parent)
{
    const Element *element = parent->asElement();
    if (!element)
        return true;
    if (element->isHTML())
        return !element->hasHTMLName(u"script") && !element->hasHTMLName(u"style");
    return !(element->elementNamespace() == Namespace::SVG && element->localName() == u"script");
}

bool isLatin1(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

// Where the piece of \a text that starts at \a start ends, as the web engine cuts it: at the
// limit when that is a composed character boundary; otherwise at the last boundary before it
// (before the whole surrogate pair when the limit falls inside one, measured in the web view:
// the boundary before the pair's own start); through to the end of the text when the piece is
// one sequence through and through. Boundaries are judged on the piece plus the two code units
// after it. Text of Latin-1 characters only is cut at the limit, as the engine does for its
// 8-bit strings (even between CR and LF).
qsizetype textPieceEnd(const QString &text, qsizetype start, bool latin1)
{
    const qsizetype proposed
        = std::min<qsizetype>(start + HTMLParser::textNodeLengthLimit, text.size());
    if (proposed == text.size() || latin1)
        return proposed;
    const QString window = text.mid(start, std::min(proposed - start + 2, text.size() - start));
    qint64 limit = proposed - start;
    if (Platform::isComposedCharacterBoundary(window, limit))
        return proposed;
    if (window.at(limit).isLowSurrogate() && window.at(limit - 1).isHighSurrogate())
        --limit;
    const qint64 boundary
        = limit > 0 ? Platform::composedCharacterSequenceAt(window, limit - 1).location : 0;
    return boundary > 0 && boundary != Platform::NotFound ? start + boundary : text.size();
}

// Cuts a parsed text node longer than the limit into consecutive text nodes.
void splitLongText(Document *document, Text *text)
{
    const QString data = text->data();
    const bool latin1 = isLatin1(data);
    qsizetype start = textPieceEnd(data, 0, latin1);
    text->setData(data.left(start));
    Node *after = text;
    while (start < data.size()) {
        const qsizetype end = textPieceEnd(data, start, latin1);
        Text *piece = document->createTextNode(data.mid(start, end - start));
        after->parentNode()->insertBefore(piece, after->nextSibling());
        after = piece;
        start = end;
    }
}

// The nesting bound of the parse. gumbo's tree construction scans the stack of open elements
// for many tags (a DIV start tag looks for a P in button scope, a stray end tag walks down to a
// special element), so a text nested a hundred thousand levels deep takes minutes. The text is
// read once before gumbo sees it, with the stack of open elements estimated from its tags: an
// element opened while the estimate already holds maximumParseDepth elements is closed at once
// (its end tag put right after its start tag, its own end tag later left out), so that gumbo's
// stack stays near the bound. Below the bound the text is passed on unchanged.
class NestingBound
{
public:
    explicit NestingBound(const QByteArray &utf8)
        : m_in(utf8)
    { }

    // The text gumbo parses: \a utf8 itself unless something was closed early.
    QByteArray bounded()
    {
        const char *data = m_in.constData();
        const qsizetype size = m_in.size();
        qsizetype i = 0;
        while (i < size) {
            const char *open
                = static_cast<const char *>(std::memchr(data + i, '<', size_t(size - i)));
            if (!open)
                break;
            i = open - data;
            if (i + 1 >= size)
                break;
            const char next = data[i + 1];
            if (next == '!' && i + 3 < size && data[i + 2] == '-' && data[i + 3] == '-') {
                i = skipPast(i + 2, "-->");
            } else if (next == '!' || next == '?') {
                i = skipPast(i + 1, ">");
            } else if (next == '/' && i + 2 < size && isAsciiLetter(data[i + 2])) {
                const qsizetype tagStart = i;
                const QByteArray name = tagName(i + 2, &i);
                i = skipPast(i, ">");
                endTag(name, tagStart, i);
            } else if (isAsciiLetter(next)) {
                const QByteArray name = tagName(i + 1, &i);
                bool selfClosing = false;
                i = startTagEnd(i, &selfClosing);
                if (!startTag(name, selfClosing, i))
                    break;
            } else {
                ++i;
            }
        }
        if (!m_rewritten)
            return m_in;
        m_out.append(m_in.constData() + m_copied, m_in.size() - m_copied);
        return m_out;
    }

private:
    struct Open
    {
        int id;
        bool closedEarly;
    };

    static bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isTagSpace(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
    }

    // The lower-cased name that starts at \a from; \a end is where it stops.
    QByteArray tagName(qsizetype from, qsizetype *end) const
    {
        qsizetype i = from;
        while (i < m_in.size() && !isTagSpace(m_in[i]) && m_in[i] != '/' && m_in[i] != '>')
            ++i;
        *end = i;
        // Most names are lower case already: those are read in place, without a copy.
        const char *start = m_in.constData() + from;
        if (std::none_of(start, start + (i - from), [](char c) { return c >= 'A' && c <= 'Z'; }))
            return QByteArray::fromRawData(start, i - from);
        return m_in.mid(from, i - from).toLower();
    }

    // Just after the first \a marker at or after \a from; the end of the text when there is none.
    qsizetype skipPast(qsizetype from, const char *marker) const
    {
        const qsizetype found = m_in.indexOf(marker, from);
        return found < 0 ? m_in.size() : found + qsizetype(std::strlen(marker));
    }

    // Just after the '>' of a start tag whose attributes start at \a from (quoted values may
    // hold '>').
    qsizetype startTagEnd(qsizetype from, bool *selfClosing) const
    {
        qsizetype i = from;
        while (i < m_in.size()) {
            const char c = m_in[i];
            if (c == '>') {
                *selfClosing = i > from && m_in[i - 1] == '/';
                return i + 1;
            }
            if (c == '=') {
                ++i;
                while (i < m_in.size() && isTagSpace(m_in[i]))
                    ++i;
                if (i < m_in.size() && (m_in[i] == '"' || m_in[i] == '\'')) {
                    const qsizetype close = m_in.indexOf(m_in[i], i + 1);
                    i = close < 0 ? m_in.size() : close + 1;
                }
                continue;
            }
            ++i;
        }
        return i;
    }

    enum TagFlag : quint8 {
        // No contents: area, br, img...
        Void = 1,
        // Closed by the tree construction when the next of its kind starts: p, li, td...
        ClosesItself = 2,
        // Contents without tags up to its end tag: script, style, textarea...
        RawText = 4,
        // Contents without tags to the end of the text.
        PlainText = 8,
        // An HTML start tag that ends SVG or MathML content.
        BreaksOut = 16,
    };

    struct KnownTag
    {
        quint8 flags = 0;
        int id = 0;
    };

    // The names with flags, and SVG and MATH, each with its number.
    static const QHash<QByteArray, KnownTag> &knownTags()
    {
        static const QHash<QByteArray, KnownTag> tags = [] {
            QHash<QByteArray, quint8> made;
            made["svg"] = 0;
            made["math"] = 0;
            for (const char *name :
                 { "area",     "base", "basefont", "bgsound", "br",    "col",    "embed",
                   "frame",    "hr",   "image",    "img",     "input", "keygen", "link",
                   "menuitem", "meta", "param",    "source",  "track", "wbr" })
                made[name] |= Void;
            for (const char *name :
                 { "body",  "caption",  "colgroup", "dd", "dt",    "frameset", "head", "html",
                   "li",    "optgroup", "option",   "p",  "rb",    "rp",       "rt",   "rtc",
                   "tbody", "td",       "tfoot",    "th", "thead", "tr" })
                made[name] |= ClosesItself;
            for (const char *name :
                 { "script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes" })
                made[name] |= RawText;
            made["plaintext"] |= PlainText;
            for (const char *name :
                 { "b",       "big",   "blockquote", "body",   "br",     "center", "code", "dd",
                   "div",     "dl",    "dt",         "em",     "embed",  "h1",     "h2",   "h3",
                   "h4",      "h5",    "h6",         "head",   "hr",     "i",      "img",  "li",
                   "listing", "menu",  "meta",       "nobr",   "ol",     "p",      "pre",  "ruby",
                   "s",       "small", "span",       "strong", "strike", "sub",    "sup",  "table",
                   "tt",      "u",     "ul",         "var",    "font" })
                made[name] |= BreaksOut;
            QHash<QByteArray, KnownTag> numbered;
            for (auto it = made.cbegin(); it != made.cend(); ++it)
                numbered.insert(it.key(), { it.value(), int(numbered.size()) });
            return numbered;
        }();
        return tags;
    }

    // The number of a lower-cased tag name (one look-up per tag) and its flags.
    int tagNumber(const QByteArray &name, quint8 *flags)
    {
        const QHash<QByteArray, KnownTag> &known = knownTags();
        if (const auto found = known.constFind(name); found != known.constEnd()) {
            *flags = found->flags;
            return found->id;
        }
        *flags = 0;
        const auto found = m_otherTags.constFind(name);
        if (found != m_otherTags.constEnd())
            return *found;
        const int id = int(known.size() + m_otherTags.size());
        m_otherTags.insert(name, id);
        return id;
    }

    bool isForeignRoot(int id) const { return id == m_svg || id == m_math; }

    void push(int id, bool early)
    {
        m_open.push_back({ id, early });
        if (size_t(id) >= m_openCounts.size())
            m_openCounts.resize(size_t(id) + 1, 0);
        ++m_openCounts[size_t(id)];
        if (isForeignRoot(id))
            ++m_foreign;
    }

    Open pop()
    {
        const Open last = m_open.back();
        m_open.pop_back();
        --m_openCounts[size_t(last.id)];
        if (isForeignRoot(last.id))
            --m_foreign;
        return last;
    }

    // Pops the open elements down to and with the innermost SVG or MATH element.
    void leaveForeignContent()
    {
        while (!m_open.empty()) {
            if (isForeignRoot(pop().id))
                return;
        }
    }

    // False when nothing that follows can hold a tag.
    bool startTag(const QByteArray &name, bool selfClosing, qsizetype &i)
    {
        quint8 flags = 0;
        const int id = tagNumber(name, &flags);
        if (m_foreign > 0 && (flags & BreaksOut))
            leaveForeignContent();
        if (m_foreign == 0) {
            if (flags & PlainText)
                return false;
            if (flags & RawText) {
                const qsizetype found = indexOfCaseless("</" + name, i);
                i = found < 0 ? m_in.size() : found;
                return true;
            }
            if (flags & (Void | ClosesItself))
                return true;
        } else if (selfClosing) {
            return true;
        }
        const bool early = qsizetype(m_open.size()) >= HTMLParser::maximumParseDepth;
        if (early) {
            copyTo(i);
            m_out += "</" + name + '>';
        }
        push(id, early);
        return true;
    }

    void endTag(const QByteArray &name, qsizetype tagStart, qsizetype tagEnd)
    {
        quint8 flags = 0;
        const int id = tagNumber(name, &flags);
        if (size_t(id) >= m_openCounts.size() || m_openCounts[size_t(id)] == 0)
            return;
        bool early = false;
        while (!m_open.empty()) {
            const Open last = pop();
            if (last.id == id) {
                early = last.closedEarly;
                break;
            }
        }
        if (early) {
            // Closed already, just after its start tag.
            copyTo(tagStart);
            m_copied = tagEnd;
        }
    }

    qsizetype indexOfCaseless(const QByteArray &needle, qsizetype from) const
    {
        const qsizetype length = needle.size();
        for (qsizetype i = m_in.indexOf('<', from); i >= 0; i = m_in.indexOf('<', i + 1)) {
            if (i + length <= m_in.size()
                && qstrnicmp(m_in.constData() + i, needle.constData(), size_t(length)) == 0)
                return i;
        }
        return -1;
    }

    void copyTo(qsizetype end)
    {
        m_out.append(m_in.constData() + m_copied, end - m_copied);
        m_copied = end;
        m_rewritten = true;
    }

    const QByteArray &m_in;
    QByteArray m_out;
    qsizetype m_copied = 0;
    bool m_rewritten = false;
    std::vector<Open> m_open;
    // How many of the open elements have each number.
    std::vector<int> m_openCounts;
    // The numbers of the names the table does not know, from the end of the table on.
    QHash<QByteArray, int> m_otherTags;
    const int m_svg = knownTags().value("svg").id;
    const int m_math = knownTags().value("math").id;
    int m_foreign = 0;
};

} // namespace

// Copies gumbo's tree below the document node, top down and without recursion.
void HTMLParser::copyGumboTree(const GumboNode *gumboDocument, Document *document)
{
    std::vector<GumboCopyStep> steps;
    std::vector<Text *> longTexts;
    const GumboVector &top = gumboDocument->v.document.children;
    for (unsigned i = top.length; i > 0; --i)
        steps.push_back({ static_cast<const GumboNode *>(top.data[i - 1]), document, 0 });
    while (!steps.empty()) {
        GumboCopyStep step = steps.back();
        steps.pop_back();
        const GumboNode *node = step.node;
        const bool isText = node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE
            || node->type == GUMBO_NODE_CDATA;
        // The web engine's depth limit: past it, elements and comments join the parent's
        // parent; text stays in its element.
        if (!isText && step.parentDepth > HTMLParser::maximumTreeDepth
            && step.parent->parentNode()) {
            step.parent = step.parent->parentNode();
            --step.parentDepth;
        }
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA: {
            const QString text = gumboString(node->v.text.text);
            if (text.isEmpty())
                break;
            Text *target = nullptr;
            if (Node *last = step.parent->lastChild(); last && last->isText()) {
                target = last->asText();
                target->appendData(text);
            } else if (step.parent->nodeType() != Node::DocumentNode) {
                target = document->createTextNode(text);
                document->appendParsedChild(step.parent, target);
            }
            // Noted once, when it first passes the limit.
            if (target && target->dataLength() > textNodeLengthLimit
                && target->dataLength() - text.size() <= textNodeLengthLimit
                && splitsLongText(step.parent))
                longTexts.push_back(target);
            break;
        }
        case GUMBO_NODE_COMMENT:
            document->appendParsedChild(step.parent,
                                        document->createComment(gumboString(node->v.text.text)));
            break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const GumboElement &source = node->v.element;
            Element *element = document->createElement(gumboElementName(source),
                                                       gumboNamespace(source.tag_namespace));
            for (unsigned i = 0; i < source.attributes.length; ++i) {
                const auto *attribute
                    = static_cast<const GumboAttribute *>(source.attributes.data[i]);
                element->appendParsedAttribute(gumboString(attribute->name),
                                               gumboString(attribute->value));
            }
            document->appendParsedChild(step.parent, element);
            // A template's contents belong to its content fragment, not to its children.
            if (node->type == GUMBO_NODE_TEMPLATE)
                break;
            for (unsigned i = source.children.length; i > 0; --i) {
                steps.push_back({ static_cast<const GumboNode *>(source.children.data[i - 1]),
                                  element, step.parentDepth + 1 });
            }
            break;
        }
        case GUMBO_NODE_DOCUMENT:
            break;
        }
    }
    for (Text *text : longTexts)
        splitLongText(document, text);
}

namespace {

void *gumboAllocate(void *, size_t size)
{
    return std::malloc(size);
}

void gumboDeallocate(void *, void *pointer)
{
    std::free(pointer);
}

// gumbo frees its tree recursively, which overflows the stack for a deeply nested text. So the
// tree is made flat first: every node becomes a child of the document node, each keeping its
// own (emptied) children list for gumbo to free, and gumbo's recursion is two levels deep.
void flattenGumboTree(GumboNode *gumboDocument)
{
    std::vector<GumboNode *> nodes;
    std::vector<GumboNode *> pending;
    GumboVector &top = gumboDocument->v.document.children;
    for (unsigned i = 0; i < top.length; ++i)
        pending.push_back(static_cast<GumboNode *>(top.data[i]));
    while (!pending.empty()) {
        GumboNode *node = pending.back();
        pending.pop_back();
        nodes.push_back(node);
        if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
            GumboVector &children = node->v.element.children;
            for (unsigned i = 0; i < children.length; ++i)
                pending.push_back(static_cast<GumboNode *>(children.data[i]));
            children.length = 0;
        }
    }
    auto **flat
        = static_cast<void **>(std::malloc(std::max<size_t>(1, nodes.size()) * sizeof(void *)));
    if (!flat)
        throw std::bad_alloc();
    std::copy(nodes.begin(), nodes.end(), flat);
    std::free(top.data);
    top.data = flat;
    top.length = unsigned(nodes.size());
    top.capacity = unsigned(std::max<size_t>(1, nodes.size()));
}

} // namespace

std::unique_ptr<Document> HTMLParser::parseDocument(const QString &html)
{
    return parseDocument(html.toUtf8());
}

std::unique_ptr<Document> HTMLParser::parseDocument(const QByteArray &text)
{
    const QByteArray utf8 = NestingBound(text).bounded();
    GumboOptions options = kGumboDefaultOptions;
    // Errors are not reported, so none are collected (a hostile text makes millions).
    options.max_errors = 0;
    // The tree is freed with our own knowledge of its allocator (see flattenGumboTree).
    options.allocator = gumboAllocate;
    options.deallocator = gumboDeallocate;
    GumboOutput *output = gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size()));
    auto document = std::make_unique<Document>();
    if (output) {
        const GumboDocument &source = output->document->v.document;
        copyGumboTree(output->document, document.get());
        if (source.has_doctype) {
            document->insertBefore(
                document->createDocumentType(gumboString(source.name),
                                             gumboString(source.public_identifier),
                                             gumboString(source.system_identifier)),
                document->childAt(doctypeIndex(output->document, utf8)));
        }
        flattenGumboTree(output->document);
        gumbo_destroy_output(&options, output);
    }
    return document;
}

} // namespace Platform::DOM
