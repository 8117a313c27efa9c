// Text edits of the text view: typing, newlines and deletions become transformations of the
// page's text, logged and told to the delegate once the web view has applied them.
#include "TextViewUI/VKTTextView.h"

#include "MarginUI/VKTOverlayView.h"
#include "Platform/AppKit/Application.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Text/Font.h"
#include "Platform/Text/ParagraphStyle.h"
#include "Positions/VKTDeleteTextTransformation.h"
#include "Positions/VKTHTMLLookupTable+ContentAlignment.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTInsertTextTransformation.h"
#include "Positions/VKTReplaceTextTransformation.h"
#include "Positions/VKTTextTransformationLog.h"
#include "TextView/VKTNativeDocument.h"
#include "TextViewUI/TextViewUILogging.h"
#include "TextViewUI/VKTTextInputView.h"
#include "TextViewUI/VKTTextViewDelegate.h"
#include "TextViewUI/VKTTextWebView.h"

#include <QPointer>

#include <array>
#include <chrono>
#include <map>

using namespace Qt::StringLiterals;

namespace {

constexpr quint64 editingNoPosition = quint64(Platform::NotFound);
constexpr quint64 editingUpstream = 0;
// The page's measurement of a new layout takes milliseconds for a short text, up to a second for
// a long one on a loaded machine; a burst of layout changes may need two.
constexpr std::chrono::milliseconds geometryWait(5000);

} // namespace

VKTTextView::InputHold::InputHold(VKTTextView *view)
    : m_view(view)
{
    if (m_view)
        ++m_view->m_inputHolds;
}

VKTTextView::InputHold::~InputHold()
{
    if (!m_view)
        return;
    if (--m_view->m_inputHolds == 0 && m_view->m_textInputView)
        m_view->m_textInputView->handleHeldInput();
}

bool VKTTextView::isHoldingInput() const
{
    return m_inputHolds > 0 || (m_textWebView && m_textWebView->reloadsDiscardedPage());
}

void VKTTextView::textWebViewDidReloadDiscardedPage(VKTTextWebView *)
{
    // Queued: the load's completion is still under way.
    if (m_textInputView)
        QMetaObject::invokeMethod(m_textInputView, &VKTTextInputView::handleHeldInput,
                                  Qt::QueuedConnection);
}

bool VKTTextView::awaitsPosition() const
{
    return m_overlayView && m_overlayView->isTrackingGesture();
}

bool VKTTextView::awaitCurrentGeometry()
{
    if (m_textWebView->hasCurrentGeometry())
        return true;
    // Before a load has ended there is no layout to measure; inside another wait the page's
    // answer cannot come.
    if (!lookupTable() || !m_textWebView->hasJavaScriptBeenInjected()
        || Platform::WebView::isWaiting())
        return false;
    // A measurement whose answer was lost is asked for again; a page that answers nothing (its
    // renderer gone) is not waited for.
    m_textWebView->measureIfStale();
    if (!m_textWebView->isMeasuring())
        return false;
    // A page that let the last wait go by unanswered (its renderer busy or hung) is asked, but
    // not waited for, until it answers again: otherwise every press and every arrow key would
    // stop the program for seconds.
    const quint64 answers = m_textWebView->measurementAnswerCount();
    if (m_silentPageAnswers == answers)
        return false;
    const QPointer<VKTTextView> self(this);
    Platform::WebView::waitUntil(
        [self] {
            return !self || self->m_textWebView->hasCurrentGeometry()
                || !self->m_textWebView->isMeasuring();
        },
        geometryWait);
    if (!self)
        return false;
    if (m_textWebView->hasCurrentGeometry())
        return true;
    if (m_textWebView->measurementAnswerCount() == answers)
        m_silentPageAnswers = answers;
    return false;
}

bool VKTTextView::actionMaintainsTypingAttributes(const QString &action)
{
    return action == "deleteBackward:"_L1 || action == "deleteForward:"_L1
        || action == "insertLineBreak:"_L1 || action == "insertNewline:"_L1
        || action == "insertNewlineIgnoringFieldEditor:"_L1;
}

