// The text view's responder commands (movement, extension, editing keys) and its side of the
// input method.
#include "TextViewUI/VKTTextView.h"

#include "MarginUI/VKTOverlayView.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Event.h"
#include "Platform/AppKit/ModifierSource.h"
#include "Platform/Foundation/Log.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "TextViewUI/TextViewUILogging.h"
#include "TextViewUI/VKTTextActionBar.h"
#include "TextViewUI/VKTTextViewDelegate.h"
#include "TextViewUI/VKTTextWebView.h"

using namespace Qt::StringLiterals;

namespace {

// The selection counts in unsigned natural positions, so the platform's NotFound is cast once here
// and compared without mixing signs.
constexpr quint64 commandsNoPosition = quint64(Platform::NotFound);
// Affinity settles which line a location at a soft wrap belongs to: upstream is the end of the
// line before the wrap, downstream the start of the line after it.
constexpr quint64 commandsUpstream = 0;
constexpr quint64 commandsDownstream = 1;

} // namespace

// Commands that finish within their handler go through the helper below. Typing and deleting are
// registered directly: they leave their name in m_funnelledTextAction, and the edit sets the
// current and previous action itself, since its result arrives in a callback.
void VKTTextView::registerCommands()
{
    // The name and the body are captured by value because the handlers outlive this call.
    const auto command = [this](const char *selector, std::function<void()> body) {
        const QString name = QString::fromLatin1(selector);
        addActionHandler(name, [this, name, body = std::move(body)](QObject *) {
            // The bookkeeping of every command: current while it runs, previous once it ended.
            m_currentAction = name;
            // While the body runs, m_previousAction still names the command before this one.
            // Vertical moves depend on that to tell whether they continue a run.
            body();
            m_currentAction.clear();
            m_previousAction = name;
        });
    };
    command("moveLeft:", [this] { moveLeft(); });
    command("moveRight:", [this] { moveRight(); });
    command("moveUp:", [this] { moveUp(); });
    command("moveDown:", [this] { moveDown(); });
    command("moveWordLeft:", [this] { moveWordLeft(); });
    command("moveWordRight:", [this] { moveWordRight(); });
    command("moveToLeftEndOfLine:", [this] { moveToLeftEndOfLine(); });
    command("moveToRightEndOfLine:", [this] { moveToRightEndOfLine(); });
    command("moveToBeginningOfDocument:", [this] { moveToBeginningOfDocument(); });
    command("moveToEndOfDocument:", [this] { moveToEndOfDocument(); });
    command("moveLeftAndModifySelection:", [this] { moveLeftAndModifySelection(); });
    command("moveRightAndModifySelection:", [this] { moveRightAndModifySelection(); });
    command("moveUpAndModifySelection:", [this] { moveUpAndModifySelection(); });
    command("moveDownAndModifySelection:", [this] { moveDownAndModifySelection(); });
    command("moveWordLeftAndModifySelection:", [this] { moveWordLeftAndModifySelection(); });
    command("moveWordRightAndModifySelection:", [this] { moveWordRightAndModifySelection(); });
    command("moveToLeftEndOfLineAndModifySelection:",
            [this] { moveToLeftEndOfLineAndModifySelection(); });
    command("moveToRightEndOfLineAndModifySelection:",
            [this] { moveToRightEndOfLineAndModifySelection(); });
    command("moveToBeginningOfDocumentAndModifySelection:",
            [this] { moveToBeginningOfDocumentAndModifySelection(); });
    command("moveToEndOfDocumentAndModifySelection:",
            [this] { moveToEndOfDocumentAndModifySelection(); });
    command("selectAll:", [this] { selectAll(); });
    // These commands have empty bodies but still go through the bookkeeping, so each becomes
    // m_previousAction. A tab between two moveUp: commands therefore ends their run, although no
    // text changes.
    command("insertNewlineIgnoringFieldEditor:", [] {});
    command("insertTab:", [] {});
    command("insertTabIgnoringFieldEditor:", [] {});
    // Registered without the helper, so a line break leaves both the current and the previous
    // action as they were.
    addActionHandler(u"insertLineBreak:"_s, [](QObject *) {});
    // A scroll is recorded as the previous action too, so the next moveUp: or moveDown: prepares
    // its starting position afresh.
    command("scrollPageUp:", [this] { m_textWebView->scrollPageUp(); });
    command("scrollPageDown:", [this] { m_textWebView->scrollPageDown(); });
    command("scrollToBeginningOfDocument:",
            [this] { m_textWebView->scrollToBeginningOfDocument(); });
    command("scrollToEndOfDocument:", [this] { m_textWebView->scrollToEndOfDocument(); });
    // Written out in full because the helper's bodies get no sender, and this command has to pass
    // its sender on to the next responder.
    addActionHandler(u"quickLookPreviewItems:"_s, [this](QObject *sender) {
        m_currentAction = u"quickLookPreviewItems:"_s;
        if (Platform::Responder *next = nextResponder())
            next->tryToPerform(u"quickLookPreviewItems:"_s, sender);
        m_currentAction.clear();
        m_previousAction = u"quickLookPreviewItems:"_s;
    });
    // Without a sender the text is empty, and insertText then just clears the funnelled name and
    // returns. The NotFound location means that the current selection is replaced.
    addActionHandler(u"insertText:"_s, [this](QObject *sender) {
        m_funnelledTextAction = u"insertText:"_s;
        // The text travels as the sender's "string" property.
        insertText(sender ? sender->property("string").toString() : QString(),
                   { Platform::NotFound, 0 });
    });
    // The funnelled name ends up in m_previousAction, where actionMaintainsTypingAttributes()
    // recognises it: the text typed after a Return keeps the typing style.
    addActionHandler(u"insertNewline:"_s, [this](QObject *) {
        m_funnelledTextAction = u"insertNewline:"_s;
        insertText(u"\n"_s, { Platform::NotFound, 0 });
    });
    command("underline:", [this] { underline(); });
    // The number is cast to Platform::TextAlignment in changeAlignment(), so 0, 1 and 2 must stay
    // in step with that enumeration.
    command("alignLeft:", [this] { changeAlignment(0); });
    command("alignRight:", [this] { changeAlignment(1); });
    command("alignCenter:", [this] { changeAlignment(2); });
    registerFontCommands();
    registerPasteboardCommands();
    // Recorded as insertText:, so the commands that follow treat a timestamp like typed text.
    addActionHandler(u"insertTimestamp:"_s, [this](QObject *) {
        m_funnelledTextAction = u"insertText:"_s;
        insertText(VKTTextWebView::timestampString(), { Platform::NotFound, 0 });
    });
    addActionHandler(u"deleteBackward:"_s, [this](QObject *) {
        m_funnelledTextAction = u"deleteBackward:"_s;
        deleteFunnel(false);
    });
    addActionHandler(u"deleteForward:"_s, [this](QObject *) {
        m_funnelledTextAction = u"deleteForward:"_s;
        deleteFunnel(true);
    });
    // Recorded as deleteBackward: because that name is among the actions that maintain the typing
    // attributes, while delete: is not.
    addActionHandler(u"delete:"_s, [this](QObject *) {
        m_funnelledTextAction = u"deleteBackward:"_s;
        deleteFunnel(false);
    });
}

