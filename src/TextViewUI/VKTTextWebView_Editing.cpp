// Text transformations of the text web view: the master copy is edited, the table renewed,
// and only then is the page told, so page, tree and table never disagree.
#include "TextViewUI/VKTTextWebView.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/Node.h"
#include "Platform/Foundation/Log.h"
#include "Positions/VKTColgroupAndFormattingWhitespaceRejectNodeFilter.h"
#include "Positions/VKTEDRLookupTable+VKTContentAlignment.h"
#include "Positions/VKTEDRLookupTable.h"
#include "Positions/VKTEncodedDOMRange+DOM.h"
#include "Positions/VKTHTMLLookupTable+ContentAlignment.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTHTMLRangeExtensions.h"
#include "TextView/VKTNativeStyleCascade.h"
#include "TextViewUI/TextViewUILogging.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QLocale>

#include <chrono>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Upper limit for the wait in transformNaturalRange. When it passes without an answer, the
// finished flag is still false and the edit is reported as failed.
constexpr std::chrono::milliseconds transformationWait(3'000);

// Writes the six numbers in the order encodedDOMRangeFromJSON reads them back: start element, text
// node and offset, then the same for the end. Both functions must change together.
QJsonArray JSONFromEncodedDOMRange(VKTEncodedDOMRange range)
{
    return QJsonArray { double(range.startElementID),   double(range.startTextNodeIndex),
                        double(range.startOffset),      double(range.endElementID),
                        double(range.endTextNodeIndex), double(range.endOffset) };
}

// A position in an empty block has no text to align to: the table aligns it to a point between
// the body's children (or above the body at the end of the text), which does not say which
// block. The range names the block itself there (its id, no text node, offset 0).
VKTEncodedDOMRange namingEmptyBlocks(VKTEncodedDOMRange encoded, const VKTHTMLLookupTable &table,
                                     VKTNaturalRange range, const Platform::DOM::Document &document)
{
    const VKTHTMLRange html = table.HTMLRangeForNaturalRange(range);
    // Gives the id of the block when this end of the range lies in an element without children,
    // and nothing otherwise, which leaves that end as the table aligned it. Id 0 is passed over
    // here; transformNaturalRange names the body by that id itself.
    const auto emptyBlock = [&](VKTHTMLLocation location) -> std::optional<qint64> {
        if (VKTHTMLRangeEqualsNone(html) || !VKTHTMLLocationIsElement(location)
            || VKTHTMLLocationGetElementID(location) == 0)
            return std::nullopt;
        const Platform::DOM::Element *element
            = document.getElementById(QString::number(VKTHTMLLocationGetElementID(location)));
        if (!element || element->hasChildNodes())
            return std::nullopt;
        return qint64(VKTHTMLLocationGetElementID(location));
    };
    // The two ends are decided separately. A range that starts in text and ends in the empty block
    // 7 keeps its aligned start and gets the end (7, no text node, 0).
    if (const auto id = emptyBlock(html.startLocation)) {
        encoded.startElementID = *id;
        encoded.startTextNodeIndex = VKTNoTextNode;
        encoded.startOffset = 0;
    }
    if (const auto id = emptyBlock(html.endLocation)) {
        encoded.endElementID = *id;
        encoded.endTextNodeIndex = VKTNoTextNode;
        encoded.endOffset = 0;
    }
    return encoded;
}

} // namespace