void VKTTextView::updateTypingAttributes()
{
    // A stale selection is read inside the text (the strict conversions would refuse it).
    const VKTNaturalRange s = clampedToText(m_selectedRange);
    const auto table = lookupTable();
    if (s.location == editingNoPosition || VKTNaturalRangeEqualsNone(s) || !table)
        return;
    const quint64 length = table->naturalLength();
    if (length == 0) {
        // An empty text has no character to probe: its typing style is the page's default,
        // the style its first text takes, unless one was chosen or carried into it.
        Platform::TextAttributes attributes = m_typingAttributes;
        if (!attributes.value(Platform::FontAttributeName).canConvert<Platform::Font>()
            && !actionMaintainsTypingAttributes(m_currentAction)) {
            const std::optional<VKTTextStyleInfo> defaultStyle
                = m_textWebView->styleInfoForNaturalRange(VKTNaturalRangeMakeNone());
            if (defaultStyle && !defaultStyle->allAttributes().isEmpty())
                attributes = defaultStyle->typingAttributes();
        }
        m_selectionStyleInfo = VKTTextStyleInfo(attributes);
        setTypingAttributes(attributes);
        return;
    }
    VKTNaturalRange probe;
    if (s.length > 0)
        probe = VKTNaturalRangeMake(s.location, 1);
    else if (s.location == 0)
        probe = VKTNaturalRangeMake(0, 1);
    else if (s.location < length
             && table->substringWithNaturalRange(VKTNaturalRangeMake(s.location - 1, 1)) == u"\n"_s)
        probe = VKTNaturalRangeMake(s.location, 1);
    else
        probe = VKTNaturalRangeMake(std::min(s.location, length) - 1, 1);
    const std::optional<VKTTextStyleInfo> probeStyle
        = m_textWebView->styleInfoForNaturalRange(probe);
    // A probe whose style cannot be read (an empty paragraph has no text to ask) keeps the
    // typing style as it is.
    Platform::TextAttributes attributes
        = probeStyle ? probeStyle->typingAttributes() : m_typingAttributes;
    if (s.length == 0 && actionMaintainsTypingAttributes(m_currentAction)) {
        // The typed style carries on; the alignment follows the caret's paragraph.
        Platform::TextAttributes carried = m_typingAttributes;
        Platform::ParagraphStyle paragraph = carried.value(Platform::ParagraphStyleAttributeName)
                                                 .value<Platform::ParagraphStyle>();
        paragraph.setAlignment(attributes.value(Platform::ParagraphStyleAttributeName)
                                   .value<Platform::ParagraphStyle>()
                                   .alignment());
        carried.insert(Platform::ParagraphStyleAttributeName, QVariant::fromValue(paragraph));
        attributes = carried;
    }
    m_selectionStyleInfo = s.length > 0
        ? m_textWebView->styleInfoForNaturalRange(s)
        : std::optional<VKTTextStyleInfo>(VKTTextStyleInfo(attributes));
    setTypingAttributes(attributes);
}

void VKTTextView::setTypingAttributes(const Platform::TextAttributes &attributes)
{
    m_typingAttributes = attributes;
    // Attributes without a font (none known yet) have no traits to summarise.
    m_typingAttributesStyleInfoFlags
        = attributes.value(Platform::FontAttributeName).canConvert<Platform::Font>()
        ? VKTTextStyleInfoFlags::withSingleAttributes(attributes)
        : std::nullopt;
    updateTextActionBar();
    const Platform::Notification notification {
        u"NSTextViewDidChangeTypingAttributesNotification"_s, this, {}
    };
    if (m_delegate)
        m_delegate->textViewDidChangeTypingAttributes(notification);
    Platform::NotificationCenter::defaultCenter().post(notification);
}

void VKTTextView::willMakeChange()
{
    if (m_madeFirstChange)
        return;
    if (m_delegate)
        m_delegate->textViewDidBeginEditing(this);
    m_madeFirstChange = true;
}

void VKTTextView::didMakeChange()
{
    if (m_delegate)
        m_delegate->textViewDidChange(this);
}

void VKTTextView::finishEdit(const QString &routine)
{
    m_currentAction.clear();
    m_previousAction = m_funnelledTextAction.isEmpty() ? routine : m_funnelledTextAction;
    m_funnelledTextAction.clear();
}

void VKTTextView::didApplyEdit(const QList<VKTTextTransformationPtr> &transformations,
                               quint64 caret, quint64 affinity, const QString &routine)
{
    m_transformationLog->pushTransformations(transformations);
    if (m_delegate)
        m_delegate->didChangeWithTransformations(this, transformations);
    m_textWebView->resetGeometries();
    invalidateCharacterCoordinates();
    setSelectedRange(VKTNaturalRangeMake(caret, 0), affinity, false);
    // The edited layout has no geometry yet: the caret has no rectangle to scroll to until the
    // page has measured it (a paste or a Return below the view's bottom left the caret out of
    // sight).
    if (m_textWebView->hasCurrentGeometry())
        scrollSelectionIntoView();
    else
        m_scrollsSelectionWhenMeasured = true;
    didMakeChange();
    if (hasMarkedText())
        setMarkedCodeUnitRange({ Platform::NotFound, 0 });
    finishEdit(routine);
}