// --- First responder ------------------------------------------------------------------------

bool VKTTextView::becomeFirstResponderFromInputView()
{
    // The delegate is asked before anything changes, so a refusal leaves the bar, the selection
    // and the caret timer untouched.
    if (m_delegate && !m_delegate->textViewShouldBecomeFirstResponder(this))
        return false;
    if (m_textActionBar && m_contentEditable)
        m_textActionBar->setEnabled(true);
    // Without a selection the view still accepts the focus, but there is no caret to blink.
    if (m_selectedRange.location == commandsNoPosition)
        return true;
    // Ends a selection a drag left unfinished; an unchanged selection announces nothing.
    setSelectedRange(m_selectedRange, m_selectionAffinity, false);
    // A caret blinks just for an empty selection; a selection with a length shows its range
    // instead.
    if (m_selectedRange.length == 0 && m_overlayView)
        m_overlayView->startCaretTimer();
    return true;
}

// Undoes what becoming first responder started and closes the editing session, unless the delegate
// refuses, in which case nothing is touched.
bool VKTTextView::resignFirstResponderFromInputView()
{
    if (m_delegate && !m_delegate->textViewShouldResignFirstResponder(this))
        return false;
    if (m_overlayView)
        m_overlayView->stopCaretTimer();
    updateSelectionTextOverlayFromSelectedRangeAndFirstResponder(false);
    // The end of editing is announced only if willMakeChange() announced a beginning. Clearing the
    // flag lets the first change after the next focus announce a new beginning.
    if (m_madeFirstChange) {
        if (m_delegate)
            m_delegate->textViewDidEndEditing(this);
        m_madeFirstChange = false;
    }
    return true;
}

