#include "Conversion/VKTHTMLStringComparisonHelper.h"

#include "Common/NSAttributedString+VKTAdditions.h"
#include "Common/NSCharacterSet+VKTAdditions.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Conversion/ConversionLogging.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/HTMLSerializer.h"
#include "Platform/DOM/Node.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/IndexSet.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Text/AttributedString.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/Normalization.h"
#include "Positions/DOMElement+VKTIdentifier.h"
#include "Positions/VKTColgroupAndFormattingWhitespaceRejectNodeFilter.h"
#include "Positions/VKTEDRLookupTable.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTHTMLRangeExtensions.h"
#include "Shell/VKTConstants.h"
#include "TextView/VKTNativeDocument.h"
#include "TextView/VKTNativeStyleCascade.h"
#include "TextView/VKTNativeTextLoader.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 comparisonMissingStringCode = 152;
constexpr qint64 comparisonLoadFailedCode = 141;
constexpr qint64 contentsDifferCode = 154;

Platform::Error comparisonError(qint64 code, const QString &description,
                                const QVariantMap &userInfo = {})
{
    return Platform::Error::make(VKTErrorDomain, code, description, userInfo);
}

// The code-unit range of \a range in the loaded text: through the encoded-range table, or for an
// HTML table through the loaded tree.
Platform::Range codeUnitRangeOfEncodedRange(const VKTNativeTextLoader &loader,
                                            VKTEncodedDOMRange range)
{
    const std::shared_ptr<VKTTextLookupTable> table = loader.lookupTable();
    if (table->type() == VKTTextLookupTableTypeEDR)
        return static_cast<const VKTEDRLookupTable &>(*table).codeUnitRangeForEncodedDOMRange(
            range);
    const VKTHTMLRange htmlRange
        = VKTHTMLRangeFromEncodedDOMRange(&loader.document()->document(), range);
    return static_cast<const VKTHTMLLookupTable &>(*table).codeUnitRangeForHTMLRange(htmlRange);
}

// The code units a form control's range stands for. A control the conversion replaced by its
// text (a check mark, a value, the chosen option) is recorded as a child of its parent, which
// the tables place only for an element of implicit text (an image, a break): for any other
// element the range runs from its first text to its last, each text node placed as the tables
// place text.
Platform::Range codeUnitRangeOfControlRange(const VKTNativeTextLoader &loader,
                                            VKTEncodedDOMRange range);

} // namespace

Platform::Range
VKTHTMLStringComparisonHelper::codeUnitRangeForControlRange(const VKTNativeTextLoader &loader,
                                                            VKTEncodedDOMRange range)
{
    return codeUnitRangeOfControlRange(loader, range);
}

QList<Platform::Range>
VKTHTMLStringComparisonHelper::horizontalRuleCodeUnitRanges(const Platform::DOM::Document &document,
                                                            const VKTEDRLookupTable &table)
{
    QList<Platform::Range> ranges;
    const Platform::DOM::Element *body = document.body();
    if (!body)
        return ranges;
    for (const Platform::DOM::Node *node = body->nextInTree(body); node;
         node = node->nextInTree(body)) {
        const Platform::DOM::Element *rule = node->asElement();
        const Platform::DOM::Element *parent = rule ? rule->parentElement() : nullptr;
        if (!rule || !rule->hasHTMLName(u"hr") || !parent)
            continue;
        const VKTElementID parentID
            = parent == body ? VKTElementID_BODY : VKTIdentifier::vkt_identifier(parent);
        if (parentID == VKTElementID_NotFound)
            continue;
        const qint64 index = rule->index();
        const Platform::Range units = table.codeUnitRangeForEncodedDOMRange(
            { qint64(parentID), VKTNoTextNode, index, qint64(parentID), VKTNoTextNode, index + 1 });
        if (units.location != Platform::NotFound && units.length > 0)
            ranges.append(units);
    }
    return ranges;
}