void VKTTextView::insertText(const QString &text, Platform::Range replacementRange)
{
    const QString routine = u"insertText:replacementRange:"_s;
    const InputHold hold(this);
    const auto table = lookupTable();
    if (!m_contentEditable || m_selectedRange.location == editingNoPosition || !table
        || text.isEmpty()) {
        m_funnelledTextAction.clear();
        return;
    }
    m_currentAction = m_funnelledTextAction.isEmpty() ? routine : m_funnelledTextAction;
    const Platform::Range codeUnits = replacementRange.location == Platform::NotFound
        ? selectedCodeUnitRange()
        : replacementRange;
    const VKTNaturalRange n = table->naturalRangeForCodeUnitRange(codeUnits);
    if (n.location == editingNoPosition || (n.length > 0 && table->naturalRangeIsUndeletable(n))) {
        finishEdit(routine);
        return;
    }
    const quint64 undeletable = table->numberOfUndeletableIndexesInNaturalRange(n);
    const quint64 lengthBefore = table->naturalLength();
    // The typed style goes with the text where it is not the style the text would take anyway.
    // An empty text has no style to compare with (its selection style is the typing style
    // itself): the web view compares with the style of the place the text goes to.
    std::optional<Platform::TextAttributes> typingAttributes;
    if (n.length == 0
        && (lengthBefore == 0 || actionMaintainsTypingAttributes(m_previousAction)
            || !m_selectionStyleInfo
            || m_typingAttributes != m_selectionStyleInfo->typingAttributes()))
        typingAttributes = m_typingAttributes;
    QPointer<VKTTextView> self(this);
    m_textWebView->transformNaturalRange(
        n, text,
        [self, n, undeletable, routine, lengthBefore](VKTEncodedDOMRange after, qint64 delta) {
            if (!self)
                return;
            VKTTextView &view = *self;
            const auto newTable = view.lookupTable();
            VKTNaturalRange ra = newTable
                ? VKTHTMLLookupTableEncodedDOMRange::naturalRangeForEncodedDOMRange(
                    *newTable, after, view.mainFrameDocument())
                : VKTNaturalRangeMakeNone();
            if (ra.location == editingNoPosition || !newTable) {
                // The text has changed: the log must know it even when the range after names
                // nothing, or every stored position after it would move wrongly. The change of
                // length says how long the new text is.
                const quint64 lengthAfter = newTable ? newTable->naturalLength() : lengthBefore;
                ra = VKTNaturalRangeMake(n.location,
                                         lengthAfter + n.length >= lengthBefore
                                             ? lengthAfter + n.length - lengthBefore
                                             : 0);
                delta = 0;
            }
            view.willMakeChange();
            const quint64 lengthAfter = delta >= 0 || quint64(-delta) <= ra.length
                ? quint64(qint64(ra.length) + delta)
                : ra.length;
            VKTTextTransformationPtr transformation;
            bool replacement = true;
            if (ra.location < n.location) {
                transformation = std::make_shared<VKTReplaceTextTransformation>(
                    VKTNaturalRangeMake(ra.location, n.location - ra.location + n.length),
                    lengthAfter);
            } else if (n.length > 0) {
                transformation = std::make_shared<VKTReplaceTextTransformation>(n, lengthAfter);
            } else {
                transformation
                    = std::make_shared<VKTInsertTextTransformation>(n.location, lengthAfter);
                replacement = false;
            }
            QList<VKTTextTransformationPtr> list { transformation };
            if (undeletable != 0 && replacement)
                list = std::static_pointer_cast<VKTReplaceTextTransformation>(transformation)
                           ->transformationsWithUndeletableLocationCount(undeletable);
            view.didApplyEdit(list, VKTMaxNaturalRange(ra), editingUpstream, routine);
        },
        [self, routine] {
            if (!self)
                return;
            Platform::Application::shared().beep();
            self->finishEdit(routine);
        },
        typingAttributes);
}