// --- Input client ---------------------------------------------------------------------------

bool VKTTextView::hasMarkedText() const
{
    // Both tests are needed: setMarkedText() with an empty text stores a real location with length
    // 0, and that counts as no marked text.
    return m_markedCodeUnitRange.location != Platform::NotFound
        && m_markedCodeUnitRange.length != 0;
}

void VKTTextView::setMarkedText(const QString &text, Platform::Range replacementRange)
{
    // Without a replacement location the marked range starts at the selection. With the selection
    // at code unit 7 and a text of three code units it becomes 7 with length 3.
    const qint64 location = replacementRange.location != Platform::NotFound
        ? replacementRange.location
        : selectedCodeUnitRange().location;
    setMarkedCodeUnitRange({ location, qint64(text.size()) });
}

void VKTTextView::unmarkText()
{
    if (hasMarkedText())
        setMarkedCodeUnitRange({ Platform::NotFound, 0 });
}

// The input method counts in code units and the view in natural positions, so the range is checked
// in code units, widened to whole characters through the natural range, and then read. The text
// comes back without attributes.
std::optional<QString> VKTTextView::attributedSubstringForProposedRange(Platform::Range range) const
{
    const auto table = lookupTable();
    if (!table)
        return std::nullopt;
    // The test for an empty text must come first, since length - 1 would wrap around for an
    // unsigned 0.
    const quint64 length = table->codeUnitLength();
    // Unsigned: a location past the last code unit (of an empty text, or negative, too) gives
    // nothing.
    if (length == 0 || quint64(range.location) > length - 1 || range.length < 0)
        return std::nullopt;
    // A range that runs past the end is cut to its overlap with the selection, not to the end of
    // the text. In a text of 10, a request for 6 with length 10 and a selection of 4 with length 4
    // give start 6 and end 8, so 6 with length 2.
    if (quint64(range.location) + quint64(range.length) > length) {
        const Platform::Range selected = selectedCodeUnitRange();
        const quint64 start = std::max(range.location, selected.location);
        const quint64 end
            = std::min(range.location + range.length, selected.location + selected.length);
        // An end before the start means that the request and the selection do not overlap.
        if (selected.location == Platform::NotFound || end < start)
            return std::nullopt;
        range = { qint64(start), qint64(end - start) };
    }
    // Whole composed characters.
    const VKTNaturalRange natural = table->naturalRangeForCodeUnitRange(range);
    if (natural.location == commandsNoPosition)
        return std::nullopt;
    // Where the numbers differ, the range is rebuilt from the natural one, so the text returned
    // can be longer than what was asked for. A caller must not assume the requested length.
    if (natural.location != quint64(range.location) || natural.length != quint64(range.length))
        range = table->codeUnitRangeForNaturalRange(natural);
    const QString substring = table->substringWithCodeUnitRange(range);
    if (substring.isNull())
        return std::nullopt;
    return substring;
}

