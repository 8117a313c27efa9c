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
//
// The estimate must never fall short of gumbo's stack, or a hostile text slips past it: tags are
// read as the tokenizer reads them (quoted attribute values, comments ended by "--!>"), an end
// tag closes an element only where the tree construction surely does (not past a special
// element, or for a block past a scope boundary), and a formatting element closed by anything
// but its own end tag still counts, since the tree construction opens it again (at most three
// alike, as the tree construction keeps).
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
                i = commentEnd(i);
            } else if (next == '!' || next == '?') {
                i = skipPast(i + 1, ">");
            } else if (next == '/' && i + 2 < size && isAsciiLetter(data[i + 2])) {
                const qsizetype tagStart = i;
                const QByteArray name = tagName(i + 2, &i);
                i = tagEnd(i).end;
                endTag(name, tagStart, i);
            } else if (isAsciiLetter(next)) {
                const qsizetype nameStart = i + 1;
                const QByteArray name = tagName(nameStart, &i);
                const qsizetype attributesStart = i;
                const TagEnd end = tagEnd(i);
                i = end.end;
                if (!startTag(name, end, attributesStart, i))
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
    enum Namespace : quint8 { HTML, SVG, MathML };

    struct Open
    {
        int id;
        bool closedEarly;
        Namespace ns;
        // For a formatting element, what tells it from others of its kind (its attributes).
        size_t attributes;
        // For an element that ends the reopening of formatting elements inside it, how many
        // were waiting to be reopened when it opened.
        qsizetype pendingAtOpen;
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

    // Just after the comment that starts at \a from ("<!--"): "-->" ends it, also as "<!-->" or
    // "<!--->", and so does "--!>".
    qsizetype commentEnd(qsizetype from) const
    {
        const qsizetype dashes = m_in.indexOf("-->", from + 2);
        const qsizetype bang = m_in.indexOf("--!>", from + 4);
        if (dashes < 0 && bang < 0)
            return m_in.size();
        if (bang < 0 || (dashes >= 0 && dashes < bang))
            return dashes + 3;
        return bang + 4;
    }

    struct TagEnd
    {
        // Just after the tag's '>' (the end of the text when it has none).
        qsizetype end;
        bool selfClosing;
        // An attribute named color, face or size (which makes a FONT end foreign content).
        bool fontAttribute;
    };

    // The end of a tag whose attributes start at \a from, read as the tokenizer reads them: a
    // quote starts a value only after '=', an unquoted value ends at a space or '>', a tag is
    // self-closing only for a '/' right before its '>'.
    TagEnd tagEnd(qsizetype from) const
    {
        enum State { BeforeName, Name, AfterName, BeforeValue, Quoted, Unquoted, AfterQuoted };
        State state = BeforeName;
        char quote = 0;
        qsizetype nameStart = -1;
        bool slash = false;
        bool fontAttribute = false;
        const auto endName = [&](qsizetype at) {
            const qsizetype length = at - nameStart;
            const char *name = m_in.constData() + nameStart;
            if (length == 4)
                fontAttribute |= qstrnicmp(name, "face", 4) == 0 || qstrnicmp(name, "size", 4) == 0;
            else if (length == 5)
                fontAttribute |= qstrnicmp(name, "color", 5) == 0;
        };
        const qsizetype size = m_in.size();
        for (qsizetype i = from; i < size; ++i) {
            const char c = m_in[i];
            const bool wasSlash = slash;
            slash = false;
            switch (state) {
            case BeforeName:
            case AfterName:
                if (isTagSpace(c))
                    break;
                if (c == '/') {
                    slash = true;
                } else if (c == '>') {
                    return { i + 1, wasSlash, fontAttribute };
                } else if (c == '=' && state == AfterName) {
                    state = BeforeValue;
                } else {
                    state = Name;
                    nameStart = i;
                }
                break;
            case Name:
                if (isTagSpace(c) || c == '/' || c == '>' || c == '=') {
                    endName(i);
                    state = c == '=' ? BeforeValue : AfterName;
                    if (c == '/')
                        slash = true;
                    else if (c == '>')
                        return { i + 1, false, fontAttribute };
                }
                break;
            case BeforeValue:
                if (isTagSpace(c))
                    break;
                if (c == '"' || c == '\'') {
                    quote = c;
                    state = Quoted;
                } else if (c == '>') {
                    return { i + 1, false, fontAttribute };
                } else {
                    state = Unquoted;
                }
                break;
            case Quoted:
                if (const char *close = static_cast<const char *>(
                        std::memchr(m_in.constData() + i, quote, size_t(size - i)))) {
                    i = close - m_in.constData();
                    state = AfterQuoted;
                } else {
                    i = size;
                }
                break;
            case Unquoted:
                if (isTagSpace(c))
                    state = BeforeName;
                else if (c == '>')
                    return { i + 1, false, fontAttribute };
                break;
            case AfterQuoted:
                state = BeforeName;
                if (isTagSpace(c))
                    break;
                if (c == '/')
                    slash = true;
                else if (c == '>')
                    return { i + 1, false, fontAttribute };
                else
                    --i;
                break;
            }
        }
        return { size, false, fontAttribute };
    }

    enum TagFlag : quint16 {
        // No contents: area, br, img...
        Void = 1,
        // Closed by the tree construction when the next of its kind starts, and never left open
        // by it beyond an element of another kind: p, td, option... Not counted.
        ClosesItself = 2,
        // Contents without tags up to its end tag: script, style, textarea...
        RawText = 4,
        // Contents without tags to the end of the text.
        PlainText = 8,
        // An HTML start tag that ends SVG or MathML content.
        BreaksOut = 16,
        // What a stray end tag does not close past (the tree construction's special elements).
        Special = 32,
        // What a block's end tag does not close past (the boundaries of an element's scope).
        ScopeBoundary = 64,
        // Reopened by the tree construction after something else closed it.
        Formatting = 128,
        // LI, DD and DT: each closes an open one of its kind not beyond a special element.
        ListItem = 256,
        // The formatting elements closed inside it are not opened again after it.
        Marker = 1024,
        // The annotations of a RUBY: each closes one right before it while a RUBY is open.
        RubyText = 512,
    };

    struct KnownTag
    {
        quint16 flags = 0;
        int id = 0;
    };

    // The names with flags, and SVG and MATH, each with its number.
    static const QHash<QByteArray, KnownTag> &knownTags()
    {
        static const QHash<QByteArray, KnownTag> tags = [] {
            QHash<QByteArray, quint16> made;
            for (const char *name :
                 { "svg", "math", "ruby", "select", "optgroup", "form", "mglyph", "malignmark" })
                made[name] |= 0;
            for (const char *name :
                 { "area",     "base", "basefont", "bgsound", "br",    "col",    "embed",
                   "frame",    "hr",   "image",    "img",     "input", "keygen", "link",
                   "menuitem", "meta", "param",    "source",  "track", "wbr" })
                made[name] |= Void;
            for (const char *name : { "body", "caption", "colgroup", "head", "html", "option", "p",
                                      "tbody", "td", "tfoot", "th", "thead", "tr" })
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
            // Foreign names among them (mi, desc, foreignobject...) too, whatever the namespace:
            // a boundary too many only leaves an element counted.
            for (const char *name : { "address",
                                      "applet",
                                      "area",
                                      "article",
                                      "aside",
                                      "base",
                                      "basefont",
                                      "bgsound",
                                      "blockquote",
                                      "body",
                                      "br",
                                      "button",
                                      "caption",
                                      "center",
                                      "col",
                                      "colgroup",
                                      "dd",
                                      "details",
                                      "dialog",
                                      "dir",
                                      "div",
                                      "dl",
                                      "dt",
                                      "embed",
                                      "fieldset",
                                      "figcaption",
                                      "figure",
                                      "footer",
                                      "form",
                                      "frame",
                                      "frameset",
                                      "h1",
                                      "h2",
                                      "h3",
                                      "h4",
                                      "h5",
                                      "h6",
                                      "head",
                                      "header",
                                      "hgroup",
                                      "hr",
                                      "html",
                                      "iframe",
                                      "img",
                                      "input",
                                      "isindex",
                                      "keygen",
                                      "li",
                                      "link",
                                      "listing",
                                      "main",
                                      "marquee",
                                      "menu",
                                      "menuitem",
                                      "meta",
                                      "nav",
                                      "noembed",
                                      "noframes",
                                      "noscript",
                                      "object",
                                      "ol",
                                      "p",
                                      "param",
                                      "plaintext",
                                      "pre",
                                      "script",
                                      "section",
                                      "select",
                                      "source",
                                      "style",
                                      "summary",
                                      "table",
                                      "tbody",
                                      "td",
                                      "template",
                                      "textarea",
                                      "tfoot",
                                      "th",
                                      "thead",
                                      "title",
                                      "tr",
                                      "track",
                                      "ul",
                                      "wbr",
                                      "xmp",
                                      "mi",
                                      "mo",
                                      "mn",
                                      "ms",
                                      "mtext",
                                      "annotation-xml",
                                      "foreignobject",
                                      "desc" })
                made[name] |= Special;
            for (const char *name : { "applet", "caption", "html", "table", "td", "th", "marquee",
                                      "object", "template", "mi", "mo", "mn", "ms", "mtext",
                                      "annotation-xml", "foreignobject", "desc", "title" })
                made[name] |= ScopeBoundary;
            for (const char *name : { "a", "b", "big", "code", "em", "font", "i", "nobr", "s",
                                      "small", "strike", "strong", "tt", "u" })
                made[name] |= Formatting;
            for (const char *name : { "li", "dd", "dt" })
                made[name] |= ListItem;
            for (const char *name : { "applet", "marquee", "object", "template" })
                made[name] |= Marker;
            for (const char *name : { "rb", "rp", "rt", "rtc" })
                made[name] |= RubyText;
            QHash<QByteArray, KnownTag> numbered;
            for (auto it = made.cbegin(); it != made.cend(); ++it)
                numbered.insert(it.key(), { it.value(), int(numbered.size()) });
            return numbered;
        }();
        return tags;
    }

    static int knownNumber(const char *name) { return knownTags().value(name).id; }

    // The number of a lower-cased tag name (one look-up per tag) and its flags.
    int tagNumber(const QByteArray &name, quint16 *flags)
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

    quint16 flagsOf(int id) const
    {
        return size_t(id) < m_flagsByNumber.size() ? m_flagsByNumber[size_t(id)] : quint16(0);
    }

    // Where the children of a foreign element are HTML: surely (SVG's foreignObject, desc and
    // title, MathML's text elements), or perhaps (annotation-xml, by its encoding).
    bool isIntegrationPoint(const Open &open, bool perhaps) const
    {
        if (open.ns == SVG)
            return open.id == m_foreignObject || open.id == m_desc || open.id == m_title;
        if (open.ns == MathML)
            return open.id == m_mi || open.id == m_mo || open.id == m_mn || open.id == m_ms
                || open.id == m_mtext || (perhaps && open.id == m_annotationXML);
        return false;
    }
    // Whether a start tag \a id is surely read as foreign content (perhaps: may be).
    bool inForeignContent(int id, bool perhaps) const
    {
        if (m_open.empty() || m_open.back().ns == HTML)
            return false;
        const Open &top = m_open.back();
        if (top.ns == MathML && (id == m_mglyph || id == m_malignmark)
            && (top.id == m_mi || top.id == m_mo || top.id == m_mn || top.id == m_ms
                || top.id == m_mtext))
            return true;
        return !isIntegrationPoint(top, !perhaps);
    }
    int openCount(int id) const
    {
        return size_t(id) < m_openCounts.size() ? m_openCounts[size_t(id)] : 0;
    }
    qsizetype estimate() const { return qsizetype(m_open.size() + m_pending.size()); }

    void push(int id, bool early, Namespace ns, size_t attributes)
    {
        m_open.push_back({ id, early, ns, attributes, qsizetype(m_pending.size()) });
        if (size_t(id) >= m_openCounts.size())
            m_openCounts.resize(size_t(id) + 1, 0);
        ++m_openCounts[size_t(id)];
    }

    Open pop()
    {
        const Open last = m_open.back();
        m_open.pop_back();
        --m_openCounts[size_t(last.id)];
        if (flagsOf(last.id) & Marker) {
            while (qsizetype(m_pending.size()) > last.pendingAtOpen) {
                --m_pendingAlike[pendingKey(m_pending.back())];
                m_pending.pop_back();
            }
        }
        return last;
    }

    static size_t pendingKey(const Open &open) { return (size_t(open.id) << 32) ^ open.attributes; }

    // The formatting elements closed by something else than their end tag are opened again by
    // the tree construction before the next element (at most three alike wait for it).
    void reopenFormatting()
    {
        for (const Open &waiting : m_pending) {
            m_pendingAlike.remove(pendingKey(waiting));
            push(waiting.id, false, HTML, waiting.attributes);
        }
        m_pending.clear();
    }

    // Pops the open elements down to and with the one at \a index. A formatting element among
    // those above it (not an early-closed one, which the tree never held open) waits to be
    // opened again.
    Open popTo(size_t index)
    {
        while (m_open.size() > index + 1) {
            const Open above = pop();
            if ((flagsOf(above.id) & Formatting) && !above.closedEarly) {
                int &alike = m_pendingAlike[pendingKey(above)];
                if (alike < 3) {
                    ++alike;
                    m_pending.push_back(above);
                }
            }
        }
        return pop();
    }

    // The index of the innermost open element \a id, looking no further than searchLimit elements
    // down and stopping at the first element for which \a stops holds; -1 when there is none.
    template<typename Stops> qsizetype innermost(int id, Stops stops) const
    {
        if (openCount(id) == 0)
            return -1;
        const qsizetype bottom = std::max<qsizetype>(0, qsizetype(m_open.size()) - searchLimit);
        for (qsizetype k = qsizetype(m_open.size()) - 1; k >= bottom; --k) {
            const int open = m_open[size_t(k)].id;
            if (open == id)
                return k;
            if (stops(open))
                return -1;
        }
        return -1;
    }

    // Pops the foreign elements down to an HTML element or a place where HTML is read.
    void leaveForeignContent()
    {
        while (!m_open.empty() && m_open.back().ns != HTML
               && !isIntegrationPoint(m_open.back(), true))
            pop();
    }

    // False when nothing that follows can hold a tag.
    bool startTag(const QByteArray &name, const TagEnd &end, qsizetype attributesStart,
                  qsizetype &i)
    {
        quint16 flags = 0;
        const int id = tagNumber(name, &flags);
        if (size_t(id) >= m_flagsByNumber.size())
            m_flagsByNumber.resize(size_t(id) + 1, 0);
        m_flagsByNumber[size_t(id)] = flags;
        // A tag read as foreign content only perhaps is taken as HTML where that counts more (a
        // self-closing tag), and as foreign where that skips less (contents without tags).
        if (inForeignContent(id, false) && (flags & BreaksOut)
            && (id != m_font || end.fontAttribute))
            leaveForeignContent();
        Namespace ns = HTML;
        if (!inForeignContent(id, true)) {
            // In a SELECT the tree construction ignores most start tags: only a SCRIPT's and
            // a TEXTAREA's contents are read without tags there.
            const bool inSelect = openCount(m_select) > 0;
            if ((flags & PlainText) && !inSelect)
                return false;
            if ((flags & RawText) && (!inSelect || id == m_script || id == m_textarea)) {
                const qsizetype found = indexOfCaseless("</" + name, i);
                i = found < 0 ? m_in.size() : found;
                return true;
            }
            if (flags & (Void | ClosesItself))
                return true;
            if (flags & ListItem) {
                const qsizetype item = innermostListItem(id == m_li);
                if (item >= 0)
                    popTo(size_t(item));
            } else if ((flags & RubyText) && openCount(m_ruby) > 0 && !m_open.empty()
                       && (flagsOf(m_open.back().id) & RubyText)) {
                pop();
            } else if (id == m_optgroup && inSelect && !m_open.empty()
                       && m_open.back().id == m_optgroup) {
                pop();
            }
            if (id == m_svg || id == m_math) {
                if (end.selfClosing)
                    return true;
                ns = id == m_svg ? SVG : MathML;
            }
            reopenFormatting();
        } else {
            if (end.selfClosing && inForeignContent(id, false))
                return true;
            ns = m_open.back().ns;
            if (id == m_svg)
                ns = SVG;
            else if (id == m_math)
                ns = MathML;
        }
        const bool early = estimate() >= HTMLParser::maximumParseDepth;
        if (early) {
            copyTo(i);
            m_out += "</" + name + '>';
        }
        const size_t attributes = (flags & Formatting)
            ? qHashBits(m_in.constData() + attributesStart, size_t(i - attributesStart))
            : 0;
        push(id, early, ns, attributes);
        return true;
    }

    // The innermost open LI, DD or DT a new one closes: not beyond a special element other
    // than ADDRESS, DIV or P.
    qsizetype innermostListItem(bool li) const
    {
        const qsizetype bottom = std::max<qsizetype>(0, qsizetype(m_open.size()) - searchLimit);
        for (qsizetype k = qsizetype(m_open.size()) - 1; k >= bottom; --k) {
            const int open = m_open[size_t(k)].id;
            const quint16 flags = flagsOf(open);
            if ((flags & ListItem) && (open == m_li) == li)
                return k;
            if ((flags & Special) && open != m_address && open != m_div)
                return -1;
        }
        return -1;
    }

    void endTag(const QByteArray &name, qsizetype tagStart, qsizetype tagEnd)
    {
        quint16 flags = 0;
        const int id = tagNumber(name, &flags);
        if (openCount(id) == 0)
            return;
        qsizetype index = -1;
        if (id == m_form) {
            // The tree construction takes a FORM out of the stack without closing what it holds.
            if (m_open.back().id == id)
                index = qsizetype(m_open.size()) - 1;
        } else if (flags & Special) {
            index = innermost(id, [this, id](int open) {
                return (flagsOf(open) & ScopeBoundary)
                    || (id == m_li && (open == m_ol || open == m_ul)) || (open == m_button);
            });
        } else {
            index = innermost(id, [this](int open) { return flagsOf(open) & Special; });
        }
        if (index < 0)
            return;
        if (popTo(size_t(index)).closedEarly) {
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

    // How far down the open elements an end tag or a list item looks for its element; past it
    // the element stays counted.
    static constexpr qsizetype searchLimit = 256;

    const QByteArray &m_in;
    QByteArray m_out;
    qsizetype m_copied = 0;
    bool m_rewritten = false;
    std::vector<Open> m_open;
    // How many of the open elements have each number, and the flags of each number seen.
    std::vector<int> m_openCounts;
    std::vector<quint16> m_flagsByNumber;
    // The numbers of the names the table does not know, from the end of the table on.
    QHash<QByteArray, int> m_otherTags;
    // Formatting elements waiting to be opened again, and how many of each kind and attributes.
    std::vector<Open> m_pending;
    QHash<size_t, int> m_pendingAlike;
    const int m_svg = knownNumber("svg");
    const int m_math = knownNumber("math");
    const int m_font = knownNumber("font");
    const int m_select = knownNumber("select");
    const int m_script = knownNumber("script");
    const int m_textarea = knownNumber("textarea");
    const int m_ruby = knownNumber("ruby");
    const int m_optgroup = knownNumber("optgroup");
    const int m_form = knownNumber("form");
    const int m_li = knownNumber("li");
    const int m_ol = knownNumber("ol");
    const int m_ul = knownNumber("ul");
    const int m_button = knownNumber("button");
    const int m_address = knownNumber("address");
    const int m_div = knownNumber("div");
    const int m_foreignObject = knownNumber("foreignobject");
    const int m_desc = knownNumber("desc");
    const int m_title = knownNumber("title");
    const int m_mi = knownNumber("mi");
    const int m_mo = knownNumber("mo");
    const int m_mn = knownNumber("mn");
    const int m_ms = knownNumber("ms");
    const int m_mtext = knownNumber("mtext");
    const int m_annotationXML = knownNumber("annotation-xml");
    const int m_mglyph = knownNumber("mglyph");
    const int m_malignmark = knownNumber("malignmark");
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
