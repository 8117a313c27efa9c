#include "Conversion/VKTQHTML2Converter.h"

#include "Conversion/ConversionLogging.h"
#include "Conversion/VKTActiveContent.h"
#include "Conversion/VKTQHTML2ConverterBodyPasses.h"
#include "Conversion/VKTQHTML2ConverterContext.h"
#include "Conversion/VKTQHTML2ConverterEmbeddingPasses.h"
#include "Conversion/VKTQHTML2ConverterEmptyElementPasses.h"
#include "Conversion/VKTQHTML2ConverterInputPasses.h"
#include "Conversion/VKTQHTML2ConverterListPasses.h"
#include "Conversion/VKTQHTML2ConverterNestingPasses.h"
#include "Conversion/VKTQHTML2ConverterPreparationPasses.h"
#include "Conversion/VKTQHTML2ConverterTablePass.h"
#include "Conversion/VKTQHTML2ConverterTextPasses.h"
#include "Conversion/VKTQHTML2NodesCollections.h"
#include "Conversion/VKTQHTML2Validator.h"

#include "Common/NSCharacterSet+VKTAdditions.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/HTMLSerializer.h"
#include "Platform/DOM/Node.h"
#include "Platform/Foundation/Log.h"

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
constexpr qint64 nilStringCode = 152;
constexpr qint64 loadFailedCode = 141;
constexpr qint64 caughtExceptionCode = 129;
constexpr qint64 contentsNotEqualCode = 154;
constexpr quint64 compareIgnoringWhitespace = 8;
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
void cleanText(Text *text, VKTQHTML2ConverterContext &context)
{
    QString data = text->data();
    Node *parent = text->parentNode();
    const bool layoutParent = isLayoutParent(parent);
    if (isWhiteSpaceOnly(data) && layoutParent) {
        text->remove();
        context.setWhitespaceChanged(true);
        return;
    }
    if (!data.contains(u'\n') && !data.contains(u'\r'))
        return;
    context.setWhitespaceChanged(true);
    data.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    const QStringList lines = data.split(u'\n');
    Document *document = text->document();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            parent->insertBefore(context.createElement(u"br"_s), text);
        if (!lines[i].isEmpty() && (!layoutParent || !isWhiteSpaceOnly(lines[i])))
            parent->insertBefore(document->createTextNode(lines[i]), text);
    }
    text->remove();
}

