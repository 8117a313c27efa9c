#include "Conversion/VKTQHTML2Converter.h"

#include "Conversion/ConversionLogging.h"
#include "Conversion/VKTActiveContent.h"
#include "Conversion/VKTHTMLStringComparisonHelper.h"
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

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/HTMLSerializer.h"
#include "Platform/DOM/Node.h"
#include "Platform/Foundation/Log.h"
#include "TextView/VKTNativeTextLoader.h"

#include <QRegularExpression>

#include <memory>

using namespace Qt::StringLiterals;
using namespace Platform::DOM;

namespace {

constexpr qint64 invalidContentCode = 153;
constexpr qint64 nilStringCode = 152;
constexpr qint64 loadFailedCode = 141;
constexpr qint64 caughtExceptionCode = 129;
constexpr quint64 compareIgnoringWhitespace = 8;

// What the stored form itself needs of the converted tree: the void elements' tags are closed by
// rewriting them up to their first ">", which must be their own, so an attribute of one holding
// ">" goes (an img's alt "a>b" would be stored as "a/>b"); the text is stored as UTF-8, so a meta
// element naming another character set goes (it would have the text read back in that set).
void keepStoredFormReadable(Document &document)
{
    Element *root = document.documentElement();
    if (!root)
        return;
    static const QStringList voidNames { u"meta"_s, u"br"_s, u"img"_s, u"hr"_s, u"col"_s };
    Node *node = root->nextInTree(root);
    while (node) {
        Element *element = node->isElement() ? node->asElement() : nullptr;
        node = node->nextInTree(root);
        if (!element || !element->isHTML() || !voidNames.contains(element->localName()))
            continue;
        if (element->localName() == "meta"_L1) {
            const bool otherCharset = element->hasAttribute(u"charset"_s)
                && element->attribute(u"charset"_s)
                        .trimmed()
                        .compare("utf-8"_L1, Qt::CaseInsensitive)
                    != 0;
            const QString content = element->attribute(u"content"_s).toLower();
            const bool otherContentType = element->attribute(u"http-equiv"_s)
                                              .trimmed()
                                              .compare("content-type"_L1, Qt::CaseInsensitive)
                    == 0
                && content.contains(u"charset"_s) && !content.contains(u"utf-8"_s);
            if (otherCharset || otherContentType) {
                node = element->lastInclusiveDescendant()->nextInTree(root);
                element->remove();
                continue;
            }
        }
        const QList<Element::Attribute> attributes = element->attributes();
        for (const Element::Attribute &attribute : attributes) {
            if (attribute.value.contains(u'>'))
                element->removeAttribute(attribute.name);
        }
    }
}

// Whether \a prepared, \a text with the doctype put before it and nothing else changed, parses
// to the tree \a text parses to. Without a doctype the parser reads in quirks mode, with it in
// standards mode; the one place the tree builder tells them apart is a table start tag, which
// closes an open paragraph only in standards mode (the doctype node itself stands before the
// root element, outside what the text's tables describe).
bool parsesAlikeWithDoctype(const QString &text, const QString &prepared)
{
    static const QString doctype = u"<!DOCTYPE html>\n"_s;
    return !text.isEmpty() && !text.front().isSpace()
        && prepared.size() == doctype.size() + text.size() && prepared.startsWith(doctype)
        && QStringView(prepared).sliced(doctype.size()) == text
        && !text.contains("<table"_L1, Qt::CaseInsensitive);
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

Platform::Error conversionError(qint64 code, const QString &description)
{
    return Platform::Error::make(VKTErrorDomain, code, description);
}

} // namespace

namespace {

template<typename PassType> std::unique_ptr<VKTAbstractQHTML2ConverterPass> makePass()
{
    return std::make_unique<PassType>();
}

} // namespace

const QList<VKTQHTML2Converter::Pass> &VKTQHTML2Converter::passTable()
{
    static const QList<Pass> table {
        { makePass<VKTQHTML2ConverterRemoveCommentPass>, "Remove Comments pass failed." },
        { makePass<VKTQHTML2ConverterPrePassAndHeaderCheck>, "Pre-pass and header check failed." },
        { makePass<VKTQHTML2ConverterCheckIDsPass>, "Check IDs pass failed." },
        { makePass<VKTQHTML2ConverterCollectInputElementsPass>,
          "Collect input elements pass failed." },
        { makePass<VKTQHTML2ConverterRemoveIllegalElementsPass>,
          "Remove illegal elements pass failed." },
        { makePass<VKTQHTML2ConverterCombiningCharactersPass>,
          "Combining Characters pass failed." },
        { makePass<VKTQHTML2ConverterHandleTextLineBreaksPass>,
          "Handle text line breaks pass failed." },
        { makePass<VKTQHTML2ConverterHandleBodyPass>, "Handle body pass failed." },
        { makePass<VKTQHTML2ConverterReplaceFontElementsPass>,
          "Replace font elements pass failed." },
        { makePass<VKTQHTML2ConverterReplaceStrikethroughElementsPass>,
          "Replace strikethrough elements pass failed." },
        { makePass<VKTQHTML2ConverterCondenseWhiteSpacesPass>,
          "Condense white spaces pass failed." },
        { makePass<VKTQHTML2ConverterRemoveAnchorsPass>, "Remove anchors pass failed." },
        { makePass<VKTQHTML2ConverterHandleInvalidListItemsPass>,
          "Handle invalid list items pass failed." },
        { makePass<VKTQHTML2ConverterDissolveInvalidInlineElementsPass>,
          "Dissolve invalid inline elements pass failed." },
        { makePass<VKTQHTML2ConverterBlockquotePass>, "Blockquote pass failed." },
        { makePass<VKTQHTML2ConverterSplitMixedContentPass>, "Split block elements pass failed." },
        { makePass<VKTQHTML2ConverterEmbedTextNodesPass>, "Embed text nodes pass failed." },
        // It never fails, and has no warning of its own.
        { makePass<VKTQHTML2ConverterEmbedInlineElementsPass>, "" },
        { makePass<VKTQHTML2ConverterFlattenHierarchyPass>, "Flatten hierarchy pass failed." },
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

const QList<VKTQHTML2Converter::Pass> &VKTQHTML2Converter::fullPassTable()
{
    return passTable();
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
    m_comparedQHTML1String = QString();
    m_whitespaceChanged = false;
    m_QHTML2Load.reset();
    const std::shared_ptr<const VKTNativeTextLoader> givenLoad = std::exchange(m_QHTML1Load, {});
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
    const QString written = result;

    // The check reads the result as the validator does: the validator's tree is its load's.
    std::unique_ptr<Document> writtenTree;
    if (configuration.outIsValid) {
        // What the stored form allows, and that nothing in it runs or loads, is the
        // validator's to say (it reads the text as the stored text will be read).
        Platform::Error validationError;
        const bool valid = VKTQHTML2Validator().validateHTMLString(
            written, &validationError, configuration.outContentsAreEqual ? &writtenTree : nullptr);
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
            const QList<QList<VKTEncodedDOMRange>> inputElementEDRs {
                m_context->inputElementQHTML1EDRs(), m_context->inputElementQHTML2EDRs()
            };
            VKTHTMLStringComparisonHelper comparison;
            comparison.setKeepsLoads(m_keepsQHTML2Load);
            comparison.setQHTML2Tree(std::move(writtenTree));
            // The caller's load stands for the text only as it was given, or as the doctype
            // put before it leaves its tree alike.
            if (givenLoad && m_comparedQHTML1String.isNull()
                && (prepared == configuration.QHTML1String
                    || parsesAlikeWithDoctype(configuration.QHTML1String, prepared)))
                comparison.setQHTML1Load(givenLoad);
            equal = comparison.compareQHTML1String(
                m_comparedQHTML1String.isNull() ? prepared : m_comparedQHTML1String, written,
                options, inputElementEDRs, &comparisonError);
            m_QHTML2Load = comparison.QHTML2Load();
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
    // Nothing that would run or load when the text is shown reaches the passes (which would
    // keep a script's or a frame's content as text); the comparison then takes the text without
    // it, as that is what the conversion was given to keep.
    if (VKTActiveContent::removeActiveContent(*document))
        m_comparedQHTML1String
            = u"<!DOCTYPE html>\n"_s + HTMLSerializer::outerHTML(document->documentElement());
    m_context = std::make_unique<VKTQHTML2ConverterContext>(document);
    m_context->setWhitespaceChanged(false);
    for (const Pass &entry : std::as_const(m_passes)) {
        const std::unique_ptr<VKTAbstractQHTML2ConverterPass> pass = entry.make();
        if (!performPass(*pass, error)) {
            if (*entry.warning)
                TAVREL_LOG(lcConversion, Warning).noquote() << QString::fromUtf8(entry.warning);
            return {};
        }
        // The comparison reads the QHTML1 side with the ids the id check gave it: the places
        // of the form controls are recorded by those ids (a pasted page has none of its own),
        // and the lookup tables keep only ids they can hold. The text stays as it was given.
        if (dynamic_cast<const VKTQHTML2ConverterCheckIDsPass *>(pass.get())
            && m_context->domChanged())
            m_comparedQHTML1String
                = u"<!DOCTYPE html>\n"_s + HTMLSerializer::outerHTML(document->documentElement());
    }
    if (!document->body())
        return noTextBody();
    keepStoredFormReadable(*document);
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

void VKTQHTML2Converter::setQHTML1Load(std::shared_ptr<const VKTNativeTextLoader> load)
{
    m_QHTML1Load = std::move(load);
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