namespace {

// \a units places an encoded range in the text of \a loaded.
template<typename Units>
Platform::Range codeUnitRangeOfControlRangeIn(const Platform::DOM::Document *loaded,
                                              VKTEncodedDOMRange range, const Units &units)
{
    const Platform::Range direct = units(range);
    if ((direct.location != Platform::NotFound && direct.length > 0)
        || range.startTextNodeIndex != VKTNoTextNode || range.startOffset < 0 || !loaded)
        return direct;
    const Platform::DOM::Document &document = *loaded;
    const Platform::DOM::Element *parent = range.startElementID == VKTElementID_BODY
        ? document.body()
        : document.getElementById(QString::number(range.startElementID));
    const Platform::DOM::Node *control = parent ? parent->childAt(range.startOffset) : nullptr;
    if (!control || !control->isElement())
        return direct;
    qint64 start = -1;
    qint64 end = -1;
    for (const Platform::DOM::Node *node = control->firstChild(); node;
         node = node->nextInTree(control)) {
        const Platform::DOM::Text *text = node->asText();
        const Platform::DOM::Element *holder = text ? text->parentElement() : nullptr;
        if (!holder || text->dataLength() == 0)
            continue;
        const VKTElementID holderID = VKTIdentifier::vkt_identifier(holder);
        if (holderID == VKTElementID_NotFound)
            continue;
        const qint64 index = text->index();
        const Platform::Range placed
            = units({ qint64(holderID), index, 0, qint64(holderID), index, text->dataLength() });
        if (placed.location == Platform::NotFound || placed.length <= 0)
            continue;
        start = start < 0 ? qint64(placed.location) : std::min(start, qint64(placed.location));
        end = std::max(end, qint64(placed.location + placed.length));
    }
    if (start < 0)
        return direct;
    return Platform::Range(start, end - start);
}

Platform::Range codeUnitRangeOfControlRange(const VKTNativeTextLoader &loader,
                                            VKTEncodedDOMRange range)
{
    return codeUnitRangeOfControlRangeIn(
        loader.document() ? &loader.document()->document() : nullptr, range,
        [&](VKTEncodedDOMRange encoded) { return codeUnitRangeOfEncodedRange(loader, encoded); });
}

// The attributes of one text node's style object: each of its keys but the ranges.
Platform::TextAttributes attributesOfStyle(const QJsonObject &styleInfo)
{
    Platform::TextAttributes attributes;
    const QJsonArray styles = styleInfo.value(u"styleInfos"_s).toArray();
    if (styles.isEmpty())
        return attributes;
    const QJsonObject style = styles.first().toObject();
    for (auto it = style.begin(); it != style.end(); ++it) {
        if (it.key() != "encodedDOMRanges"_L1 && it.key() != "encodedDOMRange"_L1)
            attributes.insert(u"VKTStyle."_s + it.key(), it.value().toVariant());
    }
    return attributes;
}

// The loaded text with each text node's style on its code units.
Platform::AttributedString attributedStringOfLoad(const VKTNativeTextLoader &loader,
                                                  const QString &plainText)
{
    Platform::AttributedString string(plainText);
    const Platform::DOM::Document &document = loader.document()->document();
    const Platform::DOM::Element *body = document.body();
    if (!body)
        return string;
    for (const Platform::DOM::Node *node = body->nextInTree(body); node;
         node = node->nextInTree(body)) {
        const Platform::DOM::Text *text = node->asText();
        if (!text || text->dataLength() == 0)
            continue;
        const VKTEncodedDOMRange range = VKTNativeDocument::encodedDOMRangeOfText(text);
        const Platform::Range codeUnits = codeUnitRangeOfEncodedRange(loader, range);
        if (codeUnits.location == Platform::NotFound || codeUnits.length <= 0)
            continue;
        const Platform::Range clamped = Platform::clampedRange(codeUnits, string.length());
        if (clamped.length <= 0)
            continue;
        string.setAttributes(
            attributesOfStyle(VKTNativeStyleCascade::styleInfoForEncodedDOMRange(document, range)),
            clamped);
    }
    return string;
}

} // namespace

Platform::Range
VKTHTMLStringComparisonHelper::codeUnitRangeForControlRange(const Platform::DOM::Document &document,
                                                            const VKTEDRLookupTable &table,
                                                            VKTEncodedDOMRange range)
{
    return codeUnitRangeOfControlRangeIn(&document, range, [&](VKTEncodedDOMRange encoded) {
        return table.codeUnitRangeForEncodedDOMRange(encoded);
    });
}