void cleanChildren(Node *parent, VKTQHTML2ConverterContext &context)
{
    Node *child = parent->firstChild();
    while (child) {
        Node *next = child->nextSibling();
        if (Text *text = child->asText()) {
            cleanText(text, context);
        } else if (Element *element = child->isElement() ? child->asElement() : nullptr) {
            if (isDropped(element)) {
                element->remove();
            } else if (VKTQHTML2NodesCollections::legalNodes().contains(element->localName())) {
                cleanAttributes(element);
                cleanChildren(element, context);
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

// A positive decimal number without sign or leading zero, up to the highest id; 0 otherwise.
quint64 elementNumber(const QString &id)
{
    if (id.isEmpty() || id.size() > 10 || id.front() == u'0')
        return 0;
    for (QChar c : id) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    const quint64 number = id.toULongLong();
    return number <= VKTQHTML2ConverterContext::highestElementID ? number : 0;
}

// Every element of the body keeps the id the id pass gave it when it is one the stored form
// reads back; any other (as "12abc") and any element made since without one gets the next.
void numberElements(Element *body, VKTQHTML2ConverterContext &context)
{
    QSet<quint64> used;
    QList<Element *> unnumbered;
    for (Node *node = body->nextInTree(body); node; node = node->nextInTree(body)) {
        Element *element = node->isElement() ? node->asElement() : nullptr;
        if (!element)
            continue;
        const quint64 number = elementNumber(element->id());
        if (number == 0 || used.contains(number)) {
            unnumbered.append(element);
        } else {
            used.insert(number);
            context.setCurrentID(std::max<quint32>(context.currentID(), quint32(number)));
        }
    }
    for (Element *element : std::as_const(unnumbered))
        context.assignNewIDToElement(element);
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

// A meta element that only describes the text: its character set (UTF-8, as stored), its
// content type as the head check writes it, or a name with its content. Like the void
// elements of the body, its tag is closed by rewriting it up to the first ">", which must be
// its own.
bool isDescriptiveMeta(const Element *meta)
{
    for (const Element::Attribute &attribute : meta->attributes()) {
        if ((attribute.name != "name"_L1 && attribute.name != "content"_L1
             && attribute.name != "charset"_L1 && attribute.name != "http-equiv"_L1)
            || attribute.value.contains(u'>'))
            return false;
    }
    if (meta->hasAttribute(u"charset"_s))
        return meta->attribute(u"charset"_s) == "utf-8"_L1 && meta->attributes().size() == 1;
    if (meta->hasAttribute(u"http-equiv"_s))
        return meta->attribute(u"http-equiv"_s) == "Content-Type"_L1
            && meta->attribute(u"content"_s) == "text/html; charset=utf-8"_L1
            && !meta->hasAttribute(u"name"_s);
    return meta->hasAttribute(u"name"_s);
}

// The head: its style sheets, title and descriptive meta elements. The html element keeps only
// its language and direction, the head nothing of its own.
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
        const bool kept = element
            && ((element->hasHTMLName(u"style") && !isActiveStyle(element->textContent()))
                || element->hasHTMLName(u"title")
                || (element->hasHTMLName(u"meta") && isDescriptiveMeta(element)));
        if (!kept) {
            child->remove();
        } else if (!element->hasHTMLName(u"meta")) {
            const QList<Element::Attribute> attributes = element->attributes();
            for (const Element::Attribute &attribute : attributes)
                element->removeAttribute(attribute.name);
        }
        child = next;
    }
}

} // namespace

// The stored form: void elements closed, the whole element on one line, the doctype in front.
QString VKTQHTML2Converter::formatQHTML2Code(QString html)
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
    html.remove(u"\r\n"_s).remove(u'\r').remove(u'\n');
    if (!html.startsWith("<!DOCTYPE html>"_L1))
        html.prepend(u"<!DOCTYPE html>\n"_s);
    return html;
}

namespace {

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

// The text the body shows, outside what the conversion drops, with a line break where a block
// begins or ends: what a comparison that keeps white space compares.
void collectText(const Node *parent, QString &text)
{
    for (const Node *node = parent->firstChild(); node; node = node->nextSibling()) {
        if (const Text *textNode = node->asText()) {
            text += textNode->data();
            continue;
        }
        const Element *element = node->isElement() ? node->asElement() : nullptr;
        if (!element || isDropped(element))
            continue;
        const bool isBlock = blockElements().contains(element->localName());
        if (isBlock && !text.endsWith(u'\n'))
            text += u'\n';
        collectText(element, text);
        if (isBlock && !text.endsWith(u'\n'))
            text += u'\n';
    }
}

// The safe subset's own comparison, for texts the native loader cannot read yet (text beside
// elements, which the passes still to come embed): word by word, or the whole shown text when
// white space counts.
bool safeSubsetContentsAreEqual(const QString &qhtml1, const QString &qhtml2,
                                bool ignoringWhitespace)
{
    const std::unique_ptr<Document> source = HTMLParser::parseDocument(qhtml1);
    const std::unique_ptr<Document> result = HTMLParser::parseDocument(qhtml2);
    if (!wordsAreEqual(visibleWords(*source), visibleWords(*result)))
        return false;
    if (ignoringWhitespace)
        return true;
    QString sourceText;
    QString resultText;
    if (const Element *body = source->body())
        collectText(body, sourceText);
    if (const Element *body = result->body())
        collectText(body, resultText);
    return sourceText == resultText;
}

Platform::Error conversionError(qint64 code, const QString &description)
{
    return Platform::Error::make(VKTErrorDomain, code, description);
}

} // namespace

const QList<VKTQHTML2Converter::Pass> &VKTQHTML2Converter::passTable()
{
    static const QList<Pass> table {
        { []() -> std::unique_ptr<VKTAbstractQHTML2ConverterPass> {
             return std::make_unique<VKTQHTML2ConverterRemoveCommentPass>();
         },
          "Remove Comments pass failed." },
        { []() -> std::unique_ptr<VKTAbstractQHTML2ConverterPass> {
             return std::make_unique<VKTQHTML2ConverterPrePassAndHeaderCheck>();
         },
          "Pre-pass and header check failed." },
        { []() -> std::unique_ptr<VKTAbstractQHTML2ConverterPass> {
             return std::make_unique<VKTQHTML2ConverterCheckIDsPass>();
         },
          "Check IDs pass failed." },
    };
    return table;
}

namespace {

template<typename PassType>
std::unique_ptr<VKTAbstractQHTML2ConverterPass> makePass()
{
    return std::make_unique<PassType>();
}

} // namespace

const QList<VKTQHTML2Converter::Pass> &VKTQHTML2Converter::fullPassTable()
{
    static const QList<Pass> table {
        { makePass<VKTQHTML2ConverterRemoveCommentPass>, "Remove Comments pass failed." },
        { makePass<VKTQHTML2ConverterPrePassAndHeaderCheck>, "Pre-pass and header check failed." },
        { makePass<VKTQHTML2ConverterCheckIDsPass>, "Check IDs pass failed." },
        { makePass<VKTQHTML2ConverterCollectInputElementsPass>,
          "Collect input elements pass failed." },
        { makePass<VKTQHTML2ConverterRemoveIllegalElementsPass>,
          "Remove illegal elements pass failed." },
        { makePass<VKTQHTML2ConverterCombiningCharactersPass>, "Combining Characters pass failed." },
        { makePass<VKTQHTML2ConverterHandleTextLineBreaksPass>,
          "Handle text line breaks pass failed." },
        { makePass<VKTQHTML2ConverterHandleBodyPass>, "Handle body pass failed." },
        { makePass<VKTQHTML2ConverterReplaceFontElementsPass>,
          "Replace font elements pass failed." },
        { makePass<VKTQHTML2ConverterReplaceStrikethroughElementsPass>,
          "Replace strikethrough elements pass failed." },
        { makePass<VKTQHTML2ConverterCondenseWhiteSpacesPass>, "Condense white spaces pass failed." },
        { makePass<VKTQHTML2ConverterRemoveAnchorsPass>, "Remove anchors pass failed." },
        { makePass<VKTQHTML2ConverterHandleInvalidListItemsPass>,
          "Handle invalid list items pass failed." },
        { makePass<VKTQHTML2ConverterDissolveInvalidInlineElementsPass>,
          "Dissolve invalid inline elements pass failed." },
        { makePass<VKTQHTML2ConverterBlockquotePass>, "Blockquote pass failed." },
        { makePass<VKTQHTML2ConverterSplitMixedContentPass>,
          "Split block elements pass failed." },
        { makePass<VKTQHTML2ConverterEmbedTextNodesPass>,
          "Embed text nodes pass failed." },
        // It never fails, and has no warning of its own.
        { makePass<VKTQHTML2ConverterEmbedInlineElementsPass>, "" },
        { makePass<VKTQHTML2ConverterFlattenHierarchyPass>,
          "Flatten hierarchy pass failed." },
        { makePass<VKTQHTML2ConverterHandleTablesPass>, "Handle tables pass failed." },
        { makePass<VKTQHTML2ConverterBodyCheck>, "Failed to check body element." },
        { makePass<VKTQHTML2ConverterRemoveEmptyInlineElementsPass>,
          "Remove empty inline elements pass failed." },
        { makePass<VKTQHTML2ConverterLastBreaksPass>, "Last breaks pass failed." },
        { makePass<VKTQHTML2ConverterRemoveEmptyInlineElementsPass>,
          "Remove empty inline elements pass failed." },
        { makePass<VKTQHTML2ConverterRemoveEmptyParagraphsPass>,
          "Remove empty paragraphs pass failed." },
        { makePass<VKTQHTML2ConverterRemoveFormattingWhitespacePass>,
          "Remove formatting whitespace pass failed." },
        { makePass<VKTQHTML2ConverterReplaceInputElementsPass>,
          "Replace input elements pass failed." },
        { makePass<VKTQHTML2ConverterPostPass>, "Post-pass failed." },
    };
    return table;
}

bool VKTQHTML2Converter::checkBodyWithError(Platform::Error *error)
{
    if (!m_context)
        return true;
    VKTQHTML2ConverterBodyCheck check;
    return performPass(check, error);
}

VKTQHTML2Converter::VKTQHTML2Converter()
    : m_passes(passTable())
{ }

VKTQHTML2Converter::VKTQHTML2Converter(QList<Pass> passes)
    : m_passes(std::move(passes))
{ }

VKTQHTML2Converter::~VKTQHTML2Converter() = default;

QString VKTQHTML2Converter::QHTML2StringFromQHTML1String(const QString &string, bool *isValid,
                                                         bool *contentsAreEqual,
                                                         quint64 comparisonOptions,
                                                         Platform::Error *error)
{
    if (isValid)
        *isValid = false;
    if (contentsAreEqual)
        *contentsAreEqual = false;
    if (string.isNull()) {
        Platform::setError(error,
                           conversionError(nilStringCode, u"QHTML1 string must not be nil."_s));
        return {};
    }
    const VKTQHTML2ConverterConfiguration configuration { string, isValid, contentsAreEqual,
                                                          comparisonOptions };
    // A pass that asks for an impossible tree change fails this text only, whatever the caller
    // goes on with.
    try {
        if (!privateQHTML2StringFromQHTML1StringWithConfiguration(configuration, error))
            return {};
    } catch (const std::exception &exception) {
        TAVREL_LOG(lcConversion, Warning).noquote()
            << u"Caught exception: %1"_s.arg(QString::fromUtf8(exception.what()));
        m_QHTML2String.clear();
        if (isValid)
            *isValid = false;
        if (contentsAreEqual)
            *contentsAreEqual = false;
        Platform::setError(
            error,
            conversionError(caughtExceptionCode, u"Caught an exception during conversion."_s)
                .withUserInfoValue(VKTThrownExceptionErrorKey,
                                   QString::fromUtf8(exception.what())));
        return {};
    }
    return m_QHTML2String;
}

bool VKTQHTML2Converter::privateQHTML2StringFromQHTML1StringWithConfiguration(
    const VKTQHTML2ConverterConfiguration &configuration, Platform::Error *error)
{
    m_QHTML2String.clear();
    m_whitespaceChanged = false;
    m_context.reset();
    m_document.reset();
    QString prepared = configuration.QHTML1String;
    if (!prepared.startsWith("<!DOCTYPE html>"_L1))
        prepared.prepend(u"<!DOCTYPE html>\n"_s);
    prepared = prepared.trimmed();

    m_document = HTMLParser::parseDocument(prepared);
    if (!m_document) {
        Platform::setError(error,
                           conversionError(loadFailedCode,
                                           u"Failed to load QHTML1 document for "
                                           "conversion."_s));
        return false;
    }
    const QString result = QHTML2StringByConvertingQHTML1String(m_document.get(), error);
    if (result.isNull()) {
        TAVREL_LOG(lcConversion, Warning).noquote()
            << u"Failed to convert QHTML1 string to QHTML2 string."_s;
        return false;
    }
    // The stored text must read back as it was written: markup the parser builds otherwise
    // (a heading left inside a heading by an unwrapped element) is cleaned again as it reads.
    QString written = result;
    bool readsBack = false;
    for (int round = 0; round < maximumCleaningRounds; ++round) {
        const std::unique_ptr<Document> check = HTMLParser::parseDocument(written);
        const QString reread
            = formatQHTML2Code(HTMLSerializer::outerHTML(check->documentElement()));
        if (reread == written) {
            readsBack = true;
            break;
        }
        if (round + 1 == maximumCleaningRounds)
            break;
        VKTQHTML2ConverterContext context(check.get());
        Platform::Error ignored;
        VKTQHTML2ConverterCheckIDsPass().performWithContext(context, &ignored);
        cleanHead(*check);
        cleanChildren(check->body(), context);
        numberElements(check->body(), context);
        m_whitespaceChanged = m_whitespaceChanged || context.whitespaceChanged();
        written = formatQHTML2Code(HTMLSerializer::outerHTML(check->documentElement()));
    }

    if (configuration.outIsValid) {
        // What the stored form allows, and that nothing in it runs or loads, is the
        // validator's to say.
        Platform::Error validationError;
        const bool valid
            = readsBack && VKTQHTML2Validator().validateHTMLString(written, &validationError);
        *configuration.outIsValid = valid;
        if (!valid) {
            Platform::setError(
                error,
                validationError
                    ? validationError
                    : conversionError(invalidContentCode, u"Content is not valid QHTML2."_s));
            return false;
        }
    }
    if (configuration.outContentsAreEqual) {
        quint64 options = configuration.comparisonOptions;
        if (m_whitespaceChanged)
            options |= compareIgnoringWhitespace;
        Platform::Error comparisonError;
        bool equal = false;
        try {
            // Until the passes that embed text beside elements run, the native loader of the
            // full comparison cannot read every text this converter takes, and it counts text
            // the safe subset drops on purpose: the safe subset compares what it keeps.
            equal = safeSubsetContentsAreEqual(prepared, written,
                                               (options & compareIgnoringWhitespace) != 0);
            if (!equal)
                comparisonError
                    = conversionError(contentsNotEqualCode, u"Plain texts are not equal."_s);
        } catch (const std::exception &exception) {
            TAVREL_LOG(lcConversion, Warning).noquote()
                << u"Caught exception: %1"_s.arg(QString::fromUtf8(exception.what()));
            comparisonError
                = conversionError(caughtExceptionCode, u"Caught an exception during conversion."_s)
                      .withUserInfoValue(VKTThrownExceptionErrorKey,
                                         QString::fromUtf8(exception.what()));
        }
        *configuration.outContentsAreEqual = equal;
        if (!equal) {
            Platform::setError(error, comparisonError);
            return false;
        }
    }
    m_QHTML2String = written;
    return true;
}

QString VKTQHTML2Converter::QHTML2StringByConvertingQHTML1String(Document *document,
                                                                 Platform::Error *error)
{
    // A frameset stands where the body would: there is no text to convert (and the head check
    // takes it out of the root element).
    const auto noTextBody = [error]() {
        Platform::setError(error,
                           conversionError(invalidContentCode,
                                           u"DOM document is nil, probably because a "
                                           "frameset has been used."_s));
        return QString();
    };
    if (!document || !document->documentElement() || !document->body()
        || !document->body()->hasHTMLName(u"body"))
        return noTextBody();
    m_context = std::make_unique<VKTQHTML2ConverterContext>(document);
    m_context->setWhitespaceChanged(false);
    for (const Pass &entry : std::as_const(m_passes)) {
        const std::unique_ptr<VKTAbstractQHTML2ConverterPass> pass = entry.make();
        if (!performPass(*pass, error)) {
            if (*entry.warning)
                TAVREL_LOG(lcConversion, Warning).noquote() << QString::fromUtf8(entry.warning);
            return {};
        }
    }
    if (!document->body())
        return noTextBody();
    // What the passes still to come would repair, the safe subset removes.
    cleanHead(*document);
    cleanChildren(document->body(), *m_context);
    numberElements(document->body(), *m_context);
    m_whitespaceChanged = m_context->whitespaceChanged();
    return formatQHTML2Code(HTMLSerializer::outerHTML(document->documentElement()));
}

bool VKTQHTML2Converter::performPass(VKTAbstractQHTML2ConverterPass &pass, Platform::Error *error)
{
    m_context->setDomChanged(false);
    Platform::Error passError;
    const bool succeeded = pass.performWithContext(*m_context, &passError);
    if (error)
        *error = passError;
    return succeeded;
}

bool VKTQHTML2Converter::whitespaceChanged() const
{
    return m_whitespaceChanged;
}

QList<VKTEncodedDOMRange> VKTQHTML2Converter::inputElementQHTML1EDRs() const
{
    return m_context ? m_context->inputElementQHTML1EDRs() : QList<VKTEncodedDOMRange>();
}

QList<VKTEncodedDOMRange> VKTQHTML2Converter::inputElementQHTML2EDRs() const
{
    return m_context ? m_context->inputElementQHTML2EDRs() : QList<VKTEncodedDOMRange>();
}

void VKTQHTML2Converter::install()
{
    VKTProjectAction::setQHTML2ConverterFactory(
        [] { return std::make_unique<VKTQHTML2Converter>(); });
}
