#pragma once

#include "Externals/WZFoundation/Views/WZView.h"
#include "MarginUI/VKTOverlayView.h"
#include "MarginUI/VKTOverlayViewDataSource.h"
#include "MarginUI/VKTOverlayViewDelegate.h"
#include "Platform/AppKit/DraggingDestination.h"
#include "Platform/AppKit/DraggingSource.h"
#include "Platform/Foundation/Range.h"
#include "Platform/Foundation/Rect.h"
#include "Platform/Text/AttributedString.h"
#include "Positions/VKTHTMLRange.h"
#include "Positions/VKTNaturalRange.h"
#include "TextView/VKTTextStyleInfo.h"
#include "TextViewUI/VKTTextWebViewDelegate.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class VKTHTMLLookupTable;
class VKTTextInputView;
class VKTTextActionBar;
class VKTTextLocator;
class VKTTextLookupTable;
class VKTTextOverlay;
class VKTTextTransformation;
class VKTTextTransformationLog;
class VKTTextViewDelegate;
class VKTTextViewOverlayDataSource;
class VKTTextViewOverlayDelegate;
class VKTTextWebView;

namespace Platform {
class Error;
class Menu;
class UserInterfaceItem;
namespace DOM {
class Document;
}
} // namespace Platform

/*!
    \brief The editable surface of a QHTML2 text (text documents, memos, comments): a text web
    view that renders the page, an overlay view over its visible part that draws the selection,
    the caret and the owner's overlays and does all mouse work on the text, and a text input
    view on top that holds the keyboard focus.

    The selection is the view's own natural range (composed characters), independent of the
    page's selection; every conversion to code units or HTML ranges goes through the loaded
    page's lookup table. Geometry comes from the web view's measured layout (no page round
    trip): until a layout is measured there is none, and scrolling routines then do nothing.

    Coordinates of the document, the view port and the overlays' location rectangle are the
    page's document coordinates (CSS pixels); the overlay view maps them onto its own bounds,
    so a zoom scales them.

    Owners set delegate(), overlayDelegate() and overlayDataSource() (none is owned; clear them
    before destroying the object), then load a page.

    \note Main thread only (the web view asserts it).
*/
class VKTTextView : public WZView,
                    public VKTTextWebViewDelegate,
                    public VKTOverlayViewDataSource,
                    public VKTOverlayViewDelegate,
                    public Platform::DraggingDestination,
                    public Platform::DraggingSource
{
    Q_OBJECT
    TAVREL_OBJECT(VKTTextView, WZView)

public:
    using Completion = std::function<void()>;
    using Failure = std::function<void(const Platform::Error &)>;

    explicit VKTTextView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTTextView() override;

    // --- Structure ----------------------------------------------------------------------

    VKTTextWebView *textWebView() const { return m_textWebView; }
    VKTOverlayView *overlayView() const { return m_overlayView; }
    VKTTextInputView *textInputView() const { return m_textInputView; }
    // The tint that exists only while the view is disabled.
    QWidget *disabledOverlayView() const { return m_disabledOverlayView; }
    const std::shared_ptr<VKTTextTransformationLog> &transformationLog() const
    {
        return m_transformationLog;
    }

    VKTTextViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTTextViewDelegate *delegate) { m_delegate = delegate; }
    VKTTextViewOverlayDelegate *overlayDelegate() const { return m_overlayDelegate; }
    void setOverlayDelegate(VKTTextViewOverlayDelegate *delegate) { m_overlayDelegate = delegate; }
    VKTTextViewOverlayDataSource *overlayDataSource() const { return m_overlayDataSource; }
    void setOverlayDataSource(VKTTextViewOverlayDataSource *dataSource)
    {
        m_overlayDataSource = dataSource;
    }
    // The view's own context menu, shown over the text when the data source gives none; not
    // owned, null by default.
    Platform::Menu *menu() const { return m_menu; }
    void setMenu(Platform::Menu *menu) { m_menu = menu; }

    // --- Loading ------------------------------------------------------------------------

    // A local file with its lookup table (or none: built from the page). A failure logs
    // "Failed to load document with request %1 and text lookup table %2".
    void loadRequestInMainFrame(const QUrl &fileURL, std::shared_ptr<VKTTextLookupTable> table,
                                Completion completion, Failure failure);
    void loadHTMLStringInMainFrame(const QString &html, const QUrl &baseURL, Completion completion,
                                   Failure failure);

    // --- Pass-through queries -----------------------------------------------------------

    QString HTMLString() const;
    QString textForHTMLRange(VKTHTMLRange range);
    QString textForNaturalRange(VKTNaturalRange range);
    std::shared_ptr<VKTHTMLLookupTable> lookupTable() const;
    quint64 naturalLength() const;
    Platform::DOM::Document *mainFrameDocument() const;
    // The link under \a point (in \a view's coordinates, the window's for null), or an empty
    // URL.
    QUrl linkURLAtPoint(const Platform::Point &point, const Platform::View *view);
    QList<Platform::Rect> selectionRects() const;
    void updateOverlayView();

    // --- Geometry and scrolling ---------------------------------------------------------

    // The zero rectangle for the none range and for a range without geometry.
    Platform::Rect boundsForHTMLRange(VKTHTMLRange range);
    // The same from what the page has measured so far: the zero rectangle for a range of a long
    // page not measured yet (the end of its measurement is announced as a new document frame).
    Platform::Rect boundsForHTMLRangeMeasuredNow(VKTHTMLRange range);
    Platform::Rect documentBounds() const;
    Platform::Rect documentFrame() const;
    Platform::Rect viewPortBounds() const;
    void scrollToPoint(const Platform::Point &point);
    Platform::Rect scrollRectForHTMLRange(VKTHTMLRange range);
    Platform::Rect scrollRectForNaturalRange(VKTNaturalRange range);
    void scrollHTMLRangeIntoCenter(VKTHTMLRange range, bool animated);
    // Centres the line at \a position (0 … 1, NaN counting as 1) between the tops of two
    // locators' text; warns "No rectangles" when either has none.
    void scrollToPosition(double position, const VKTTextLocator &locator,
                          const VKTTextLocator &otherLocator, bool animated);
    void scrollSelectionIntoView();
    double scrollLineHeightForFirstLine(bool firstLine, VKTNaturalRange range);
    // The natural location at the top left of the view port; 0 and NotFound mean none.
    quint64 lastScrollLocation() const { return m_lastScrollLocation; }

    // --- Selection ----------------------------------------------------------------------

    VKTNaturalRange selectedRange() const { return m_selectedRange; }
    void setSelectedRange(VKTNaturalRange range) { setSelectedRange(range, 0, false); }
    // The one writer of the selection. Affinity 0 is upstream, 1 downstream.
    void setSelectedRange(VKTNaturalRange range, quint64 affinity, bool stillSelecting);
    quint64 selectionAffinity() const { return m_selectionAffinity; }
    bool stillSelecting() const { return m_stillSelecting; }
    // Which end of an extended selection moves: 0 none, 1 the start, 2 the end.
    quint64 selectionFocus() const { return m_selectionFocus; }
    void setSelectionFocus(quint64 focus) { m_selectionFocus = focus; }
    // The direction of the last extension: 1 towards the start, 2 towards the end.
    quint64 selectionFocusMovement() const { return m_selectionFocusMovement; }
    void setSelectionFocusMovement(quint64 movement) { m_selectionFocusMovement = movement; }
    // Input-method marked text in UTF-16 code units; none is location NotFound.
    Platform::Range markedCodeUnitRange() const { return m_markedCodeUnitRange; }
    void setMarkedCodeUnitRange(Platform::Range range);
    Platform::Range selectedCodeUnitRange() const;
    void setSelectedCodeUnitRange(Platform::Range range);
    VKTHTMLRange selectedHTMLRange() const;
    void setSelectedHTMLRange(VKTHTMLRange range, quint64 affinity, bool stillSelecting);

    // --- State --------------------------------------------------------------------------

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isContentEditable() const { return m_contentEditable; }
    void setContentEditable(bool editable);
    bool madeFirstChange() const { return m_madeFirstChange; }
    QString currentAction() const { return m_currentAction; }
    QString previousAction() const { return m_previousAction; }
    // The flags of the typing attributes (none while they hold no font).
    const std::optional<VKTTextStyleInfoFlags> &typingAttributesStyleInfoFlags() const
    {
        return m_typingAttributesStyleInfoFlags;
    }
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;
    // Whether the general pasteboard holds rich or plain text.
    static bool canReadObjectFromPasteboard();

    // The page with the quotation highlights multiplied over it; null when the document is too
    // large for a screenshot. The page shows only its view port, so the picture is of that.
    QImage screenshot();
    QByteArray screenshotPNGData();

    // --- Overlays -----------------------------------------------------------------------

    // The overlay view's lists without the selection overlay.
    VKTOverlayList overlays() const;
    // Sets the owner's overlays; the selection overlay stays, appended.
    void setOverlays(const VKTOverlayList &overlays);
    VKTOverlayList selectedOverlays() const;
    // Selecting a text overlay ends the text selection.
    void setSelectedOverlays(const VKTOverlayList &overlays);
    VKTOverlayList highlightedOverlays() const;
    void setHighlightedOverlays(const VKTOverlayList &overlays);
    const std::shared_ptr<VKTTextOverlay> &selectionTextOverlay() const
    {
        return m_selectionTextOverlay;
    }
    bool updatingSelectedRangeFromOverlay() const { return m_updatingSelectedRangeFromOverlay; }
    void updateSelectionTextOverlayFromSelectedRange();
    // \a active: the view has the keyboard focus (caret shown, selection colour) or not
    // (no caret, a non-empty selection in the secondary colour).
    void updateSelectionTextOverlayFromSelectedRangeAndFirstResponder(bool active);
    void updateSelectedRangeFromSelectedOverlays();
    void updateOverlayViewFrame();
    // The caret's place on screen may have moved (an edit, a selection, a scroll, a zoom, a
    // new measurement of the page): the input method asks for it again.
    void invalidateCharacterCoordinates();
    quint64 affinityForMouseGeneratedOverlayRange(VKTNaturalRange range);

    // --- The web view's delegate --------------------------------------------------------

    void didChangeViewPortBounds(VKTTextWebView *view, const Platform::Rect &bounds) override;
    void didChangeDocumentFrame(VKTTextWebView *view, const Platform::Rect &frame) override;
    bool isHostViewContentEditableForTextWebView(VKTTextWebView *view) override;
    void nativeDraggingOperationIsActiveInTextWebView(VKTTextWebView *view) override;
    void wantsHostViewToInsertText(VKTTextWebView *view, const QString &text,
                                   VKTNaturalRange range) override;
    void textWebViewDidReloadDiscardedPage(VKTTextWebView *view) override;

    // --- The overlay view's data source -------------------------------------------------

    bool answersTextUnits() const override { return true; }
    QList<Platform::Rect> overlayRectsForRange(VKTOverlayView *view, const QVariant &range,
                                               quint64 affinity) override;
    QVariant positionForRangeFromPoint(VKTOverlayView *view, const Platform::Point &point) override;
    QVariant startPositionForRange(VKTOverlayView *view, const QVariant &range) override;
    QVariant endPositionForRange(VKTOverlayView *view, const QVariant &range) override;
    QVariant rangeFromStartPosition(VKTOverlayView *view, const QVariant &start,
                                    const QVariant &end) override;
    QVariant rangeOfTextOverlayForPoint(VKTOverlayView *view, const Platform::Point &point,
                                        quint64 type) override;
    QVariant selectionAnchorForMousePosition(VKTOverlayView *view,
                                             const QVariant &position) override;
    quint64 selectionAffinityForOverlayView(VKTOverlayView *view) override;
    QVariant validRange(VKTOverlayView *view, const QVariant &proposed,
                        VKTOverlay *overlay) override;
    Platform::DragOperation validateDrop(VKTOverlayView *view, const Platform::DraggingInfo &info,
                                         VKTOverlay *overlay) override;
    bool acceptDrop(VKTOverlayView *view, const Platform::DraggingInfo &info,
                    VKTOverlay *overlay) override;
    Platform::Menu *menuForOverlay(VKTOverlayView *view, VKTOverlay *overlay) override;

    // --- The overlay view's delegate ----------------------------------------------------

    std::optional<QCursor> cursorForMouseMoved(VKTOverlayView *view,
                                               const QMouseEvent &event) override;
    void handleClickAtPoint(VKTOverlayView *view, const Platform::Point &point) override;
    bool shouldStartTextOverlayAtPoint(VKTOverlayView *view, const Platform::Point &point) override;
    VKTTextOverlay *topmostNonCollapsedTextOverlayAtPoint(VKTOverlayView *view,
                                                          const Platform::Point &point) override;
    bool canChangeSelectedOverlays(VKTOverlayView *view) override { return true; }
    void willAddOverlay(VKTOverlayView *view, VKTOverlay *overlay) override;
    void changingOverlays(VKTOverlayView *view, const VKTOverlayList &overlays) override;
    void didChangeOverlays(VKTOverlayView *view, const VKTOverlayList &overlays) override;
    void didAddOverlay(VKTOverlayView *view, VKTOverlay *overlay) override;
    void didRemoveOverlays(VKTOverlayView *view, const VKTOverlayList &overlays) override;
    void didSelectOverlays(VKTOverlayView *view, const VKTOverlayList &overlays) override;
    bool shouldDeselectOverlay(VKTOverlayView *view, VKTOverlay *overlay) override;
    void didHighlightOverlay(VKTOverlayView *view, VKTOverlay *overlay) override;
    void didDoubleClickOverlay(VKTOverlayView *view, VKTOverlay *overlay) override;

    // The text input view took or gave up the keyboard focus.
    void textInputViewDidChangeFocus(bool focused);

    // --- First responder and text input ---------------------------------------------------

    // A window can make the text view its first responder; the keyboard focus goes to the
    // input view (the text view's focus proxy).
    bool acceptsFirstResponder() const override { return true; }
    // The text input view asks before it takes or gives up the focus: the delegate may refuse;
    // taking it ends an unfinished selection and starts the caret blink, giving it up stops the
    // blink and ends an editing cycle (textViewDidEndEditing).
    bool becomeFirstResponderFromInputView();
    bool resignFirstResponderFromInputView();

    // The input method's client. Ranges are UTF-16 code units of the text.
    bool hasMarkedText() const;
    // Marks (the replacement range's location, or the selection's, and the text's length); the
    // text itself does not reach the page.
    void setMarkedText(const QString &text, Platform::Range replacementRange);
    void unmarkText();
    QStringList validAttributesForMarkedText() const { return {}; }
    // The text of \a range in whole composed characters; nothing for a location past the last
    // code unit. A range past the end is cut to the selection.
    std::optional<QString> attributedSubstringForProposedRange(Platform::Range range) const;
    // The code unit under \a point (document coordinates), NotFound without geometry.
    quint64 characterIndexForPoint(const Platform::Point &point);
    // Logged at info level; always the zero rectangle.
    Platform::Rect firstRectForCharacterRange(Platform::Range range);
    // A command of the input context: performed, or for a selector the view does not implement
    // logged ("%s  SELECTOR %@ NOT IMPLEMENTED") with a beep. Return with Shift held is a line
    // break, which inserts nothing.
    void doCommandBySelector(const QString &selector) override;
    // The same for the command of a key: whether Shift was held is the key's own, not the
    // keyboard's state when the key is handled (a key held back behind an edit is handled while
    // the next ones are typed).
    void doCommandBySelector(const QString &selector, bool shiftHeld);
    QString funnelledTextAction() const { return m_funnelledTextAction; }

    // --- Holding input --------------------------------------------------------------------

    // While input is held, the keys and input-method events that reach the text input view wait
    // and are handled when the last hold ends, in the order they came. Every edit holds input
    // while it runs, since the owner's handling of a change may run the event loop; an owner
    // holds it while it saves the text, whose work runs the loop too. Otherwise a key would
    // land in the middle of the edit before it, at a caret that edit has not moved yet.
    class InputHold
    {
    public:
        explicit InputHold(VKTTextView *view);
        ~InputHold();
        InputHold(const InputHold &) = delete;
        InputHold &operator=(const InputHold &) = delete;

    private:
        QPointer<VKTTextView> m_view;
    };
    // Input is held by an InputHold, and while the page discarded with its closed window is
    // served again (keys typed as the window shows again would find no page to edit).
    bool isHoldingInput() const;
    // Input also waits while a mouse gesture on the text runs: its release places the caret or
    // ends the selection the keys after it work on (the keys typed meanwhile come after it).
    bool awaitsPosition() const;
    // The page measures each new layout (after a load, an edit, a resize or a zoom) a moment
    // later; until then no position, line or caret rectangle is known. Waits for that
    // measurement while the page is measuring (bounded, user input excluded): false when it did
    // not come. Presses on the text and the commands that move by the layout wait for it, so
    // that they find their position.
    bool awaitCurrentGeometry();

    // --- Editing --------------------------------------------------------------------------

    // Replaces \a replacementRange (the selection for location NotFound) by \a text as typed
    // text: a transformation of the page, logged and told to the delegate when the page has
    // applied it; a refused edit beeps. Only an editable view with a selection edits.
    void insertText(const QString &text, Platform::Range replacementRange);
    // Deletes the selection, or the character before (backward) or after (forward) the caret.
    void deleteFunnel(bool forward);
    // --- Typing attributes ----------------------------------------------------------------

    // The style typed text takes, from one probe character of the selection (its first
    // character; at a caret the one before it, or after it at the start of the text or of a
    // paragraph); after Return or a deletion the typed style carries on with the alignment of
    // the caret's paragraph. Run after every final selection change.
    void updateTypingAttributes();
    const Platform::TextAttributes &typingAttributes() const { return m_typingAttributes; }
    // Stores the attributes, derives their flags and announces
    // "NSTextViewDidChangeTypingAttributesNotification" (delegate first, then the default centre).
    void setTypingAttributes(const Platform::TextAttributes &attributes);
    // The style of the whole selection (of the typing attributes at a caret).
    const std::optional<VKTTextStyleInfo> &selectionStyleInfo() const
    {
        return m_selectionStyleInfo;
    }
    // Whether \a action keeps the typed style (the deletions and newlines).
    static bool actionMaintainsTypingAttributes(const QString &action);

    // --- Style commands -------------------------------------------------------------------

    // Each works on the selection's style runs, or on the typing attributes at a caret, in an
    // editable view. A conversion gives the new attributes (font) of a run.
    using AttributesConversion
        = std::function<Platform::TextAttributes(const Platform::TextAttributes &)>;
    using FontConversion = std::function<Platform::Font(const Platform::Font &)>;
    void changeAttributes(const AttributesConversion &convertAttributes);
    void changeFont(const FontConversion &convertFont);
    // Underlines, or removes the underline when the typing attributes are underlined.
    void underline();
    // 0 left, 1 right, 2 centre (alignLeft:, alignRight:, alignCenter:).
    void changeAlignment(int alignment);
    // Applies the style through the web view; then the typing attributes follow, the delegate is
    // told (textViewDidApplyTypingAttributes) and the overlays reload. A refusal beeps.
    void applyStyleInfo(const VKTTextStyleInfo &styleInfo);

    // --- The formatting bar -----------------------------------------------------------------

    // Held weakly; the bar's target becomes this view. Not owned.
    VKTTextActionBar *textActionBar() const;
    void setTextActionBar(VKTTextActionBar *bar);
    // Tells the font manager and the bar the typing font and the selection's style runs.
    void updateTextActionBar();

    // --- Pasteboard -------------------------------------------------------------------------

    // The selection's text with its style runs; empty without a selection.
    Platform::AttributedString attributedStringForSelection() const;
    // Writes the selection to the general pasteboard as RTF and plain text ("copy:"); nothing
    // for an empty selection.
    void copySelection();
    // Inserts the characters of the general pasteboard's rich, plain or HTML text as typed
    // text ("paste:"), without attachment characters (U+FFFC) and without their styles.
    void pasteFromPasteboard();

    // --- Dragging ---------------------------------------------------------------------------

    // Plain text dragged over the text (drags of the program's objects go to the overlays).
    // Over a view that is not editable the page takes no drop: none. Over an editable one the
    // caret stops blinking while the drag lasts, entering answers every operation and moving
    // copy; the drop hands the text to the web view, which has it inserted as typed text at
    // the character boundary under the pointer.
    QObject *destinationObject() override { return this; }
    Platform::DragOperation draggingEntered(Platform::DraggingInfo &info) override;
    Platform::DragOperation draggingUpdated(Platform::DraggingInfo &info) override;
    void draggingExited(Platform::DraggingInfo &info) override;
    bool prepareForDragOperation(Platform::DraggingInfo &info) override;
    bool performDragOperation(Platform::DraggingInfo &info) override;
    void draggingEnded(Platform::DraggingInfo &info) override;
    // As a source the view offers copy everywhere (the page starts no drags of its own).
    Platform::DragOperation
    sourceOperationMaskForDraggingContext(Platform::DraggingSession &session,
                                          Platform::DraggingContext context) override;

    // The brackets of every change: the first one of an editing cycle begins editing.
    void willMakeChange();
    void didMakeChange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void registerCommands();
    void registerFontCommands();
    void registerPasteboardCommands();
    void applyToSelectionRuns(
        const std::function<Platform::TextAttributes(const Platform::TextAttributes &)> &convert,
        bool byFont);
    bool hasSelectionForMovement();
    void restartCaretTimer();
    void moveCaretTo(quint64 location, quint64 affinity);
    void extendSelection(quint64 start, quint64 end, quint64 movement, quint64 affinity);
    VKTNaturalRange lineForMovement(bool start);
    void moveVertically(bool up);
    void moveWord(bool forward);
    void moveVerticallyAndModifySelection(bool up);
    void moveWordAndModifySelection(bool forward);
    void moveLeft();
    void moveRight();
    void moveUp();
    void moveDown();
    void moveWordLeft();
    void moveWordRight();
    void moveToLeftEndOfLine();
    void moveToRightEndOfLine();
    void moveToBeginningOfDocument();
    void moveToEndOfDocument();
    void moveLeftAndModifySelection();
    void moveRightAndModifySelection();
    void moveUpAndModifySelection();
    void moveDownAndModifySelection();
    void moveWordLeftAndModifySelection();
    void moveWordRightAndModifySelection();
    void moveToLeftEndOfLineAndModifySelection();
    void moveToRightEndOfLineAndModifySelection();
    void moveToBeginningOfDocumentAndModifySelection();
    void moveToEndOfDocumentAndModifySelection();
    void selectAll();
    // The end of an edit's answer: the command bookkeeping of the routine \a routine.
    void finishEdit(const QString &routine);
    // An edit the page applied: logged, told to the delegate, the caret placed after it.
    void didApplyEdit(const QList<std::shared_ptr<VKTTextTransformation>> &transformations,
                      quint64 caret, quint64 affinity, const QString &routine);

    void finishLoad(const Completion &completion);
    void textSizeMultiplierDidChange();
    VKTNaturalRange clampedToText(VKTNaturalRange range) const;
    bool isSelectionOverlay(const VKTOverlay *overlay) const;
    VKTOverlayList withoutSelectionOverlay(const VKTOverlayList &list) const;
    void removeSelectionOverlayFromOverlayView();
    void autoscrollForPointer();
    void registerDraggedTextTypes();
    // The dragging location in the page's document coordinates.
    Platform::Point documentPointForDrag(const Platform::DraggingInfo &info) const;
    // A text drag over an editable view ends: the caret blinks again.
    void endTextDrag();
    // Plain text dragged over the view may be dropped now.
    bool takesTextDrop() const;

    VKTTextWebView *m_textWebView = nullptr;
    QPointer<VKTOverlayView> m_overlayView;
    VKTTextInputView *m_textInputView = nullptr;
    int m_inputHolds = 0;
    // The page's answer count when a wait for its measurement ended unanswered: until it answers
    // again, nothing waits for it.
    std::optional<quint64> m_silentPageAnswers;
    QPointer<QWidget> m_disabledOverlayView;
    std::shared_ptr<VKTTextTransformationLog> m_transformationLog;
    VKTTextViewDelegate *m_delegate = nullptr;
    VKTTextViewOverlayDelegate *m_overlayDelegate = nullptr;
    VKTTextViewOverlayDataSource *m_overlayDataSource = nullptr;
    Platform::Menu *m_menu = nullptr;

    VKTNaturalRange m_selectedRange = VKTNaturalRangeMakeNone();
    quint64 m_selectionAffinity = 0;
    bool m_stillSelecting = false;
    quint64 m_selectionFocus = 0;
    quint64 m_selectionFocusMovement = 0;
    Platform::Range m_markedCodeUnitRange { Platform::NotFound, 0 };
    quint64 m_lastScrollLocation = quint64(Platform::NotFound);
    // Whether the view port's top was scrolled past the part of a long page measured so far
    // while nothing could wait for the rest: it is looked up when the rest is announced.
    bool m_scrollLocationPending = false;
    // An edit's caret is brought into view once the page has measured the edited layout.
    bool m_scrollsSelectionWhenMeasured = false;
    // The view port last heard of, and whether its last scroll showed the end of a text taller
    // than it: a view port that grows shorter there (a bar above the text takes its room), and
    // a relayout, keep the end in view rather than the line at the top.
    Platform::Rect m_shownViewPort;
    bool m_viewPortShowsTextEnd = false;
    std::shared_ptr<VKTTextOverlay> m_selectionTextOverlay;
    bool m_updatingSelectedRangeFromOverlay = false;
    bool m_enabled = false;
    bool m_contentEditable = false;
    bool m_madeFirstChange = false;
    QString m_currentAction;
    QString m_previousAction;
    QString m_funnelledTextAction;
    Platform::TextAttributes m_typingAttributes;
    std::optional<VKTTextStyleInfo> m_selectionStyleInfo;
    std::optional<VKTTextStyleInfoFlags> m_typingAttributesStyleInfoFlags;
    QPointer<VKTTextActionBar> m_textActionBar;
    // Plain text is being dragged over the editable view.
    bool m_textDragIsOver = false;
};