// The page answers with a natural position, which is converted because the input method expects a
// code unit index. A missing table or a point without a position gives NotFound.
quint64 VKTTextView::characterIndexForPoint(const Platform::Point &point)
{
    const auto table = lookupTable();
    const quint64 natural = m_textWebView->naturalLocationForPoint(point);
    if (!table || natural == commandsNoPosition)
        return commandsNoPosition;
    return table->codeUnitIndexForNaturalIndex(natural);
}

Platform::Rect VKTTextView::firstRectForCharacterRange(Platform::Range range)
{
    TAVREL_LOG(lcTextViewUI, Info).noquote()
        << u"%1 %2"_s.arg(QString::fromLatin1(Q_FUNC_INFO), range.toString());
    return {};
}

// Reads the Shift key as it is at the moment of the call. A caller that already knows the state
// belonging to its key uses the other overload.
void VKTTextView::doCommandBySelector(const QString &selector)
{
    doCommandBySelector(selector,
                        Platform::ModifierSource::currentFlags() & Platform::ModifierFlag::Shift);
}

// The hold covers the whole command, including a wait for the page's layout. Holds are counted, so
// one taken by an edit inside the command does not release the held keys early; they are handled
// when the last hold ends.
void VKTTextView::doCommandBySelector(const QString &selector, bool shiftHeld)
{
    // A command moves the caret the next key starts from.
    const InputHold hold(this);
    if (!respondsToAction(selector)) {
        TAVREL_LOG(lcTextViewUI, Info).noquote()
            << u"%1  SELECTOR %2 NOT IMPLEMENTED"_s.arg(QString::fromLatin1(Q_FUNC_INFO), selector);
        Platform::Application::shared().beep();
        return;
    }
    // Moves and scrolls go by lines and carets of the page's layout: one measured a moment ago
    // is awaited, so that a key right after an edit or a resize moves as the text is now.
    if (selector.startsWith("move"_L1) || selector.startsWith("scroll"_L1)
        || selector.startsWith("page"_L1))
        awaitCurrentGeometry();
    // Return with Shift is turned into insertLineBreak:, whose handler is empty, so it inserts
    // nothing.
    if (selector == "insertNewline:"_L1 && shiftHeld) {
        performAction(u"insertLineBreak:"_s, nullptr);
        return;
    }
    // No sender goes along, so a command that needs one, such as changeFont:, does nothing when it
    // comes this way.
    performAction(selector, nullptr);
}

// --- Movement -------------------------------------------------------------------------------

bool VKTTextView::hasSelectionForMovement()
{
    // A missing selection is first looked for in the selected overlays. Only if that finds none
    // does the command beep, and the callers then simply return.
    if (m_selectedRange.location == commandsNoPosition)
        updateSelectedRangeFromSelectedOverlays();
    if (m_selectedRange.location != commandsNoPosition)
        return true;
    Platform::Application::shared().beep();
    return false;
}

// The answer to a move that has nowhere to go: the selection stays and the caret's blinking starts
// again.
void VKTTextView::restartCaretTimer()
{
    if (m_overlayView)
        m_overlayView->startCaretTimer();
}

// The range is set before scrolling, because the scroll goes by the new selection.
void VKTTextView::moveCaretTo(quint64 location, quint64 affinity)
{
    setSelectedRange(VKTNaturalRangeMake(location, 0), affinity, false);
    scrollSelectionIntoView();
}

void VKTTextView::moveLeft()
{
    if (!hasSelectionForMovement())
        return;
    const VKTNaturalRange s = m_selectedRange;
    // A selection collapses to its start without a further step: 5 with length 3 gives a caret at
    // 5, while a caret at 5 goes to 4.
    if (s.length > 0)
        moveCaretTo(s.location, commandsDownstream);
    else if (s.location > 0)
        moveCaretTo(s.location - 1, commandsDownstream);
    else
        restartCaretTimer();
}

