/*
 * Checks a text in stages: null, normal form, parsing, then one walk over the tree. All the public
 * entry points lead to the private four-argument validateHTMLString, the file variant after it has
 * read and decoded its bytes. Faults do not stop the walk; they collect in
 * m_validationErrorMessages, and the text is valid only if that list ends up empty. Each run must
 * begin with resetState and end in finishWithCompletion, which returns m_valid; a null text is the
 * exception and touches neither.
 */
#include "Conversion/VKTQHTML2Validator.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Conversion/ConversionLogging.h"
#include "Conversion/VKTActiveContent.h"
#include "Conversion/VKTQHTML2NodesCollections.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/Node.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Text/Normalization.h"
#include "Shell/VKTConstants.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace Platform::DOM;
namespace Tables = VKTQHTML2NodesCollections;

namespace {

constexpr qint64 missingHTMLStringCode = 152;
constexpr qint64 invalidQHTML2Code = 153;
constexpr qint64 notComposedCode = 155;
constexpr qint64 validatorLoadFailedCode = 141;
// The highest id an element may carry: the next one is the "no element" id of the positions.
constexpr quint64 highestElementID = 4294967294u;

// A value as a message shows it: at most 40 characters.
QString shownValue(const QString &value)
{
    // A value of 41 characters shows its first 40 and an ellipsis, so a long attribute cannot
    // swamp a message.
    return value.size() <= 40 ? value : value.left(40) + u'…';
}

QString validatedElementName(const Element *element)
{
    // The result is also the key into the element tables, which hold lower-case names, as the
    // local names of parsed HTML elements are.
    return element->isHTML() ? element->localName() : element->nodeName();
}

// The positive decimal number the id stands for, or 0 when it is none (empty, signed, with a
// leading zero, not a number, out of range).
quint64 validatedElementNumber(const QString &id)
{
    // Ten digits are enough for the highest id and always fit the 64-bit conversion below.
    // Refusing a leading zero gives each number a single spelling, so "5" and "05" cannot stand
    // for the same id.
    if (id.isEmpty() || id.size() > 10 || id.front() == u'0')
        return 0;
    // Checked by hand because toULongLong would also take a sign, as in "+5".
    for (QChar c : id) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    const quint64 number = id.toULongLong();
    // Ten digits can still be too large: "4294967295" is one past the limit and gives 0.
    return number <= highestElementID ? number : 0;
}

// An element as messages name it: "p" (id 5), or its name alone when its id is no number.
QString describedElement(const Element *element)
{
    const QString id = element->id();
    const quint64 number = validatedElementNumber(id);
    // 0 means "no number" here, yet "0" is the id the body must have, so it is tested apart to let
    // messages show it.
    return number || id == "0"_L1
        ? u"\"%1\" (id %2)"_s.arg(validatedElementName(element)).arg(number)
        : u"\"%1\""_s.arg(validatedElementName(element));
}

// Where an element stands in the tables the stored form keeps: the parents it may have, or none
// when any parent will do. Lists and rules have no rule here: the editors' converter leaves
// items outside lists, text, paragraphs and nested lists between the items of a list, and rules
// in headings and spans, as pasted pages have them (and the list repair itself lets a nested
// list without an item before it stay in its list).
const QSet<QString> *requiredParents(const QString &name)
{
    // The map below stores addresses of sets, so each set must outlive it; this one is static for
    // that reason, and the shared tables return the same set on every call.
    static const QSet<QString> sections { u"tbody"_s, u"thead"_s, u"tfoot"_s };
    static const QHash<QString, const QSet<QString> *> parents {
        { u"tr"_s, &sections },
        { u"td"_s, &Tables::tableColumnParents() },
        { u"th"_s, &Tables::tableColumnParents() },
        { u"thead"_s, &Tables::tbodyParents() },
        { u"tbody"_s, &Tables::tbodyParents() },
        { u"tfoot"_s, &Tables::tbodyParents() },
        { u"colgroup"_s, &Tables::tbodyParents() },
        { u"col"_s, &Tables::colParents() },
    };
    // A name without an entry gives a null pointer, which callers must test for and take as "no
    // rule".
    return parents.value(name);
}

// The children a table part may hold, or none when it may hold any.
const QSet<QString> *allowedChildren(const QString &name)
{
    // This complements requiredParents: that one catches a cell outside a row, this one a
    // paragraph directly inside a row. A new table element needs an entry in both, or one
    // direction goes unchecked.
    static const QSet<QString> tableParts { u"colgroup"_s, u"thead"_s, u"tbody"_s, u"tfoot"_s };
    static const QSet<QString> rows { u"tr"_s };
    static const QSet<QString> cells { u"td"_s, u"th"_s };
    static const QSet<QString> columns { u"col"_s };
    static const QHash<QString, const QSet<QString> *> children {
        { u"table"_s, &tableParts }, { u"tbody"_s, &rows }, { u"thead"_s, &rows },
        { u"tfoot"_s, &rows },       { u"tr"_s, &cells },   { u"colgroup"_s, &columns },
    };
    return children.value(name);
}

bool hasPreWrapStyle(const QString &style)
{
    // Spacing and case are dropped before the search, so "Color: red; White-Space: pre-wrap"
    // becomes "color:red;white-space:pre-wrap". The match must begin the style or follow a
    // semicolon; otherwise a longer property name with the same ending would pass.
    QString compact = style.toLower();
    compact.remove(u' ').remove(u'\t').remove(u'\n').remove(u'\r');
    return compact.startsWith("white-space:pre-wrap"_L1)
        || compact.contains(";white-space:pre-wrap"_L1);
}

Platform::Error validatorError(qint64 code, const QString &description)
{
    return Platform::Error::make(VKTErrorDomain, code, description);
}

// The detected encoding of file data: UTF-8 when it has no other byte-order mark and decodes
// as UTF-8 without errors.
bool isUTF8(const QByteArray &data)
{
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF"))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The text is decoded only to set the decoder's error flag; the caller decodes the data again
    // for use.
    const QString text = decoder.decode(data);
    Q_UNUSED(text);
    return !decoder.hasError();
}

} // namespace

