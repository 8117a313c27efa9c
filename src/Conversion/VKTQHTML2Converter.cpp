#include "Conversion/VKTQHTML2Converter.h"

#include "Conversion/VKTActiveContent.h"
#include "Conversion/VKTQHTML2NodesCollections.h"
#include "Conversion/VKTQHTML2Validator.h"

#include "Common/NSCharacterSet+VKTAdditions.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/HTMLSerializer.h"
#include "Platform/DOM/Node.h"

#include <QRegularExpression>
#include <QSet>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;
using namespace Platform::DOM;

using VKTActiveContent::isActiveStyle;
using VKTActiveContent::isActiveURL;

namespace {

constexpr qint64 invalidContentCode = 153;
constexpr qint64 contentsNotEqualCode = 154;
constexpr int maximumCleaningRounds = 3;

// Elements that run, embed or only describe: they go with everything in them.
const QSet<QString> &droppedElements()
{
    static const QSet<QString> names {
        u"script"_s,   u"style"_s,   u"template"_s, u"iframe"_s, u"frame"_s,
        u"frameset"_s, u"object"_s,  u"embed"_s,    u"applet"_s, u"param"_s,
        u"noscript"_s, u"noembed"_s, u"noframes"_s, u"link"_s,   u"meta"_s,
        u"base"_s,     u"title"_s,   u"head"_s,     u"canvas"_s, u"audio"_s,
        u"video"_s,    u"source"_s,  u"track"_s,    u"input"_s,  u"area"_s,
    };
    return names;
}

// Elements the engine lays out as blocks (or cells, rows, items): the text before and after one
// does not join into a word.
const QSet<QString> &blockElements()
{
    static const QSet<QString> names {
        u"p"_s,         u"div"_s,    u"h1"_s,       u"h2"_s,      u"h3"_s,         u"h4"_s,
        u"h5"_s,        u"h6"_s,     u"table"_s,    u"caption"_s, u"thead"_s,      u"tbody"_s,
        u"tfoot"_s,     u"tr"_s,     u"td"_s,       u"th"_s,      u"ol"_s,         u"ul"_s,
        u"li"_s,        u"dl"_s,     u"dt"_s,       u"dd"_s,      u"blockquote"_s, u"pre"_s,
        u"hr"_s,        u"br"_s,     u"address"_s,  u"article"_s, u"aside"_s,      u"section"_s,
        u"header"_s,    u"footer"_s, u"nav"_s,      u"main"_s,    u"figure"_s,     u"figcaption"_s,
        u"center"_s,    u"form"_s,   u"fieldset"_s, u"legend"_s,  u"details"_s,    u"summary"_s,
        u"hgroup"_s,    u"menu"_s,   u"dir"_s,      u"listing"_s, u"search"_s,     u"xmp"_s,
        u"plaintext"_s,
    };
    return names;
}

// An inline style without the properties that place an element or set how it is displayed
// (QHTML2 has none): the text as it was when it has none of them, else its other declarations.
QString styleWithoutPlacement(const QString &style)
{
    static const QSet<QString> illegal { u"display"_s, u"position"_s, u"left"_s,   u"right"_s,
                                         u"top"_s,     u"bottom"_s,   u"z-index"_s };
    const QStringList declarations = style.split(u';');
    QStringList kept;
    bool placed = false;
    for (const QString &declaration : declarations) {
        if (illegal.contains(declaration.section(u':', 0, 0).trimmed().toLower()))
            placed = true;
        else if (!declaration.trimmed().isEmpty())
            kept.append(declaration.trimmed());
    }
    if (!placed)
        return style;
    return kept.isEmpty() ? QString() : kept.join(u"; "_s) + u';';
}

// Whether the rendered text of the node counts: not inside what the conversion drops.
bool isDropped(const Element *element)
{
    return !element->isHTML() || droppedElements().contains(element->localName());
}

bool isAllowedAttribute(const QString &element, const QString &attribute)
{
    if (attribute == "id"_L1 || attribute == "style"_L1 || attribute == "dir"_L1)
        return true;
    if (element == "a"_L1)
        return attribute == "href"_L1;
    if (element == "img"_L1)
        return attribute == "src"_L1 || attribute == "alt"_L1 || attribute == "width"_L1
            || attribute == "height"_L1;
    if (element == "td"_L1 || element == "th"_L1)
        return attribute == "colspan"_L1 || attribute == "rowspan"_L1;
    if (element == "col"_L1 || element == "colgroup"_L1)
        return attribute == "span"_L1 || attribute == "width"_L1;
    if (element == "ol"_L1)
        return attribute == "start"_L1 || attribute == "type"_L1;
    if (element == "li"_L1)
        return attribute == "value"_L1;
    return false;
}

void cleanAttributes(Element *element)
{
    const QString name = element->localName();
    const bool isVoid = name == "br"_L1 || name == "img"_L1 || name == "hr"_L1 || name == "col"_L1;
    const QList<Element::Attribute> attributes = element->attributes();
    for (const Element::Attribute &attribute : attributes) {
        const bool isURL = attribute.name == "href"_L1 || attribute.name == "src"_L1;
        // A void element is closed by rewriting its tag up to the first ">", which must be its
        // own.
        const bool breaksTag = isVoid && attribute.value.contains(u'>');
        const bool activeStyle = attribute.name == "style"_L1 && isActiveStyle(attribute.value);
        if (!isAllowedAttribute(name, attribute.name) || (isURL && isActiveURL(attribute.value))
            || breaksTag || activeStyle) {
            element->removeAttribute(attribute.name);
        } else if (attribute.name == "style"_L1) {
            const QString style = styleWithoutPlacement(attribute.value);
            if (style.isEmpty())
                element->removeAttribute(attribute.name);
            else if (style != attribute.value)
                element->setAttribute(attribute.name, style);
        }
    }
}

bool isWhiteSpaceOnly(const QString &text)
{
    for (QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// The body and the elements that hold only rows, cells, columns or items: text in them is the
// layout of the source.
bool isLayoutParent(const Node *parent)
{
    static const QSet<QString> names { u"body"_s, u"table"_s,    u"tbody"_s, u"thead"_s, u"tfoot"_s,
                                       u"tr"_s,   u"colgroup"_s, u"ul"_s,    u"ol"_s };
    const Element *element = parent->isElement() ? parent->asElement() : nullptr;
    return element && element->isHTML() && names.contains(element->localName());
}

// Line breaks in a text become BR elements (the stored form is one line); white space where only
// elements stand is layout of the source and goes.
void cleanText(Text *text)
{
    QString data = text->data();
    Node *parent = text->parentNode();
    const bool layoutParent = isLayoutParent(parent);
    if (isWhiteSpaceOnly(data) && layoutParent) {
        text->remove();
        return;
    }
    if (!data.contains(u'\n') && !data.contains(u'\r'))
        return;
    data.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    const QStringList lines = data.split(u'\n');
    Document *document = text->document();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            parent->insertBefore(document->createElement(u"br"_s), text);
        if (!lines[i].isEmpty() && (!layoutParent || !isWhiteSpaceOnly(lines[i])))
            parent->insertBefore(document->createTextNode(lines[i]), text);
    }
    text->remove();
}

void cleanChildren(Node *parent)
{
    Node *child = parent->firstChild();
    while (child) {
        Node *next = child->nextSibling();
        if (Text *text = child->asText()) {
            cleanText(text);
        } else if (Element *element = child->isElement() ? child->asElement() : nullptr) {
            if (isDropped(element)) {
                element->remove();
            } else if (VKTQHTML2NodesCollections::legalNodes().contains(element->localName())) {
                cleanAttributes(element);
                cleanChildren(element);
            } else if (blockElements().contains(element->localName())) {
                // A block the stored form has no name for stays a block, so that its text does
                // not run into its neighbours'.
                Element *block = element->document()->createElement(u"div"_s);
                if (element->hasAttribute(u"id"_s))
                    block->setAttribute(u"id"_s, element->id());
                parent->insertBefore(block, element);
                while (Node *inner = element->firstChild())
                    block->appendChild(inner);
                element->remove();
                next = block;
            } else {
                // Its contents take its place and are cleaned there, as children of the parent.
                Node *first = element->firstChild();
                while (Node *inner = element->firstChild())
                    parent->insertBefore(inner, element);
                element->remove();
                if (first)
                    next = first;
            }
        } else {
            child->remove();
        }
        child = next;
    }
}

// A positive decimal number without sign or leading zero, or 0 when the id is none.
quint64 elementNumber(const QString &id)
{
    if (id.isEmpty() || id.size() > 9 || id.front() == u'0')
        return 0;
    for (QChar c : id) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    return id.toULongLong();
}

void numberElements(Element *body)
{
    QSet<quint64> used;
    QList<Element *> unnumbered;
    quint64 highest = 0;
    for (Node *node = body->nextInTree(body); node; node = node->nextInTree(body)) {
        Element *element = node->isElement() ? node->asElement() : nullptr;
        if (!element)
            continue;
        const quint64 number = elementNumber(element->id());
        if (number == 0 || used.contains(number)) {
            unnumbered.append(element);
        } else {
            used.insert(number);
            highest = std::max(highest, number);
        }
    }
    for (Element *element : std::as_const(unnumbered))
        element->setAttribute(u"id"_s, QString::number(++highest));
    body->setAttribute(u"id"_s, u"0"_s);
    if (isActiveStyle(body->attribute(u"style"_s)))
        body->removeAttribute(u"style"_s);
    else if (body->hasAttribute(u"style"_s))
        body->setAttribute(u"style"_s, styleWithoutPlacement(body->attribute(u"style"_s)));
    const QString style = body->attribute(u"style"_s);
    if (!QString(style).remove(u' ').contains(u"white-space:pre-wrap"_s)) {
        QString joined = style.trimmed();
        if (!joined.isEmpty() && !joined.endsWith(u';'))
            joined += u';';
        body->setAttribute(
            u"style"_s, (joined.isEmpty() ? joined : joined + u' ') + u"white-space: pre-wrap;"_s);
    }
    const QList<Element::Attribute> attributes = body->attributes();
    for (const Element::Attribute &attribute : attributes) {
        if (attribute.name != "id"_L1 && attribute.name != "style"_L1 && attribute.name != "dir"_L1)
            body->removeAttribute(attribute.name);
    }
}

// The head: its style sheets and the UTF-8 character set. The html element keeps only its
// language and direction, the head nothing of its own.
void cleanHead(Document &document)
{
    Element *root = document.documentElement();
    const QList<Element::Attribute> rootAttributes = root->attributes();
    for (const Element::Attribute &attribute : rootAttributes) {
        if (attribute.name != "lang"_L1 && attribute.name != "dir"_L1)
            root->removeAttribute(attribute.name);
    }
    Element *head = document.head();
    if (!head)
        return;
    const QList<Element::Attribute> headAttributes = head->attributes();
    for (const Element::Attribute &attribute : headAttributes)
        head->removeAttribute(attribute.name);
    Node *child = head->firstChild();
    while (child) {
        Node *next = child->nextSibling();
        Element *element = child->isElement() ? child->asElement() : nullptr;
        if (!element || !element->hasHTMLName(u"style") || isActiveStyle(element->textContent())) {
            child->remove();
        } else {
            const QList<Element::Attribute> attributes = element->attributes();
            for (const Element::Attribute &attribute : attributes)
                element->removeAttribute(attribute.name);
        }
        child = next;
    }
    Element *charset = document.createElement(u"meta"_s);
    charset->setAttribute(u"charset"_s, u"utf-8"_s);
    head->insertBefore(charset, head->firstChild());
}

// The stored form: void elements closed, the whole element on one line, the doctype in front.
QString formatQHTML2Code(QString html)
{
    static const QRegularExpression meta(u"<meta(.*?)>"_s);
    static const QRegularExpression br(u"<br(.*?)>"_s);
    static const QRegularExpression img(u"<img(.*?)>"_s);
    static const QRegularExpression hr(u"<hr(.*?)>"_s);
    static const QRegularExpression col(u"<col (.*?)>"_s);
    html.replace(meta, u"<meta\\1/>"_s);
    html.replace(br, u"<br\\1/>"_s);
    html.replace(img, u"<img\\1/>"_s);
    html.replace(hr, u"<hr\\1/>"_s);
    html.replace(col, u"<col \\1/>"_s);
    html.remove(u'\r').remove(u'\n');
    if (!html.startsWith("<!DOCTYPE html>"_L1))
        html.prepend(u"<!DOCTYPE html>\n"_s);
    return html;
}

// The words the body shows, outside what the conversion drops: its text without the invisible
// characters, cut at white space and where a block begins or ends.
void collectWords(const Node *parent, QString &word, QStringList &words)
{
    const auto endWord = [&] {
        if (!word.isEmpty())
            words.append(std::exchange(word, QString()));
    };
    const Platform::CharacterSet &space = VKTAdditions::vkt_whitespaceAndNewlineCharacterSet();
    const Platform::CharacterSet &invisible = VKTAdditions::vkt_invisibleCharacterSet();
    for (const Node *node = parent->firstChild(); node; node = node->nextSibling()) {
        if (const Text *text = node->asText()) {
            for (char32_t c : text->data().toUcs4()) {
                if (space.contains(c))
                    endWord();
                else if (!invisible.contains(c))
                    word += QString::fromUcs4(&c, 1);
            }
            continue;
        }
        const Element *element = node->isElement() ? node->asElement() : nullptr;
        if (!element || isDropped(element))
            continue;
        const bool isBlock = blockElements().contains(element->localName());
        if (isBlock)
            endWord();
        collectWords(element, word, words);
        if (isBlock)
            endWord();
    }
}

QStringList visibleWords(const Document &document)
{
    QString word;
    QStringList words;
    if (const Element *body = document.body())
        collectWords(body, word, words);
    if (!word.isEmpty())
        words.append(word);
    return words;
}

// Whether the stored text says what the edited one said, word by word: each word of the source
// is a word of the result, or the result splits it into words that follow each other; two words
// never join into one.
bool wordsAreEqual(const QStringList &source, const QStringList &result)
{
    if (source == result)
        return true;
    qsizetype j = 0;
    for (const QString &word : source) {
        if (j == result.size())
            return false;
        QString joined = result.at(j++);
        if (joined == word)
            continue;
        if (word.size() <= joined.size())
            return false;
        bool matched = false;
        while (j < result.size() && word.startsWith(joined) && joined.size() < word.size()) {
            joined += result.at(j++);
            if (joined == word) {
                matched = true;
                break;
            }
        }
        if (!matched)
            return false;
    }
    return true;
}

Platform::Error conversionError(qint64 code, const QString &description)
{
    return Platform::Error::make(VKTErrorDomain, code, description);
}

} // namespace

QString VKTQHTML2Converter::QHTML2StringFromQHTML1String(const QString &string, bool *isValid,
                                                         bool *contentsAreEqual,
                                                         quint64 comparisonOptions,
                                                         Platform::Error *error)
{
    // The conversion always changes white space (line breaks become elements, the source's
    // layout goes), so its plain texts are always compared ignoring it, as a conversion that
    // changed white space does.
    Q_UNUSED(comparisonOptions);
    if (isValid)
        *isValid = false;
    if (contentsAreEqual)
        *contentsAreEqual = false;
    QString prepared = string;
    if (!prepared.startsWith("<!DOCTYPE html>"_L1))
        prepared.prepend(u"<!DOCTYPE html>\n"_s);
    prepared = prepared.trimmed();

    const std::unique_ptr<Document> source = HTMLParser::parseDocument(prepared);
    if (!source->documentElement() || !source->body()) {
        Platform::setError(error, conversionError(invalidContentCode, u"The text has no body."_s));
        return {};
    }
    // The stored text must read back as it was written: markup the parser builds otherwise
    // (a heading left inside a heading by an unwrapped element) is cleaned again as it reads.
    QString result = prepared;
    std::unique_ptr<Document> check;
    bool readsBack = false;
    for (int round = 0; round < maximumCleaningRounds && !readsBack; ++round) {
        const std::unique_ptr<Document> document = HTMLParser::parseDocument(result);
        cleanHead(*document);
        cleanChildren(document->body());
        numberElements(document->body());
        result = formatQHTML2Code(HTMLSerializer::outerHTML(document->documentElement()));
        check = HTMLParser::parseDocument(result);
        readsBack = formatQHTML2Code(HTMLSerializer::outerHTML(check->documentElement())) == result;
    }

    if (isValid) {
        // What the stored form allows, and that nothing in it runs or loads, is the
        // validator's to say.
        Platform::Error validationError;
        *isValid = readsBack && VKTQHTML2Validator().validateHTMLString(result, &validationError);
        if (!*isValid) {
            Platform::setError(
                error,
                validationError
                    ? validationError
                    : conversionError(invalidContentCode, u"Content is not valid QHTML2."_s));
            return {};
        }
    }
    if (contentsAreEqual) {
        *contentsAreEqual = wordsAreEqual(visibleWords(*source), visibleWords(*check));
        if (!*contentsAreEqual) {
            Platform::setError(
                error, conversionError(contentsNotEqualCode, u"Plain texts are not equal."_s));
            return {};
        }
    }
    return result;
}

void VKTQHTML2Converter::install()
{
    VKTProjectAction::setQHTML2ConverterFactory(
        [] { return std::make_unique<VKTQHTML2Converter>(); });
}