void VKTTextView::deleteFunnel(bool forward)
{
    const QString routine = u"deleteFunnel:"_s;
    const InputHold hold(this);
    const auto table = lookupTable();
    if (!m_contentEditable || m_selectedRange.location == editingNoPosition || !table) {
        m_funnelledTextAction.clear();
        if (m_delegate) {
            if (forward)
                m_delegate->textViewDidDeleteForwardWithoutTextSelection(this);
            else
                m_delegate->textViewDidDeleteBackwardWithoutTextSelection(this);
        }
        return;
    }
    m_currentAction = m_funnelledTextAction.isEmpty() ? routine : m_funnelledTextAction;
    const VKTNaturalRange s = m_selectedRange;
    if (s.length == 0 && (forward ? s.location >= naturalLength() : s.location == 0)) {
        if (m_overlayView)
            m_overlayView->startCaretTimer();
        finishEdit(routine);
        return;
    }
    const VKTNaturalRange d = s.length > 0 ? s
        : forward                          ? VKTNaturalRangeMake(s.location, 1)
                                           : VKTNaturalRangeMake(s.location - 1, 1);
    if (table->naturalRangeIsUndeletable(d)) {
        finishEdit(routine);
        return;
    }
    const quint64 undeletable = table->numberOfUndeletableIndexesInNaturalRange(d);
    QPointer<VKTTextView> self(this);
    m_textWebView->transformNaturalRange(
        d, std::nullopt,
        [self, d, undeletable, routine](VKTEncodedDOMRange after, qint64) {
            if (!self)
                return;
            VKTTextView &view = *self;
            const auto newTable = view.lookupTable();
            const VKTNaturalRange ra = newTable
                ? VKTHTMLLookupTableEncodedDOMRange::naturalRangeForEncodedDOMRange(
                    *newTable, after, view.mainFrameDocument())
                : VKTNaturalRangeMakeNone();
            // The page kept the text: nothing was deleted.
            if (ra == d) {
                view.finishEdit(routine);
                return;
            }
            view.willMakeChange();
            auto deletion = std::make_shared<VKTDeleteTextTransformation>(d);
            QList<VKTTextTransformationPtr> list { deletion };
            if (undeletable != 0)
                list = deletion->transformationsWithUndeletableLocationCount(undeletable);
            view.didApplyEdit(list, d.location, view.m_selectionAffinity, routine);
        },
        [self, routine] {
            if (self)
                self->finishEdit(routine);
        });
}

// A style request from the selection's runs: the styled text of the selection enumerated by all
// its attributes or by its font, each run's converted attributes over the run's encoded range.
void VKTTextView::applyToSelectionRuns(
    const std::function<Platform::TextAttributes(const Platform::TextAttributes &)> &convert,
    bool byFont)
{
    const auto table = std::dynamic_pointer_cast<VKTHTMLLookupTable>(lookupTable());
    const std::optional<Platform::AttributedString> styled
        = m_textWebView->attributedStringForNaturalRange(m_selectedRange);
    if (!table || !styled)
        return;
    const qint64 offset = table->codeUnitRangeForNaturalRange(m_selectedRange).location;
    QList<Platform::TextAttributes> request;
    // The requests made so far by their encoded range: only those can equal a new one, so a
    // selection of many runs is not compared with every earlier run.
    std::map<std::array<qint64, 6>, QList<qsizetype>> requestsByRange;
    const auto addRun = [&](Platform::TextAttributes attributes, Platform::Range run) {
        const Platform::Range codeUnits { run.location + offset, run.length };
        const VKTNaturalRange natural = table->naturalRangeForCodeUnitRange(codeUnits);
        if (natural.location == editingNoPosition) {
            TAVREL_LOG(lcTextViewUI, Warning).noquote()
                << u"Failed to get natural range for code unit range %1"_s.arg(
                       codeUnits.toString());
            return;
        }
        const VKTEncodedDOMRange encoded
            = VKTHTMLLookupTableEncodedDOMRange::encodedDOMRangeForNaturalRange(
                *table, natural, mainFrameDocument());
        if (encoded.startElementID == VKTNoElementID) {
            TAVREL_LOG(lcTextViewUI, Warning).noquote()
                << u"Failed to get encoded DOM range for natural range %1"_s.arg(
                       VKTStringFromNaturalRange(natural));
            return;
        }
        attributes.insert(VKTEncodedDOMRangesAttributeName,
                          QVariantList { QVariant::fromValue(encoded) });
        // Equal requests collapse, as in a set.
        QList<qsizetype> &same = requestsByRange[{
            encoded.startElementID, encoded.startTextNodeIndex, encoded.startOffset,
            encoded.endElementID, encoded.endTextNodeIndex, encoded.endOffset }];
        for (const qsizetype index : std::as_const(same)) {
            if (request.at(index) == attributes)
                return;
        }
        same.append(request.size());
        request.append(attributes);
    };
    if (byFont) {
        styled->enumerateAttribute(
            Platform::FontAttributeName, styled->range(), 0,
            [&](const QVariant &font, Platform::Range run, bool &) {
                if (!font.isValid()) {
                    TAVREL_LOG(lcTextViewUI, Warning).noquote()
                        << u"Empty value for range %1"_s.arg(run.toString());
                    return;
                }
                addRun(convert(Platform::TextAttributes { { Platform::FontAttributeName, font } }),
                       run);
            });
    } else {
        styled->enumerateAttributes(
            styled->range(), 0,
            [&](const Platform::TextAttributes &attributes, Platform::Range run, bool &) {
                if (attributes.isEmpty()) {
                    TAVREL_LOG(lcTextViewUI, Warning).noquote()
                        << u"Empty attributes for range %1"_s.arg(run.toString());
                    return;
                }
                addRun(convert(attributes), run);
            });
    }
    if (!request.isEmpty())
        applyStyleInfo(VKTTextStyleInfo(request));
}