VKTQHTML2Validator::VKTQHTML2Validator() = default;
VKTQHTML2Validator::~VKTQHTML2Validator() = default;

bool VKTQHTML2Validator::validateHTMLString(const QString &html, Platform::Error *error)
{
    return validateHTMLString(html, {}, error);
}

bool VKTQHTML2Validator::validateHTMLString(const QString &html,
                                            const std::function<void()> &completion,
                                            Platform::Error *error)
{
    return validateHTMLString(html, completion, error, nullptr);
}

bool VKTQHTML2Validator::validateHTMLString(const QString &html, Platform::Error *error,
                                            std::unique_ptr<Document> *read)
{
    return validateHTMLString(html, {}, error, read);
}

bool VKTQHTML2Validator::validateHTMLString(const QString &html,
                                            const std::function<void()> &completion,
                                            Platform::Error *error, std::unique_ptr<Document> *read)
{
    // Cleared before any check, so that a caller who reuses the pointer cannot mistake an earlier
    // tree for this text's, even after a refusal.
    if (read)
        read->reset();
    // Only a null string is refused; an empty one goes on to be parsed. The test stands before
    // resetState so that the previous result survives.
    if (html.isNull()) {
        Platform::setError(
            error, validatorError(missingHTMLStringCode, u"HTML string must not be nil."_s));
        return false;
    }
    resetState();
    // The failed check has already added its message, and m_valid is still false from the reset,
    // so finishing here answers false.
    if (!validateNormalizationFormOfHTMLString(html)) {
        Platform::setError(error,
                           validatorError(notComposedCode, u"Normalization form is not valid."_s));
        return finishWithCompletion(completion);
    }
    std::unique_ptr<Document> document;
    // loadHTMLString is virtual, so an override may fail once and succeed later. A failed first
    // attempt logs the failure and then "2 of 5"; the fifth logs the failure alone.
    for (int attempt = 1; attempt <= maximumLoadAttempts && !document; ++attempt) {
        document = loadHTMLString(html);
        if (document)
            break;
        TAVREL_LOG(lcConversion, Warning).noquote() << u"Unable to load HTML into web view."_s;
        if (attempt < maximumLoadAttempts) {
            TAVREL_LOG(lcConversion, Warning).noquote()
                << u"Immediately trying to load HTML string again (%1 of %2)."_s.arg(attempt + 1)
                       .arg(maximumLoadAttempts);
        }
    }
    if (!document) {
        Platform::setError(error,
                           validatorError(validatorLoadFailedCode,
                                          u"Failed to load HTML string in QHTML2Validator."_s));
        return finishWithCompletion(completion);
    }
    validateLoadedDocument(*document);
    // The tree is handed over even when the text turned out invalid, so having a tree says nothing
    // about the result.
    if (read)
        *read = std::move(document);
    // Without a taker the tree is freed here, before the completion runs.
    document.reset();
    // The detailed errors are built and logged only for a caller who passed an error; others can
    // still read validationErrorMessages().
    if (!m_valid && error) {
        QList<Platform::Error> detailed;
        if (!m_exceptionMessage.isEmpty())
            detailed.append(validatorError(
                invalidQHTML2Code, u"JavaScript exception occurred: %1"_s.arg(m_exceptionMessage)));
        for (const QString &message : std::as_const(m_validationErrorMessages))
            detailed.append(validatorError(invalidQHTML2Code, message));
        for (const Platform::Error &each : std::as_const(detailed))
            TAVREL_LOG(lcConversion, Warning).noquote() << each.debugDescription();
        *error = validatorError(invalidQHTML2Code, u"Content is not valid QHTML2."_s)
                     .withUserInfoValue(VKTDetailedErrorsKey, QVariant::fromValue(detailed));
    }
    return finishWithCompletion(completion);
}