// QHTML1 text as the encoded-range table reads it: the table describes text only as the whole
// content of an element other than the body, while edited and pasted QHTML1 text has text
// beside elements everywhere ("a <b>b</b>") and a page may hold text right in its body, so each
// such text goes into a span of its own (inline: it adds no separator, and a parent
// keeps its number of children, so the input elements' places stay). The text itself, when
// there is none.
QString
VKTHTMLStringComparisonHelper::QHTML1StringWithTextBesideElementsWrapped(const QString &html)
{
    return QHTML1StringWithTextBesideElementsWrapped(html, nullptr);
}

QString VKTHTMLStringComparisonHelper::QHTML1StringWithTextBesideElementsWrapped(
    const QString &html, std::unique_ptr<Platform::DOM::Document> *parsed)
{
    if (parsed)
        parsed->reset();
    std::unique_ptr<Platform::DOM::Document> document
        = Platform::DOM::HTMLParser::parseDocument(html);
    // The text as given, with the tree it was read into when nothing of it was changed.
    const auto unchanged = [&]() -> QString {
        if (parsed)
            *parsed = std::move(document);
        return html;
    };
    Platform::DOM::Element *body = document ? document->body() : nullptr;
    if (!body)
        return unchanged();
    QList<Platform::DOM::Text *> beside;
    for (Platform::DOM::Node *node = body->firstChild(); node; node = node->nextInTree(body)) {
        Platform::DOM::Text *text = node->asText();
        if (!text || text->dataLength() == 0
            || (text->parentNode() != body && !text->parentNode()->firstElementChild())
            || VKTColgroupAndFormattingWhitespaceRejectNodeFilter::nodeIsFormattingWhitespace(
                *text))
            continue;
        beside.append(text);
    }
    if (beside.isEmpty())
        return unchanged();
    for (Platform::DOM::Text *text : std::as_const(beside)) {
        Platform::DOM::Node *parent = text->parentNode();
        Platform::DOM::Element *span = document->createElement(u"span"_s);
        parent->insertBefore(span, text);
        span->appendChild(text);
    }
    return u"<!DOCTYPE html>\n"_s
        + Platform::DOM::HTMLSerializer::outerHTML(document->documentElement());
}

VKTHTMLStringComparisonHelper::~VKTHTMLStringComparisonHelper() = default;

void VKTHTMLStringComparisonHelper::setQHTML1Load(std::shared_ptr<const VKTNativeTextLoader> load)
{
    m_QHTML1Load = std::move(load);
}

void VKTHTMLStringComparisonHelper::setQHTML2Tree(std::unique_ptr<Platform::DOM::Document> tree)
{
    m_QHTML2Tree = std::move(tree);
}

std::shared_ptr<const VKTNativeTextLoader>
VKTHTMLStringComparisonHelper::loadForComparison(const QString &html, VKTTextLookupTableType type)
{
    if (type == VKTTextLookupTableTypeEDR && m_QHTML1Load && m_QHTML1Load->lookupTable()
        && m_QHTML1Load->lookupTable()->type() == VKTTextLookupTableTypeEDR) {
        // The caller's load of this very text: read once, as a load of this comparison would be.
        return std::exchange(m_QHTML1Load, nullptr);
    }
    // The tree already read from the text to load, when there is one: the first attempt loads
    // it rather than parsing the same text again.
    std::unique_ptr<Platform::DOM::Document> parsed;
    const QString loadable = type == VKTTextLookupTableTypeEDR
        ? QHTML1StringWithTextBesideElementsWrapped(html, &parsed)
        : html;
    if (type == VKTTextLookupTableTypeHTML)
        parsed = std::exchange(m_QHTML2Tree, nullptr);
    std::shared_ptr<VKTNativeTextLoader> loader;
    for (int attempt = 1; attempt <= maximumLoadAttempts; ++attempt) {
        auto candidate = std::make_shared<VKTNativeTextLoader>();
        candidate->setLookupTableTypeForNextLoad(type);
        const bool loaded = parsed ? loadParsedTree(*candidate, std::exchange(parsed, nullptr))
                                   : loadHTMLString(*candidate, loadable);
        if (loaded && candidate->lookupTable()) {
            loader = std::move(candidate);
            break;
        }
        if (attempt < maximumLoadAttempts) {
            TAVREL_LOG(lcConversion, Warning).noquote()
                << u"Immediately trying to load HTML string again (%1 of %2)."_s.arg(attempt + 1)
                       .arg(maximumLoadAttempts);
        }
    }
    if (loader && type == VKTTextLookupTableTypeHTML && m_keepsLoads)
        m_QHTML2Load = loader;
    return loader;
}