// Reads back what JSONFromEncodedDOMRange writes. Anything else gives no range: a value that is
// not an array counts as an empty array and fails the size check, so a missing answer needs no
// check of its own.
std::optional<VKTEncodedDOMRange> VKTTextWebView::encodedDOMRangeFromJSON(const QJsonValue &value)
{
    const QJsonArray array = value.toArray();
    if (array.size() != 6)
        return std::nullopt;
    qint64 parts[6];
    for (int i = 0; i < 6; ++i) {
        const QJsonValue part = array.at(i);
        // The NaN default makes a part that is not a number fail the checks below instead of
        // passing as 0, which would be a valid id or offset. For example, 12 is taken, while 12.5
        // differs from its truncated value 12 and rejects the whole range.
        const double number = part.toDouble(std::nan(""));
        // Whole numbers within the 53 bits a JSON number holds exactly.
        if (!part.isDouble() || !std::isfinite(number) || number != std::trunc(number)
            || std::abs(number) > 9007199254740992.0)
            return std::nullopt;
        parts[i] = qint64(number);
    }
    return VKTEncodedDOMRangeMake(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
}

// Makes the edit in the master copy and leaves it in m_pendingTextEdit, where
// transformNaturalRange picks it up to renew the table and tell the page. The arguments are the
// encoded range, the new text and, optionally, the typing style as a JSON string. The return value
// is null for success and failure alike; the outcome goes through webViewDidApplyTransformation.
std::optional<QJsonValue> VKTTextWebView::transformEncodedDOMRange(const QJsonArray &arguments)
{
    VKTNativeDocument *document = nativeDocument();
    const std::optional<VKTEncodedDOMRange> range
        = arguments.isEmpty() ? std::nullopt : encodedDOMRangeFromJSON(arguments.at(0));
    const QString text = arguments.size() > 1 ? arguments.at(1).toString() : QString();
    // Cleared first, so that a call that changes nothing cannot pass off an earlier edit as its
    // own.
    m_pendingTextEdit.reset();
    if (document && range)
        m_pendingTextEdit = document->replaceTextInRange(*range, text);
    // Typing attributes style the new text; its paragraph keeps its own alignment.
    QJsonObject typingStyle = arguments.size() > 2
        ? QJsonDocument::fromJson(arguments.at(2).toString().toUtf8()).object()
        : QJsonObject();
    typingStyle.remove(u"paragraphStyle"_s);
    // Styling needs an edit that succeeded and some inserted text to carry the style; a plain
    // deletion skips it. A style argument that does not parse gives an empty object and is skipped
    // as well.
    if (m_pendingTextEdit && !typingStyle.isEmpty() && !text.isEmpty()) {
        // The style is aimed at the range after the edit, because the range passed in describes
        // the tree as it was before the text changed.
        typingStyle.insert(u"encodedDOMRange"_s,
                           JSONFromEncodedDOMRange(m_pendingTextEdit->rangeAfter));
        // When the style cannot be applied, the text edit stands as it is, with its own page
        // command and undo.
        if (std::optional<VKTNativeDocument::StyleEdit> styled
            = document->applyStyles(QJsonArray { typingStyle })) {
            // Styling can leave the text in another node than the one the edit reported, so the
            // range is encoded again from that node. With no text node or several of them, the
            // range of the text edit is kept.
            const QList<Platform::DOM::Text *> &texts = styled->textAfter.value(0);
            if (texts.size() == 1)
                m_pendingTextEdit->rangeAfter
                    = VKTNativeDocument::encodedDOMRangeOfText(texts.first());
            // Blocks the edit itself patches (a new first paragraph, merged blocks) go to the
            // page first: the styled blocks replace them only once they are there.
            QJsonArray blocks = m_pendingTextEdit->pageCommand == u"replaceBlocks"_s
                ? m_pendingTextEdit->pageArguments
                : QJsonArray();
            for (const QJsonValue &block : std::as_const(styled->pageArguments))
                blocks.append(block);
            // From here the edit is a replaceBlocks command even if it began as setText. That also
            // makes renewLookupTableForEditedText decline it, so the table is renewed in full, as
            // a change of structure requires.
            m_pendingTextEdit->pageCommand = u"replaceBlocks"_s;
            m_pendingTextEdit->pageArguments = blocks;
            // The style was applied on top of the text edit, so it has to be taken back first: the
            // undo of the text expects the tree as that edit left it.
            m_pendingTextEdit->undo
                = [textUndo = m_pendingTextEdit->undo, styleUndo = styled->undo] {
                      styleUndo();
                      textUndo();
                  };
        }
    }
    if (!m_pendingTextEdit) {
        // The page's answer for a change it could not make: no range after.
        webViewDidApplyTransformation(QJsonObject {});
        return QJsonValue();
    }
    webViewDidApplyTransformation(QJsonObject {
        { u"DOMRangeAfter"_s, JSONFromEncodedDOMRange(m_pendingTextEdit->rangeAfter) },
        { u"delta"_s, 0 } });
    return QJsonValue();
}

// Replaces the text of a natural range, or makes the edit without a text argument when text is
// empty of a value. The range is encoded for the DOM, the master copy edited, the table renewed
// and the page told, in that order. Either completion or failure is called, before this returns.
// Typing attributes count only together with a text.
void VKTTextWebView::transformNaturalRange(
    VKTNaturalRange range, const std::optional<QString> &text, TransformationCompletion completion,
    std::function<void()> failure, const std::optional<Platform::TextAttributes> &typingAttributes)
{
    VKTAssertWebViewMainThread();
    const auto failed = [&] {
        TAVREL_LOG(lcTextViewUI, Warning).noquote()
            << u"Failed to apply the transformation %1 '%2'"_s.arg(VKTStringFromNaturalRange(range),
                                                                   text.value_or(QString()));
        if (failure)
            failure();
    };
    // While a text loads, its page has been served already and the command would reach the page
    // it replaces, or the new one before its script is in: the edit would change the master copy
    // and the table but never the page.
    if (m_loadingOfficialContent) {
        failed();
        return;
    }
    // Both are needed: the table turns natural positions into places in the DOM, and the document
    // is what gets edited.
    const std::shared_ptr<VKTHTMLLookupTable> table = HTMLLookupTable();
    VKTNativeDocument *document = nativeDocument();
    if (!table || !document) {
        failed();
        return;
    }
    // An empty text has no positions in the table to align.
    const bool emptyText = table->naturalLength() == 0;
    VKTEncodedDOMRange encoded = emptyText
        ? VKTEncodedDOMRangeMakeNone()
        : VKTHTMLLookupTableEncodedDOMRange::encodedDOMRangeForNaturalRange(*table, range,
                                                                            &document->document());
    // An empty text has no positions in the table: its first empty block holds the caret.
    if (emptyText && range.location == 0 && range.length == 0) {
        // Takes the first element in tree order that has no children and a positive numeric id. In
        // a body holding block 5 with block 6 inside it, 5 is passed over for having a child and 6
        // is taken, giving (6, no text node, 0) for both ends.
        const Platform::DOM::Element *body = document->document().body();
        for (const Platform::DOM::Node *node = body ? body->firstChild() : nullptr; node;
             node = node->nextInTree(body)) {
            const Platform::DOM::Element *element = node->asElement();
            bool numeric = false;
            const qint64 id = element ? element->id().toLongLong(&numeric) : 0;
            if (element && !element->hasChildNodes() && numeric && id > 0) {
                encoded = VKTEncodedDOMRangeMake(id, VKTNoTextNode, 0, id, VKTNoTextNode, 0);
                break;
            }
        }
        // A new document's body holds no block at all: the body itself takes the first text.
        bool numeric = false;
        // The numeric flag matters here: toLongLong also returns 0 for a missing id or one that is
        // not a number, and such a body must not be taken for the one whose id is really "0".
        if (VKTEncodedDOMRangeEqualsNone(encoded) && body && !body->hasChildNodes()
            && body->id().toLongLong(&numeric) == 0 && numeric)
            encoded = VKTEncodedDOMRangeMake(0, VKTNoTextNode, 0, 0, VKTNoTextNode, 0);
    }
    if (!emptyText)
        encoded = namingEmptyBlocks(encoded, *table, range, document->document());
    QJsonArray arguments { JSONFromEncodedDOMRange(encoded) };
    if (text) {
        arguments.append(*text);
        // Text that would look the same anyway is sent without a style, so it joins its
        // surroundings and the edit can stay a plain text change. Otherwise the style goes along
        // as a third argument.
        if (typingAttributes && !textAtRangeHasStyle(encoded, *typingAttributes)) {
            if (const std::optional<QString> json
                = VKTTextStyleInfo(*typingAttributes).singleStyleInfoJSON())
                arguments.append(*json);
        }
    }
    // Cleared before the call, because the answer may come while the call is still running:
    // transformEncodedDOMRange reports its outcome before it returns. Clearing it afterwards would
    // lose that answer and let the wait run out.
    m_transformationApplicationDidFinish = false;
    callWebScriptMethod(u"transformEncodedDOMRange"_s, moduleTransform(), arguments);
    Platform::WebView::waitUntil([this] { return m_transformationApplicationDidFinish; },
                                 transformationWait);
    const std::optional<VKTEncodedDOMRange> after
        = encodedDOMRangeFromJSON(m_transformationEncodedDOMRangeAfter);
    // Takes the edit out of the member, so that nothing stays pending whichever way this call
    // ends.
    std::optional<VKTNativeDocument::TextEdit> edit
        = std::exchange(m_pendingTextEdit, std::nullopt);
    // Success takes an answer in time, a readable range after the edit, and the edit itself. The
    // empty object reported for a change that could not be made carries no range and ends here.
    if (!m_transformationApplicationDidFinish || !after || !edit
        || VKTEncodedDOMRangeEqualsNone(*after)) {
        failed();
        return;
    }
    // The quick renewal of one element's text is tried first. It leaves the table untouched when
    // it declines, and then the full renewal runs, which takes the edit back if it fails too.
    if (!renewLookupTableForEditedText(*edit) && !renewLookupTableAfterEdit(edit->undo)) {
        failed();
        return;
    }
    // The steps that can fail lie behind this point, so the page is not sent an edit that was
    // refused or taken back.
    sendPageCommand(edit->pageCommand, edit->pageArguments);
    if (completion)
        completion(*after, m_transformationDelta);
}

// Asks for the style of a range without changing anything. A range that is not found or has no
// length gets the default style instead of the style at that position; the script module asked
// depends on the kind of table.
std::optional<VKTTextStyleInfo> VKTTextWebView::styleInfoForNaturalRange(VKTNaturalRange range)
{
    VKTAssertWebViewMainThread();
    VKTNativeDocument *document = nativeDocument();
    if (!hasJavaScriptBeenInjected() || !m_lookupTable || !document)
        return std::nullopt;
    const QString module
        = lookupTableType() == VKTTextLookupTableTypeHTML ? moduleStyle2() : moduleStyle();
    std::optional<QJsonValue> result;
    if (range.location == quint64(Platform::NotFound) || range.length == 0) {
        result = callWebScriptMethod(u"defaultStyleInfo"_s, module);
    } else {
        // The older table kind's ranges are not edited here: only the HTML kind is asked.
        const std::shared_ptr<VKTHTMLLookupTable> table
            = std::dynamic_pointer_cast<VKTHTMLLookupTable>(m_lookupTable);
        const VKTEncodedDOMRange encoded = table
            ? namingEmptyBlocks(VKTHTMLLookupTableEncodedDOMRange::encodedDOMRangeForNaturalRange(
                                    *table, range, &document->document()),
                                *table, range, document->document())
            : VKTEncodedDOMRangeMakeNone();
        // Id 0 passes, as it can name the body; a negative id at either end means that the range
        // has no place in the document.
        if (encoded.startElementID < 0 || encoded.endElementID < 0) {
            TAVREL_LOG(lcTextViewUI, Warning).noquote()
                << u"Can not determine style info with invalid encoded DOM range %1 for natural "
                   "range %2"_s.arg(VKTStringFromEncodedDOMRange(encoded),
                                    VKTStringFromNaturalRange(range));
            return std::nullopt;
        }
        result = callWebScriptMethod(u"styleInfoForEncodedDOMRange"_s, module,
                                     QJsonArray { JSONFromEncodedDOMRange(encoded) });
    }
    if (!result || result->isUndefined() || result->isNull()) {
        TAVREL_LOG(lcTextViewUI, Warning).noquote()
            << u"Unable to get style info for natural range %1"_s.arg(
                   VKTStringFromNaturalRange(range));
        return std::nullopt;
    }
    return VKTTextStyleInfo::fromStyleInfo(*result);
}

// Builds the text of the range and lays the style runs over it. Each set of attributes carries the
// DOM ranges it applies to; these are turned into code units, cut to the requested range and
// shifted to its start. Without a style, a table or a document there is no result.
std::optional<Platform::AttributedString>
VKTTextWebView::attributedStringForNaturalRange(VKTNaturalRange range)
{
    VKTAssertWebViewMainThread();
    const std::optional<VKTTextStyleInfo> style = styleInfoForNaturalRange(range);
    VKTNativeDocument *document = nativeDocument();
    if (!style || !m_lookupTable || !document)
        return std::nullopt;
    // From here on everything is counted in code units of the whole text, as the string is, and
    // not in natural positions, which may differ from them.
    const Platform::Range codeUnits = m_lookupTable->codeUnitRangeForNaturalRange(range);
    const QString text = m_lookupTable->substringWithCodeUnitRange(codeUnits);
    // A null string means that the table has no text for the range. An empty string is not null
    // and goes on.
    if (text.isNull())
        return std::nullopt;
    const auto html = std::dynamic_pointer_cast<VKTHTMLLookupTable>(m_lookupTable);
    const auto edr = std::dynamic_pointer_cast<VKTEDRLookupTable>(m_lookupTable);
    Platform::AttributedString styled(text);
    // Copied on purpose: the list of ranges is removed below and must not end up as an attribute
    // of the styled text.
    for (Platform::TextAttributes attributes : style->allAttributes()) {
        const QVariantList ranges = attributes.value(VKTEncodedDOMRangesAttributeName).toList();
        attributes.remove(VKTEncodedDOMRangesAttributeName);
        for (const QVariant &value : ranges) {
            const VKTEncodedDOMRange encoded = value.value<VKTEncodedDOMRange>();
            Platform::Range runUnits { Platform::NotFound, 0 };
            if (edr)
                runUnits = edr->codeUnitRangeForEncodedDOMRange(
                    VKTEDRContentAlignment::encodedDOMRangeByContentAligningRange(
                        encoded, &document->document()));
            else if (html)
                runUnits = html->codeUnitRangeForHTMLRange(
                    VKTHTMLRangeFromEncodedDOMRange(&document->document(), encoded));
            // Cuts the run to the requested text. With the text at 10 and 20 units long, a run at
            // 5 of length 10 gives from 10 and to 15, so 5 units at 10, which become 5 units at 0
            // after the shift.
            const qint64 from = std::max(runUnits.location, codeUnits.location);
            const qint64 to = std::min(runUnits.location + runUnits.length,
                                       codeUnits.location + codeUnits.length);
            // A run without overlap is kept whole so that the check below can reject it. For the
            // same text, a run at 40 of length 5 shifts to 30 and ends at 35, beyond the 20 units
            // there are.
            Platform::Range shifted = to > from ? Platform::Range { from, to - from } : runUnits;
            shifted.location -= codeUnits.location;
            // A run outside the text would style characters that are not there.
            if (runUnits.location == Platform::NotFound || shifted.location < 0
                || shifted.length < 0 || shifted.location + shifted.length > styled.length()) {
                TAVREL_LOG(lcTextViewUI, Warning).noquote()
                    << u"Invalid shiftedStyleCodeUnitRange length: %1"_s.arg(shifted.toString());
                // One bad run gives up all styling, including the runs already added: the caller
                // gets the plain text and not a partly styled one.
                return Platform::AttributedString(text);
            }
            styled.addAttributes(attributes, shifted);
        }
    }
    return styled;
}

std::optional<Platform::AttributedString> VKTTextWebView::attributedString()
{
    VKTAssertWebViewMainThread();
    if (!m_lookupTable)
        return std::nullopt;
    // For an empty text this range has no length, so styleInfoForNaturalRange asks for the default
    // style.
    return attributedStringForNaturalRange(VKTNaturalRangeMake(0, m_lookupTable->naturalLength()));
}

// Whether text put at the range takes the style of the attributes anyway (the style of the text
// there, its paragraph's alignment aside): then it needs no span of its own.
bool VKTTextWebView::textAtRangeHasStyle(VKTEncodedDOMRange range,
                                         const Platform::TextAttributes &attributes)
{
    // An empty block (a line made by Return, the first block of an emptied text) has no text to
    // ask: text typed there takes the block's style.
    VKTNativeDocument *document = nativeDocument();
    // Read from the native tree, which still holds the text before the edit, so the page need not
    // be asked.
    const std::optional<VKTTextStyleInfo> style = document
        ? VKTTextStyleInfo::fromStyleInfo(
            VKTNativeStyleCascade::styleInfoForTextAt(document->document(), range))
        : std::nullopt;
    // With no known style to compare, the answer is no, and the caller sends the typing attributes
    // along.
    if (!style || style->allAttributes().isEmpty())
        return false;
    // Brings both sides to a comparable form. The list of ranges says where a style applies, not
    // how it looks, and an underline style of 0 means the same as none: a font with underline 0
    // equals that font alone.
    const auto characterStyle = [](Platform::TextAttributes each) {
        each.remove(VKTEncodedDOMRangesAttributeName);
        each.remove(Platform::ParagraphStyleAttributeName);
        if (each.value(Platform::UnderlineStyleAttributeName).toInt() == 0)
            each.remove(Platform::UnderlineStyleAttributeName);
        return each;
    };
    return characterStyle(style->typingAttributes()) == characterStyle(attributes);
}

// The tree and the table change together: a table that cannot be renewed takes the edit back,
// so the next save and the quotations never see a text the table does not describe.
bool VKTTextWebView::renewLookupTableAfterEdit(const std::function<void()> &undo)
{
    // Kept so that the old table can be put back along with the old tree.
    const std::shared_ptr<VKTTextLookupTable> previousTable = m_lookupTable;
    bool renewed = false;
    // The flag is a local read right after the call, so this relies on the completion running
    // before the call returns. A completion that has not run by then counts as a failure.
    renewLookupTableWithCompletion([&renewed] { renewed = true; }, nullptr);
    if (!renewed) {
        // The tree is taken back first and the table restored after it, so that the two describe
        // the same text again.
        if (undo)
            undo();
        m_lookupTable = previousTable;
    }
    return renewed;
}

// Renews the table for a change to the text of a single element, without building it anew.
// Whatever does not fit, such as another page command or another kind of table, returns false with
// m_lookupTable unchanged, and the caller falls back on the full renewal.
bool VKTTextWebView::renewLookupTableForEditedText(const VKTNativeDocument::TextEdit &edit)
{
    const auto table = std::dynamic_pointer_cast<VKTHTMLLookupTable>(m_lookupTable);
    VKTNativeDocument *document = nativeDocument();
    if (edit.pageCommand != "setText"_L1 || !table || !document
        || m_lookupTableTypeForNextLoad != VKTTextLookupTableTypeHTML)
        return false;
    // Wraps the element id in a range to get the number checks of encodedDOMRangeFromJSON: id 12
    // becomes [12, -1, 0, 12, -1, 0], and a fraction or a string gives no range.
    const std::optional<VKTEncodedDOMRange> range = encodedDOMRangeFromJSON(
        QJsonArray { edit.pageArguments.at(0), -1, 0, edit.pageArguments.at(0), -1, 0 });
    const Platform::DOM::Node *element = range
        ? VKTEncodedDOMRangeDecodeContainer(&document->document(), range->startElementID,
                                            VKTNoTextNode)
        : nullptr;
    // An id above 2147483647 is left to the full renewal instead of being converted to
    // VKTElementID below.
    if (!element || range->startElementID > qint64(std::numeric_limits<qint32>::max()))
        return false;
    // The element's text as the page data reads it: its text nodes that are neither empty nor
    // formatting white space.
    QString text;
    // Joins the direct text children in order, so "Hel", an empty node and "lo" give "Hello". The
    // filter must match how the page data is read, or positions after this element would shift
    // against a table built in full.
    for (const Platform::DOM::Node *child = element->firstChild(); child;
         child = child->nextSibling()) {
        if (child->isText() && child->asText()->dataLength() > 0
            && !VKTColgroupAndFormattingWhitespaceRejectNodeFilter::nodeIsFormattingWhitespace(
                *child))
            text += child->asText()->data();
    }
    std::shared_ptr<VKTHTMLLookupTable> renewed
        = table->tableByReplacingTextOfElement(VKTElementID(range->startElementID), text);
    if (!renewed)
        return false;
    m_lookupTable = std::move(renewed);
    return true;
}

// Sends a change already made in the master copy to the page. The load generation goes along
// because the page drops commands meant for another load.
void VKTTextWebView::sendPageCommand(const QString &command, const QJsonArray &arguments)
{
    // The command and its arguments go in through one arg call, which fills both places in a
    // single pass, so a "%3" typed by the user is not taken for a placeholder.
    runScript(u"window.VKT && VKT.Tavrel.command(%1, %2, %3); ''"_s.arg(loadGeneration())
                  .arg(Platform::WebView::scriptValue(command),
                       Platform::WebView::scriptValue(arguments)));
    // Asked after the command, so that the page measures the changed layout. This also retires the
    // current geometry: lookups find none until the new measurement arrives.
    requestMeasurement();
}

// The styling counterpart of transformEncodedDOMRange: it changes the master copy and leaves the
// edit in m_pendingStyleEdit for applyStyleInfo. Its outcome is the returned true or false.
// Missing, malformed or non-array JSON gives false before the tree is touched.
std::optional<QJsonValue> VKTTextWebView::applyMultipleStyleInfoJSON(const QJsonArray &arguments)
{
    m_pendingStyleEdit.reset();
    VKTNativeDocument *document = nativeDocument();
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(
        arguments.isEmpty() ? QByteArray() : arguments.at(0).toString().toUtf8(), &error);
    if (!document || error.error != QJsonParseError::NoError || !json.isArray())
        return false;
    m_pendingStyleEdit = document->applyStyles(json.array());
    return m_pendingStyleEdit.has_value();
}

// Applies styles in the same order as a text edit: tree, table, page. It differs in reading its
// outcome from the call's result, without a wait, and in renewing the table in full each time,
// since styling can change the structure of blocks.
void VKTTextWebView::applyStyleInfo(const std::optional<VKTTextStyleInfo> &styleInfo,
                                    std::function<void()> completion, std::function<void()> failure)
{
    VKTAssertWebViewMainThread();
    const auto failed = [&](const QString &message) {
        TAVREL_LOG(lcTextViewUI, Warning).noquote() << message;
        if (failure)
            failure();
    };
    if (!styleInfo) {
        failed(u"styleInfo must not be nil"_s);
        return;
    }
    // As for a text edit: the page of a text that is loading never gets the change.
    if (m_loadingOfficialContent) {
        failed(u"Failed to apply style info while the text loads"_s);
        return;
    }
    const std::optional<QString> json = styleInfo->multipleStyleInfoJSON();
    if (!json) {
        failed(u"Failed to get multipleStyleInfoJSON from styleInfo: %1"_s.arg(
            styleInfo->description()));
        return;
    }
    const std::optional<QJsonValue> result
        = callWebScriptMethod(u"applyMultipleStyleInfoJSON"_s, moduleStyle(), QJsonArray { *json });
    std::optional<VKTNativeDocument::StyleEdit> edit
        = std::exchange(m_pendingStyleEdit, std::nullopt);
    // If an edit was made but the call did not answer true, it is undone here, as neither the
    // table nor the page has followed it yet.
    if (!result || !result->isBool() || !result->toBool() || !edit) {
        if (edit)
            edit->undo();
        failed(u"Failed to apply style info %1"_s.arg(styleInfo->description()));
        return;
    }
    // A failed renewal has already undone the edit, so there is nothing more to take back here.
    if (!renewLookupTableAfterEdit(edit->undo)) {
        failed(u"Failed to renew lookup table"_s);
        return;
    }
    sendPageCommand(u"replaceBlocks"_s, edit->pageArguments);
    if (completion)
        completion();
}

std::optional<VKTTextStyleInfo> VKTTextWebView::builtInSelectionStyleInfo()
{
    VKTAssertWebViewMainThread();
    const std::optional<QJsonValue> result
        = callWebScriptMethod(u"styleInfoForSelection"_s, moduleStyle());
    if (!result || result->isUndefined() || result->isNull()) {
        TAVREL_LOG(lcTextViewUI, Warning) << "Failed to get style info for current selection";
        return std::nullopt;
    }
    return VKTTextStyleInfo::fromStyleInfo(*result);
}

// The current local time in the short format of the default locale, so the text differs between
// locales and is meant for display, not for parsing.
QString VKTTextWebView::timestampString()
{
    return QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
}

// Moves by the window height less 48, so a strip of the previous page stays in view: a window 800
// high scrolls by 752. Unlike scrollToPoint, this does not raise m_scrollNumber or set the view
// port here.
void VKTTextWebView::scrollPageUp()
{
    evaluateJavaScriptFromString(u"window.scrollBy(0, -(window.innerHeight - 48))"_s);
}

void VKTTextWebView::scrollPageDown()
{
    evaluateJavaScriptFromString(u"window.scrollBy(0, window.innerHeight - 48)"_s);
}

void VKTTextWebView::scrollToBeginningOfDocument()
{
    // Scrolls by the distance already scrolled, which leaves the horizontal position alone.
    evaluateJavaScriptFromString(u"window.scrollBy(0, -window.scrollY)"_s);
}

void VKTTextWebView::scrollToEndOfDocument()
{
    // Asks for more than is left and lets the page stop at its end. With a body 5000 high, a
    // window of 800 and a position of 1000, the target of 6000 is cut to 4200.
    evaluateJavaScriptFromString(u"window.scrollBy(0, document.body.scrollHeight)"_s);
}