void VKTTextView::changeAttributes(const AttributesConversion &convertAttributes)
{
    if (!m_contentEditable || !convertAttributes)
        return;
    if (m_selectedRange.length > 0)
        applyToSelectionRuns(convertAttributes, false);
    else
        setTypingAttributes(convertAttributes(m_typingAttributes));
}

void VKTTextView::changeFont(const FontConversion &convertFont)
{
    if (!m_contentEditable || !convertFont)
        return;
    const auto converted = [&](const Platform::TextAttributes &attributes) {
        const Platform::Font font
            = convertFont(attributes.value(Platform::FontAttributeName).value<Platform::Font>());
        return Platform::TextAttributes { { Platform::FontAttributeName,
                                            QVariant::fromValue(font) } };
    };
    if (m_selectedRange.length > 0) {
        applyToSelectionRuns(converted, true);
    } else {
        Platform::TextAttributes attributes = m_typingAttributes;
        attributes.insert(Platform::FontAttributeName,
                          converted(attributes).value(Platform::FontAttributeName));
        setTypingAttributes(attributes);
    }
}

void VKTTextView::underline()
{
    if (!m_contentEditable)
        return;
    // The first character (the typing style) decides for the whole selection.
    const int value = m_typingAttributes.value(Platform::UnderlineStyleAttributeName).toInt() == 0
        ? Platform::UnderlineStyle::Single
        : 0;
    if (m_selectedRange.length > 0) {
        applyToSelectionRuns(
            [value](const Platform::TextAttributes &) {
                return Platform::TextAttributes { { Platform::UnderlineStyleAttributeName,
                                                    value } };
            },
            true);
    } else {
        Platform::TextAttributes attributes = m_typingAttributes;
        attributes.insert(Platform::UnderlineStyleAttributeName, value);
        setTypingAttributes(attributes);
    }
}

void VKTTextView::changeAlignment(int alignment)
{
    if (!m_contentEditable)
        return;
    QVariantList ranges;
    if (m_selectedRange.length > 0) {
        const auto table = lookupTable();
        const VKTEncodedDOMRange encoded = table
            ? VKTHTMLLookupTableEncodedDOMRange::encodedDOMRangeForNaturalRange(
                *table, m_selectedRange, mainFrameDocument())
            : VKTEncodedDOMRangeMakeNone();
        if (encoded.startElementID == VKTNoElementID) {
            TAVREL_LOG(lcTextViewUI, Warning).noquote()
                << u"Failed to get encoded DOM range for natural range %1"_s.arg(
                       VKTStringFromNaturalRange(m_selectedRange));
            return;
        }
        ranges.append(QVariant::fromValue(encoded));
    } else {
        ranges = m_typingAttributes.value(VKTEncodedDOMRangesAttributeName).toList();
        if (ranges.isEmpty())
            return;
    }
    Platform::ParagraphStyle paragraph;
    paragraph.setAlignment(Platform::TextAlignment(alignment));
    applyStyleInfo(VKTTextStyleInfo(Platform::TextAttributes {
        { VKTEncodedDOMRangesAttributeName, ranges },
        { Platform::ParagraphStyleAttributeName, QVariant::fromValue(paragraph) } }));
}

void VKTTextView::applyStyleInfo(const VKTTextStyleInfo &styleInfo)
{
    const InputHold hold(this);
    QPointer<VKTTextView> self(this);
    m_textWebView->applyStyleInfo(
        styleInfo,
        [self] {
            if (!self)
                return;
            self->willMakeChange();
            self->updateTypingAttributes();
            if (self->m_delegate)
                self->m_delegate->textViewDidApplyTypingAttributes(self);
            self->m_textWebView->resetGeometries();
            self->invalidateCharacterCoordinates();
            if (self->m_overlayView)
                self->m_overlayView->reloadOverlays();
            self->didMakeChange();
        },
        [] { Platform::Application::shared().beep(); });
}