void VKTTextView::moveRight()
{
    if (!hasSelectionForMovement())
        return;
    const VKTNaturalRange s = m_selectedRange;
    const quint64 end = VKTMaxNaturalRange(s);
    // A selection collapses to its end: 5 with length 3 gives a caret at 8. The test for the end
    // of the text uses >=, so a stale caret beyond the text does not move further out.
    if (s.length > 0)
        moveCaretTo(end, commandsDownstream);
    else if (end >= naturalLength())
        restartCaretTimer();
    else
        moveCaretTo(end + 1, commandsDownstream);
}

void VKTTextView::moveVertically(bool up)
{
    if (!hasSelectionForMovement())
        return;
    // Both directions start from the selection's start, even when it has a length.
    const quint64 start = m_selectedRange.location;
    // The starting position is prepared once for a run of vertical moves. Preparing it at every
    // step would make each line the new reference and lose the one the run began with.
    if (m_previousAction != "moveUp:"_L1 && m_previousAction != "moveDown:"_L1)
        m_textWebView->prepareForMoveUpOrDownFromNaturalLocation(start, m_selectionAffinity);
    const quint64 target = up
        ? m_textWebView->naturalLocationAboveNaturalLocation(start, m_selectionAffinity)
        : m_textWebView->naturalLocationBelowNaturalLocation(start, m_selectionAffinity);
    if (target == commandsNoPosition)
        restartCaretTimer();
    else
        moveCaretTo(target, m_selectionAffinity);
}

void VKTTextView::moveUp()
{
    moveVertically(true);
}

void VKTTextView::moveDown()
{
    moveVertically(false);
}

void VKTTextView::moveWord(bool forward)
{
    const auto table = lookupTable();
    // The selection is checked first, so a missing one beeps, while a missing table ends the move
    // silently. The word is searched from the selection's start in both directions.
    if (!hasSelectionForMovement() || !table)
        return;
    moveCaretTo(table->nextWordFromNaturalIndex(m_selectedRange.location, forward),
                commandsDownstream);
}

void VKTTextView::moveWordLeft()
{
    moveWord(false);
}

void VKTTextView::moveWordRight()
{
    moveWord(true);
}

// Finds the line of the selection's start or end. For a range the affinity points into the range:
// downstream at the start, upstream at the end. A range ending exactly at a wrap thus gives the
// line it ends on, not the next one. A caret keeps its own affinity.
VKTNaturalRange VKTTextView::lineForMovement(bool start)
{
    const VKTNaturalRange s = m_selectedRange;
    const quint64 affinity
        = s.length > 0 ? (start ? commandsDownstream : commandsUpstream) : m_selectionAffinity;
    return m_textWebView->naturalRangeForLineContainingNaturalLocation(
        start ? s.location : VKTMaxNaturalRange(s), affinity);
}

void VKTTextView::moveToLeftEndOfLine()
{
    if (!hasSelectionForMovement())
        return;
    const VKTNaturalRange line = lineForMovement(true);
    // A caret already at the line's start stays. A selection that begins there has a length, so it
    // is not equal and still collapses to its start.
    if (line.location == commandsNoPosition
        || VKTNaturalRangeMake(line.location, 0) == m_selectedRange)
        restartCaretTimer();
    else
        moveCaretTo(line.location, commandsDownstream);
}

void VKTTextView::moveToRightEndOfLine()
{
    if (!hasSelectionForMovement())
        return;
    const VKTNaturalRange line = lineForMovement(false);
    if (line.location == commandsNoPosition)
        restartCaretTimer();
    else
        moveCaretTo(VKTMaxNaturalRange(line), commandsUpstream);
}

void VKTTextView::moveToBeginningOfDocument()
{
    if (hasSelectionForMovement())
        moveCaretTo(0, commandsDownstream);
}

void VKTTextView::moveToEndOfDocument()
{
    if (hasSelectionForMovement())
        moveCaretTo(naturalLength(), commandsDownstream);
}