bool VKTHTMLStringComparisonHelper::loadHTMLString(VKTNativeTextLoader &loader, const QString &html)
{
    return loader.loadHTMLString(html);
}

bool VKTHTMLStringComparisonHelper::loadParsedTree(VKTNativeTextLoader &loader,
                                                   std::unique_ptr<Platform::DOM::Document> tree)
{
    return loader.loadParsedDocument(std::move(tree));
}

QString VKTHTMLStringComparisonHelper::canonicalStringForHTMLString(
    const QString &html, quint64 options, VKTTextLookupTableType type,
    const QList<QList<VKTEncodedDOMRange>> &inputElementEDRs,
    Platform::AttributedString *attributedString, Platform::Error *error)
{
    if (html.isNull()) {
        Platform::setError(
            error, comparisonError(comparisonMissingStringCode, u"HTML string must not be nil."_s));
        return {};
    }
    const std::shared_ptr<const VKTNativeTextLoader> loader = loadForComparison(html, type);
    if (!loader) {
        Platform::setError(
            error,
            comparisonError(comparisonLoadFailedCode,
                            u"Failed to load HTML string in HTMLStringComparisonHelper."_s));
        return {};
    }
    const bool viewText = options & VKTHTMLStringCompareWebViewText;
    QString plainText = loader->lookupTable()->string();
    Platform::AttributedString attributed;
    if (attributedString)
        attributed = attributedStringOfLoad(*loader, plainText);
    // What the conversion replaces goes: the rules QHTML2 adds (the view's own text has none of
    // their characters), and the form controls, which QHTML2 holds as their text (a check
    // mark, a value, the chosen option) where QHTML1 holds none of it or the text of every
    // option. The view's text too: the editors' saves compare it, and a page with a check box
    // would never store.
    Platform::IndexSet removed;
    if (type == VKTTextLookupTableTypeHTML) {
        if (!viewText) {
            const auto &table = static_cast<const VKTHTMLLookupTable &>(*loader->lookupTable());
            for (const Platform::Range &range : table.codeUnitRangesForHorizontalRuleElements()) {
                if (range.length > 0)
                    removed.addIndexes(range);
            }
        }
        if (!inputElementEDRs.isEmpty()) {
            for (const VKTEncodedDOMRange &range : inputElementEDRs.back()) {
                const Platform::Range codeUnits = codeUnitRangeOfControlRange(*loader, range);
                if (codeUnits.location != Platform::NotFound && codeUnits.length > 0)
                    removed.addIndexes(codeUnits);
            }
        }
    } else if (type == VKTTextLookupTableTypeEDR) {
        // The rules of the QHTML1 text too: the encoded-range table gives each its own
        // character, which the QHTML2 side has taken out, so a rule in both texts would be a
        // difference.
        if (!viewText) {
            for (const Platform::Range &units : horizontalRuleCodeUnitRanges(
                     loader->document()->document(),
                     static_cast<const VKTEDRLookupTable &>(*loader->lookupTable())))
                removed.addIndexes(units);
        }
        for (const VKTEncodedDOMRange &range : inputElementEDRs.value(0)) {
            const Platform::Range codeUnits = codeUnitRangeOfControlRange(*loader, range);
            if (codeUnits.location != Platform::NotFound && codeUnits.length > 0)
                removed.addIndexes(codeUnits);
        }
    }
    if (!removed.isEmpty())
        plainText = plainTextByDeletingCharactersAtIndexes(
            removed, plainText, attributedString ? &attributed : nullptr,
            attributedString ? &attributed : nullptr);
    if (viewText) {
        const Platform::CharacterSet &invisible = VKTAdditions::vkt_invisibleCharacterSet();
        QString visible;
        visible.reserve(plainText.size());
        for (char32_t c : plainText.toUcs4()) {
            if (!invisible.contains(c))
                visible += QString::fromUcs4(&c, 1);
        }
        plainText = visible;
        if (attributedString) {
            // The view's own text has no invisible characters either.
            const QString &text = attributed.string();
            for (qsizetype i = text.size() - 1; i >= 0; --i) {
                if (!text.at(i).isSurrogate() && invisible.contains(text.at(i).unicode()))
                    attributed.deleteCharacters(Platform::Range(i, 1));
            }
        }
    }
    if (attributedString)
        *attributedString = attributed;
    return plainText;
}