bool VKTQHTML2Validator::validateHTMLDocumentAtURL(const QUrl &url, Platform::Error *error)
{
    return validateHTMLDocumentAtURL(url, {}, error);
}

bool VKTQHTML2Validator::validateHTMLDocumentAtURL(const QUrl &url,
                                                   const std::function<void()> &completion,
                                                   Platform::Error *error)
{
    // Needed although validateHTMLString resets again: the early returns below never get that far
    // and would otherwise report the result of an earlier run.
    resetState();
    Platform::Error readError;
    // A URL that is not a local file is never read. It leaves readError unset, so the log shows
    // the URL instead.
    const std::optional<QByteArray> data = url.isLocalFile()
        ? Platform::FileSystem::readFile(url.toLocalFile(), &readError)
        : std::nullopt;
    if (!data) {
        TAVREL_LOG(lcConversion, Warning).noquote() << u"Unable to load HTML from file: %1"_s.arg(
            readError ? readError.debugDescription() : url.toString());
        return finishWithCompletion(completion);
    }
    if (!isUTF8(*data)) {
        addValidationErrorMessage(u"Document is not in UTF-8 encoding."_s);
        return finishWithCompletion(completion);
    }
    QString text = QString::fromUtf8(*data);
    // A byte-order mark marks the encoding and is not content; left in, it would reach the parser
    // as a character of the text.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return validateHTMLString(text, completion, error);
}

std::unique_ptr<Document> VKTQHTML2Validator::loadHTMLString(const QString &html)
{
    std::unique_ptr<Document> document = HTMLParser::parseDocument(html);
    // The walk uses the root element without testing it, so a tree without one counts as a failed
    // load. An override has to keep to this as well.
    if (!document || !document->documentElement())
        return nullptr;
    return document;
}

void VKTQHTML2Validator::resetState()
{
    // Starting from false is what makes every early exit a failure; only validateLoadedDocument
    // can set it to true.
    m_valid = false;
    m_exceptionMessage.clear();
    m_validationErrorMessages.clear();
    m_omittedMessages = 0;
    m_done = false;
}