// --- Extension ------------------------------------------------------------------------------

void VKTTextView::extendSelection(quint64 start, quint64 end, quint64 movement, quint64 affinity)
{
    // The subtraction below is unsigned, so start must not exceed end; callers whose moving end
    // can cross the fixed one swap them first.
    m_selectionFocusMovement = movement;
    setSelectedRange(VKTNaturalRangeMake(start, end - start), affinity, false);
    scrollSelectionIntoView();
}

void VKTTextView::moveLeftAndModifySelection()
{
    if (!hasSelectionForMovement())
        return;
    quint64 s = m_selectedRange.location;
    quint64 e = VKTMaxNaturalRange(m_selectedRange);
    // m_selectionFocus names the end that moves: 1 the start, 2 the end, 0 not chosen yet. The
    // first step left chooses the start, provided there is text before it.
    if (s > 0 && m_selectionFocus == 0)
        m_selectionFocus = 1;
    // With the start moving, 3 to 7 grows to 2 to 7. With the end moving, the same key shrinks it
    // to 3 to 6.
    if (s > 0 && m_selectionFocus == 1)
        --s;
    else if (e > s && m_selectionFocus == 2)
        --e;
    extendSelection(s, e, 1, commandsDownstream);
}

void VKTTextView::moveRightAndModifySelection()
{
    if (!hasSelectionForMovement())
        return;
    quint64 s = m_selectedRange.location;
    quint64 e = VKTMaxNaturalRange(m_selectedRange);
    const quint64 n = naturalLength();
    // The mirror case: the first step right chooses the end, unless the selection already reaches
    // the end of the text.
    if (e < n && m_selectionFocus == 0)
        m_selectionFocus = 2;
    // A moving start shrinks the selection, 3 to 7 becoming 4 to 7, and stops when it meets the
    // end.
    if (e > s && m_selectionFocus == 1)
        ++s;
    else if (m_selectionFocus == 2 && e < n)
        ++e;
    extendSelection(s, e, 2, commandsDownstream);
}

void VKTTextView::moveVerticallyAndModifySelection(bool up)
{
    if (!hasSelectionForMovement())
        return;
    quint64 s = m_selectedRange.location;
    quint64 e = VKTMaxNaturalRange(m_selectedRange);
    if (up && s > 0 && m_selectionFocus == 0)
        m_selectionFocus = 1;
    if (!up && e < naturalLength() && m_selectionFocus == 0)
        m_selectionFocus = 2;
    // While no end is chosen, the start serves as the reference for the line above or below.
    const quint64 moving = m_selectionFocus == 2 ? e : s;
    // Only the extending commands continue this run, so going from moveUp: to its extending form
    // prepares the position again.
    if (m_previousAction != "moveUpAndModifySelection:"_L1
        && m_previousAction != "moveDownAndModifySelection:"_L1)
        m_textWebView->prepareForMoveUpOrDownFromNaturalLocation(moving, m_selectionAffinity);
    const quint64 p = up
        ? m_textWebView->naturalLocationAboveNaturalLocation(moving, m_selectionAffinity)
        : m_textWebView->naturalLocationBelowNaturalLocation(moving, m_selectionAffinity);
    if (p == commandsNoPosition) {
        restartCaretTimer();
        return;
    }
    if (m_selectionFocus == 1)
        s = p;
    else if (m_selectionFocus == 2)
        e = p;
    // The moving end has passed the fixed one. With 10 to 15 and the end moving, a step up to 4
    // gives 10 and 4; swapped, the selection is 4 to 10 and the start now moves, with 10 still
    // fixed.
    if (up && e < s) {
        std::swap(s, e);
        m_selectionFocus = 1;
    } else if (!up && s > e) {
        std::swap(s, e);
        m_selectionFocus = 2;
    }
    extendSelection(s, e, up ? 1 : 2, commandsDownstream);
}

void VKTTextView::moveUpAndModifySelection()
{
    moveVerticallyAndModifySelection(true);
}