QString VKTHTMLStringComparisonHelper::plainTextByDeletingCharactersAtIndexes(
    const Platform::IndexSet &indexes, const QString &plainText,
    const Platform::AttributedString *attributedString,
    Platform::AttributedString *outAttributedString)
{
    QString text = plainText;
    std::optional<Platform::AttributedString> attributed;
    if (attributedString && outAttributedString)
        attributed = *attributedString;
    const QList<Platform::Range> &ranges = indexes.ranges();
    for (qsizetype i = ranges.size() - 1; i >= 0; --i) {
        const Platform::Range range = Platform::clampedRange(ranges.at(i), text.size());
        if (range.length <= 0)
            continue;
        text.remove(range.location, range.length);
        if (attributed) {
            const Platform::Range own = Platform::clampedRange(range, attributed->length());
            if (own.length > 0)
                attributed->deleteCharacters(own);
        }
    }
    if (attributed)
        *outAttributedString = *attributed;
    return text;
}

bool VKTHTMLStringComparisonHelper::compareQHTML1String(
    const QString &qhtml1, const QString &qhtml2, quint64 options,
    const QList<QList<VKTEncodedDOMRange>> &inputElementEDRs, Platform::Error *error)
{
    // A tree handed in is of this comparison's QHTML2 text only, whatever becomes of it.
    std::unique_ptr<Platform::DOM::Document> QHTML2Tree = std::exchange(m_QHTML2Tree, nullptr);
    const bool comparePlain = options & VKTHTMLStringComparePlainTextStrings;
    const bool compareAttributed = options & VKTHTMLStringCompareAttributedStrings;
    TAVREL_ASSERT(comparePlain || compareAttributed,
                  u"At least one of VKTHTMLStringComparePlainTextStrings and "
                  "VKTHTMLStringCompareAttributedStrings must be set."_s);
    if (qhtml1.isNull() || qhtml2.isNull()) {
        Platform::setError(
            error,
            comparisonError(comparisonMissingStringCode, u"QHTML1/2 strings must not be nil."_s));
        return false;
    }
    m_QHTML2Load.reset();
    Platform::AttributedString attributed1;
    Platform::AttributedString attributed2;
    QString plain1
        = canonicalStringForHTMLString(qhtml1, options, VKTTextLookupTableTypeEDR, inputElementEDRs,
                                       compareAttributed ? &attributed1 : nullptr, error);
    if (plain1.isNull())
        return false;
    plain1 = Platform::normalizedString(plain1, Platform::NormalizationForm::C);
    m_QHTML2Tree = std::move(QHTML2Tree);
    QString plain2 = canonicalStringForHTMLString(
        qhtml2, options, VKTTextLookupTableTypeHTML, inputElementEDRs,
        compareAttributed ? &attributed2 : nullptr, error);
    if (plain2.isNull())
        return false;
    plain2 = Platform::normalizedString(plain2, Platform::NormalizationForm::C);

    const bool ignoringWhitespace = options & VKTHTMLStringCompareIgnoringWhitespace;
    std::optional<VKTStringDifference> plainDifference;
    std::optional<VKTAttributedStringDifference> attributedDifference;
    const bool plainEqual = !comparePlain
        || VKTPlainTextComparisonHelper::compareQHTML1PlainTextString(
            plain1, plain2, ignoringWhitespace, &plainDifference);
    const bool attributedEqual = !compareAttributed
        || VKTAttributedStringComparisonHelper::compareQHTML1AttributedString(
            VKTAdditions::vkt_precomposedAttributedStringWithCanonicalMapping(attributed1),
            attributed2, options, &attributedDifference);
    if (plainEqual && attributedEqual)
        return true;
    if (error) {
        QVariantMap info;
        if (!plainEqual && plainDifference)
            info.insert(VKTPlainTextFirstDifferenceKey, QVariant::fromValue(*plainDifference));
        if (!attributedEqual && attributedDifference)
            info.insert(VKTAttributedStringFirstDifferenceKey,
                        QVariant::fromValue(*attributedDifference));
        const QString description = !attributedEqual && !plainEqual
            ? u"Plain texts and attributed strings are not equal."_s
            : !plainEqual ? u"Plain texts are not equal."_s
                          : u"Attributed strings are not equal."_s;
        *error = comparisonError(contentsDifferCode, description, info);
    }
    return false;
}