bool VKTQHTML2Validator::validateNormalizationFormOfHTMLString(const QString &html)
{
    // A full check, not a comparison of lengths: a text whose composition has its length
    // (U+212B, combining marks in the wrong order) is not composed either.
    if (Platform::isNormalized(html, Platform::NormalizationForm::C))
        return true;
    addValidationErrorMessage(u"Document is not in composed Unicode normalization form (NFC)."_s);
    return false;
}

void VKTQHTML2Validator::addValidationErrorMessage(const QString &message)
{
    // Past the limit faults are only counted, which bounds memory while the walk still reaches the
    // end. The count matters for the result too, since it proves there were faults.
    if (m_validationErrorMessages.size() >= maximumValidationMessages) {
        ++m_omittedMessages;
        return;
    }
    m_validationErrorMessages.append(message);
}

// Checks the root's attributes, then the head, then the body with everything below it. The summary
// line and m_valid come last because they depend on the complete list.
void VKTQHTML2Validator::validateLoadedDocument(const Document &document)
{
    const Element *root = document.documentElement();
    // Gives at most one message per attribute, as the first matching case wins. It runs for the
    // root, the head and its child elements, the body and every allowed element in it.
    const auto checkAttributes = [this](const Element *element) {
        for (const Element::Attribute &attribute : element->attributes()) {
            if (attribute.name.startsWith("on"_L1, Qt::CaseInsensitive)) {
                addValidationErrorMessage(u"Attribute \"%1\" of element %2 runs a script."_s.arg(
                    shownValue(attribute.name), describedElement(element)));
            } else if (VKTActiveContent::isAddressAttribute(attribute.name)
                       && VKTActiveContent::isActiveAddress(attribute.name, attribute.value)) {
                addValidationErrorMessage(
                    u"Attribute \"%1\" of element %2 holds a script or data address."_s.arg(
                        attribute.name, describedElement(element)));
            } else if (attribute.name.compare("style"_L1, Qt::CaseInsensitive) == 0
                       && VKTActiveContent::isActiveStyle(attribute.value)) {
                addValidationErrorMessage(u"The style of element %1 loads or runs something."_s.arg(
                    describedElement(element)));
            }
        }
    };
    checkAttributes(root);

    if (const Element *head = document.head()) {
        checkAttributes(head);
        // Only direct children of the head are visited, and text and comments between them are
        // passed over.
        for (const Node *node = head->firstChild(); node; node = node->nextSibling()) {
            const Element *element = node->isElement() ? node->asElement() : nullptr;
            if (!element)
                continue;
            checkAttributes(element);
            const QString name = validatedElementName(element);
            // The name alone is not enough: a foreign element, such as an SVG one, can also be
            // called "style", so it has to be an HTML element as well.
            if (!element->isHTML()
                || (name != "meta"_L1 && name != "title"_L1 && name != "style"_L1)) {
                addValidationErrorMessage(
                    u"Element %1 is not allowed in the head."_s.arg(describedElement(element)));
            } else if (name == "meta"_L1
                       && element->attribute(u"http-equiv"_s)
                               .trimmed()
                               .compare("refresh"_L1, Qt::CaseInsensitive)
                           == 0) {
                addValidationErrorMessage(u"The head must not refresh the document."_s);
            } else if (name == "style"_L1
                       && VKTActiveContent::isActiveStyle(element->textContent())) {
                addValidationErrorMessage(u"A style sheet in the head loads or runs something."_s);
            }
        }
    }

    const Element *body = document.body();
    // In the DOM a document's body can also be a frameset, hence the test of the name.
    if (!body || !body->hasHTMLName(u"body")) {
        addValidationErrorMessage(u"The document has no body."_s);
        m_valid = m_validationErrorMessages.isEmpty() && m_omittedMessages == 0;
        return;
    }
    checkAttributes(body);
    // The body's id is not entered in the used numbers below. No other element can take it anyway,
    // because "0" is not a valid number for them.
    if (body->id() != "0"_L1)
        addValidationErrorMessage(u"The body's id is not \"0\"."_s);
    if (!hasPreWrapStyle(body->attribute(u"style"_s)))
        addValidationErrorMessage(u"The body's style does not hold \"white-space: pre-wrap\"."_s);

    // Holds numbers rather than strings, which is enough because each valid id has one spelling.
    QSet<quint64> used;
    // Visits the tree below the body in document order, parents before children; passing body as
    // the limit keeps the walk from leaving it. Every branch must move node forward itself before
    // it continues.
    const Node *node = body->nextInTree(body);
    while (node) {
        const Node *parent = node->parentNode();
        // Below the body a parent is always an element, the body or one of its descendants, so the
        // messages may describe it without a null test.
        const Element *parentElement = parent->isElement() ? parent->asElement() : nullptr;
        const QString parentName = parentElement ? validatedElementName(parentElement) : QString();
        if (node->isText()) {
            // Any text node counts here, even white space between two rows. Cells have no entry in
            // allowedChildren, so text in them is fine.
            if (allowedChildren(parentName))
                addValidationErrorMessage(u"Text is not allowed directly in element %1."_s.arg(
                    describedElement(parentElement)));
            node = node->nextInTree(body);
            continue;
        }
        if (!node->isElement()) {
            addValidationErrorMessage(
                u"A node of type %1 is not allowed in the body."_s.arg(node->nodeName()));
            node = node->nextInTree(body);
            continue;
        }
        const Element *element = node->asElement();
        const QString name = validatedElementName(element);
        if (!element->isHTML() || !Tables::legalNodes().contains(name)) {
            // What it holds is not looked at: the element already makes the text invalid.
            addValidationErrorMessage(
                u"Element %1 is not allowed in QHTML2."_s.arg(describedElement(element)));
            // Jumps over the whole subtree by going on after its last descendant. A refused
            // element with twenty children gives one message, and ids inside it do not count as
            // used.
            const Node *last = element->lastInclusiveDescendant();
            node = last->nextInTree(body);
            continue;
        }
        // One message at most about the id. With the id 7 on three elements, the first keeps it
        // and the other two are reported.
        if (!element->hasAttribute(u"id"_s)) {
            addValidationErrorMessage(u"Element \"%1\" has no id."_s.arg(name));
        } else if (const quint64 number = validatedElementNumber(element->id()); number == 0) {
            addValidationErrorMessage(u"Element \"%1\" has the invalid id \"%2\"."_s.arg(
                name, shownValue(element->id())));
        } else if (used.contains(number)) {
            addValidationErrorMessage(
                u"Element \"%1\" has the id %2 of an earlier element."_s.arg(name).arg(number));
        } else {
            used.insert(number);
        }
        checkAttributes(element);
        const QSet<QString> *parents = requiredParents(name);
        const QSet<QString> *children = allowedChildren(parentName);
        // Both directions are tested, but a single message covers them: a "td" directly in a
        // "table" breaks the parent rule and the child rule and is reported once.
        if ((parents && !parents->contains(parentName)) || (children && !children->contains(name)))
            addValidationErrorMessage(u"Element %1 is not allowed inside element %2."_s.arg(
                describedElement(element), describedElement(parentElement)));
        node = node->nextInTree(body);
    }
    // Appended directly, since addValidationErrorMessage would only count it once the list is
    // full. With 130 faults the list holds 100 messages and then "30 further messages are not
    // listed."
    if (m_omittedMessages > 0)
        m_validationErrorMessages.append(
            u"%1 further messages are not listed."_s.arg(m_omittedMessages));
    m_valid = m_validationErrorMessages.isEmpty();
}

bool VKTQHTML2Validator::finishWithCompletion(const std::function<void()> &completion)
{
    // Set before the call, so a completion that asks the validator finds it done, with the result
    // and messages in place.
    m_done = true;
    if (completion)
        completion();
    return m_valid;
}