void VKTTextView::moveDownAndModifySelection()
{
    moveVerticallyAndModifySelection(false);
}

void VKTTextView::moveWordAndModifySelection(bool forward)
{
    const auto table = lookupTable();
    if (!hasSelectionForMovement() || !table)
        return;
    quint64 s = m_selectedRange.location;
    quint64 e = VKTMaxNaturalRange(m_selectedRange);
    if (!forward && s > 0 && m_selectionFocus == 0)
        m_selectionFocus = 1;
    if (forward && e < naturalLength() && m_selectionFocus == 0)
        m_selectionFocus = 2;
    // With no end chosen, the selection's end is the one that moves.
    if (m_selectionFocus == 1)
        s = table->nextWordFromNaturalIndex(s, forward);
    else
        e = table->nextWordFromNaturalIndex(e, forward);
    // A word step can jump over the fixed end. From 10 to 12 with the end moving, a step back to 6
    // becomes 6 to 10, and the focus changes to the start.
    if (e < s) {
        std::swap(s, e);
        m_selectionFocus = forward ? 2 : 1;
    }
    extendSelection(s, e, forward ? 2 : 1, commandsDownstream);
}

void VKTTextView::moveWordLeftAndModifySelection()
{
    moveWordAndModifySelection(false);
}

void VKTTextView::moveWordRightAndModifySelection()
{
    moveWordAndModifySelection(true);
}

void VKTTextView::moveToLeftEndOfLineAndModifySelection()
{
    if (!hasSelectionForMovement())
        return;
    const VKTNaturalRange line = lineForMovement(true);
    // The location is tested first, as a line that was not found has no start to compare with.
    if (line.location == commandsNoPosition
        || VKTNaturalRangeMake(line.location, 0) == m_selectedRange) {
        restartCaretTimer();
        return;
    }
    const quint64 e = VKTMaxNaturalRange(m_selectedRange);
    // The selection's end stays fixed. The minimum keeps the unsigned length from wrapping: a line
    // start beyond the end gives length 0.
    setSelectedRange(VKTNaturalRangeMake(line.location, e - std::min(e, line.location)),
                     commandsDownstream, false);
    scrollSelectionIntoView();
}

void VKTTextView::moveToRightEndOfLineAndModifySelection()
{
    if (!hasSelectionForMovement())
        return;
    const VKTNaturalRange line = lineForMovement(false);
    const quint64 lineEnd = VKTMaxNaturalRange(line);
    // The line's end was computed before it is known that a line was found, so the location test
    // has to come before its use.
    if (line.location == commandsNoPosition || VKTNaturalRangeMake(lineEnd, 0) == m_selectedRange) {
        restartCaretTimer();
        return;
    }
    const quint64 s = m_selectedRange.location;
    // Upstream affinity ties the new end to this line where the text wraps.
    setSelectedRange(VKTNaturalRangeMake(s, lineEnd - std::min(lineEnd, s)), commandsUpstream,
                     false);
    scrollSelectionIntoView();
}

void VKTTextView::moveToBeginningOfDocumentAndModifySelection()
{
    if (!hasSelectionForMovement())
        return;
    // The start is what moves, whichever end moved before, so a following extension continues from
    // the beginning of the text.
    m_selectionFocus = 1;
    extendSelection(0, VKTMaxNaturalRange(m_selectedRange), 1, commandsDownstream);
}

void VKTTextView::moveToEndOfDocumentAndModifySelection()
{
    if (!hasSelectionForMovement())
        return;
    // The end becomes the moving one, and the selection's start stays fixed.
    m_selectionFocus = 2;
    extendSelection(m_selectedRange.location, naturalLength(), 2, commandsUpstream);
}

// Needs no earlier selection and does not scroll, so the visible part of the text stays in place.
// An empty text gives a caret at 0.
void VKTTextView::selectAll()
{
    setSelectedRange(VKTNaturalRangeMake(0, naturalLength()), commandsDownstream, false);
}
