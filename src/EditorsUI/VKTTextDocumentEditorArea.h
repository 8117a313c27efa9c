#pragma once

#include "Editors/VKTTextEditorRules.h"
#include "EditorsUI/VKTDocumentEditorArea.h"
#include "EditorsUI/VKTFindPanel.h"
#include "EditorsUI/VKTSynchroListController.h"
#include "Externals/WZFoundation/ActionBar/WZActionBar.h"
#include "Externals/WZFoundation/Views/WZValidatedButton.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "Margin/VKTOverlay.h"
#include "NetworksUI/VKTScrollWheelZoomable.h"
#include "Positions/VKTTextLocator.h"
#include "TextViewUI/VKTTextView.h"
#include "TextViewUI/VKTTextViewDelegate.h"
#include "TextViewUI/VKTTextViewOverlayDataSource.h"
#include "TextViewUI/VKTTextViewOverlayDelegate.h"

#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <limits>

class QNativeGestureEvent;
class VKTEditor;
class VKTHTMLLookupTable;
class VKTMedium;
class VKTSynchroListEntryTextOverlay;
class VKTTextDocumentPrintingView;
class VKTTextActionBar;
class VKTTextTransformation;
class VKTTextOverlay;
class WZCancellable;
class WZDelayedInvocation;

namespace Platform {
class Error;
class ToolbarItem;
class UndoManager;
class UserInterfaceItem;
} // namespace Platform

/*!
    \brief The editor of a text document (QHTML2): the text view beside the coding margin.

    make() refuses a document whose main content is not QHTML2 (VKTErrorDomain 141 "Unable to
    open document.") and one without a usable lookup table (VKTTextLookupTableLoader: a stored
    table that does not fit the text is rebuilt only when
    "VKTRecreateMissingTextLookupTablesUserDefaultsKey" is on; the rebuilt table is stored without
    an undo step and autosaved). The first load uses that table; later loads fetch it again.

    A load in progress is isLoadingText(); a failed web load leaves it set, so the blocks given to
    performAfterLoading() wait for a later completed load. A document made by the new-text-document
    command opens in edit mode once, after its first load in an installed editor.

    Restorable state adds "ShowOnlySelectedQuotations" (YES after creation).

    The toolbar items, in order: "QuotationFromSelection", "AddCoding", "CodeInVivo",
    "QuickCoding", "ToggleContentEditable" ("Edit Text", only with text editing enabled),
    "SynchroLists" (the transcripts pull-down), "ToggleSynchronizedScrolling",
    "ToggleEditSynchroList" and "AddSynchroPoint". Above the text stand the formatting bar's place
    (22 high in edit mode, else none) and the find bar's (while the find bar is visible);
    updateFramesAnimated() slides them in and out.

    The view: updateView() builds one text overlay per shown quotation (reused by object ID, so
    the text view's selection of overlays survives), then the find matches' overlays (at most 100
    plus the current one, reused by position), then the current synchro list's timestamps while
    it is editable, and hands them to the text view only when the list differs. Changes of the
    selection, the quotations and the synchro list schedule it ("….updateView"); the work queued
    with performAfterLoading() runs after the pending text reload, margin reload and view update.

    \note Main thread.
*/
class VKTTextDocumentEditorArea : public VKTDocumentEditorArea,
                                  public VKTTextViewDelegate,
                                  public VKTTextViewOverlayDelegate,
                                  public VKTTextViewOverlayDataSource,
                                  public VKTFindPanelDelegate,
                                  public VKTScrollWheelZoomable,
                                  public VKTSynchroListControllerDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTTextDocumentEditorArea, VKTDocumentEditorArea)

public:
    // Null with the reason in \a error when the document cannot be opened.
    static VKTTextDocumentEditorArea *make(VKTDocument *document,
                                           VKTWindowedProjectController *projectController,
                                           Platform::Error *error);
    ~VKTTextDocumentEditorArea() override;

    VKTTextView *textView() const { return m_textView; }
    // The formatting bar over the text, shown only while the text is editable.
    VKTTextActionBar *textActionBar() const;
    std::shared_ptr<VKTHTMLLookupTable> lookupTable() const;
    // Edit mode: the text view's editability, with the formatting bar shown above the text.
    bool isContentEditable() const { return contentEditable(); }

    bool showOnlySelectedQuotations() const { return m_showOnlySelectedQuotations; }
    void setShowOnlySelectedQuotations(bool value);

    bool hasLoadedText() const { return m_loadedText; }
    bool isLoadingText() const { return m_loadingText; }
    // Runs \a block now when no load is in progress, else after the load completes (in order).
    void performAfterLoading(std::function<void()> block);

    void reloadText();
    // Makes the text view the window's first responder unless the focus is already inside this
    // editor; only while the editor is the active area.
    void ensureFirstResponder();

    // --- View update and overlays ---

    void updateView();
    void updateViewSelection();
    void updateMarginViewFrame();
    WZDelayedInvocation *updateViewInvocation() const { return m_updateViewInvocation.get(); }
    WZDelayedInvocation *reloadTextInvocation() const { return m_reloadTextInvocation.get(); }
    WZDelayedInvocation *reloadLocationsInvocation() const
    {
        return m_reloadLocationsInvocation.get();
    }
    bool isUpdatingView() const { return m_updatingView; }
    bool isUpdatingModel() const { return m_updatingModel; }

    // Nothing for a locator that is not a text locator or has no range in the text.
    std::optional<VKTNaturalRange> naturalRangeForLocator(const VKTLocator *locator) const;
    // The zero rectangle before the first load and for no locator.
    Platform::Rect boundsForLocator(const VKTLocator *locator) const;
    // The same from what the page has measured so far (the zero rectangle for a passage of a
    // long page not measured yet).
    Platform::Rect boundsForLocatorMeasuredNow(const VKTLocator *locator) const;
    // Null (after a soft assertion) for an overlay that is not a text or timestamp overlay.
    std::shared_ptr<VKTTextLocator> locatorForOverlay(const VKTOverlay *overlay) const;
    // The matches of \a text in the document's text; nothing for an empty string.
    std::optional<QList<std::shared_ptr<VKTTextLocator>>> locatorsForText(const QString &text,
                                                                          bool ignoreCase) const;
    std::shared_ptr<VKTTextLocator> locatorAtStartOfDocument() const;
    std::shared_ptr<VKTTextLocator> locatorAtEndOfDocument() const;

    std::shared_ptr<VKTTextOverlay> textOverlayForQuotation(VKTQuotation *quotation) const;
    std::shared_ptr<VKTSynchroListEntryTextOverlay>
    overlayForSynchroListEntry(VKTSynchroListEntry *entry) const;
    VKTOverlayList overlaysForQuotations(const QList<VKTQuotation *> &quotations) const;
    VKTOverlayList overlaysForSynchroListEntries(const QList<VKTSynchroListEntry *> &entries) const;
    static VKTQuotation *quotationForOverlay(const VKTOverlay *overlay);
    static VKTSynchroListEntry *synchroListEntryForOverlay(const VKTOverlay *overlay);
    static QList<VKTQuotation *> quotationsForOverlays(const VKTOverlayList &overlays);
    static QList<VKTSynchroListEntry *>
    synchroListEntriesForOverlays(const VKTOverlayList &overlays);

    // A passage selected in the text that is not a quotation yet.
    bool hasTemporarySelection() const override;
    VKTLocatorPtr temporarySelectionLocator() const override;

    // --- Toolbar, bars above the text, edit mode ---

    // Makes the toolbar items anew (once, from loadView(), with the application's setting);
    // "ToggleContentEditable" only with \a textEditingEnabled.
    void configureToolbar(bool textEditingEnabled);
    Platform::ToolbarItem *toolbarItemWithIdentifier(const QString &identifier) const;
    QPushButton *editableButton() const { return m_editableButton; }
    QToolButton *synchroListsButton() const { return m_synchroListsButton; }
    WZValidatedButton *synchronizedScrollingButton() const { return m_synchronizedScrollingButton; }
    WZValidatedButton *editSynchroListButton() const { return m_editSynchroListButton; }
    QWidget *addSynchroListEntryButton() const { return m_addSynchroListEntryButton; }
    // The transcripts pull-down's title, its choices ("None" last), its width and which of the
    // transcript items show.
    void updateSynchroListsButton();
    // Where the formatting bar and the find bar are placed, above the text.
    WZView *textActionBarContainer() const { return m_textActionBarContainer; }
    WZView *findPanelContainer() const { return m_findPanelContainer; }
    void updateFramesAnimated(bool animated);

    bool contentEditable() const;
    // The text's edit mode, the "Edit Text" button's state and the bars above the text.
    void setContentEditable(bool editable);
    // On exactly when the sender (the "Edit Text" button) is on; then the text takes the focus.
    void toggleContentEditable(QObject *sender);

    // --- The bottom action bar and the zoom ---
    //
    // The bar holds "Text Zoom:", the zoom slider (0.5 to 3.0, 11 tick marks, tick-mark values
    // only except during a zoom gesture) and its value in per cent, a separator, the "Show All
    // Quotations" checkbox (on exactly when showOnlySelectedQuotations() is off) and, at the
    // right end, the margin toggle (on while the margin shows). The zoom is the text's size
    // multiplier; the editor keeps no zoom of its own and does not save it.

    WZActionBar *actionBar() const { return m_actionBar; }
    QLabel *zoomFactorLabel() const { return m_zoomFactorLabel; }
    QSlider *zoomSlider() const { return m_zoomSlider; }
    QCheckBox *showOnlySelectedQuotationsButton() const
    {
        return m_showOnlySelectedQuotationsButton;
    }
    QToolButton *marginButton() const { return m_marginButton; }
    // The slider's value (the value label shows it), and whether it takes tick-mark values only.
    double zoomSliderValue() const { return m_zoomSliderValue; }
    bool zoomSliderAllowsTickMarkValuesOnly() const { return m_zoomTickMarkValuesOnly; }
    // The text size multiplier of the text (1.0 the actual size).
    double zoomFactor() const;
    // Snapped to the closest tick in tick-mark mode, else clamped; nothing when that is the
    // current zoom. The slider takes the value at once, the text on the next turn of the loop.
    void setZoomFactor(double value);
    void zoomBySliderTickMarks(qint64 ticks);
    void zoomSliderChanged(QObject *sender);
    void zoomIn(QObject *sender);
    void zoomOut(QObject *sender);
    void zoomToActualSize(QObject *sender);
    // A zoom gesture's step: the slider leaves tick-mark mode when it begins and follows each
    // step; the text takes the slider's value once, when the gesture ends or is cancelled.
    enum class ZoomPhase { Changed, Began, Ended, Cancelled };
    void zoomWithEvent(ZoomPhase phase, double magnification);
    // A pinch on the text.
    void magnifyWithEvent(QNativeGestureEvent *event);
    // Shift-scrolling on the text or the margin: with precise deltas a gesture (one event without
    // a phase is a whole gesture), else whole tick marks.
    void magnifyWithScrollEvent(QWheelEvent *event) override;
    // The margin toggle is on while the margin shows.
    void updateMarginButton();

    // --- Commands ---

    void toggleShowAllQuotations(QObject *sender);
    // The sender's represented object is the UUID of a transcript of the document, none for
    // "None" (the transcript closes).
    void switchSynchroList(QObject *sender);
    void toggleSynchronizedScrolling(QObject *sender);
    void toggleEditSynchroList(QObject *sender);
    // Plays the passage of the recording between the timestamps around the selected text, in
    // the attached audio or video editor; beeps without one, without a selection or without a
    // timestamp around it; nothing while the transcript is not synchronised.
    void playSelectedText(QObject *sender);
    void centerSelectionInVisibleArea(QObject *sender);

    // --- Positioning (waiting for a load in progress) ---

    void scrollToQuotation(VKTQuotation *quotation, bool animated) override;
    // Only a text locator.
    void scrollToLocator(const VKTLocatorPtr &locator, bool animated) override;
    // The last text selection as a locator; null without one.
    VKTLocatorPtr currentLocator() const override;

    // --- Find ---

    VKTFindPanel *findPanel() const { return m_findPanel; }
    bool isFindPanelVisible() const { return m_findPanelVisible; }
    void setFindPanelVisible(bool visible) { m_findPanelVisible = visible; }
    QString findSearchString() const { return m_findSearchString; }
    // A new search string starts at the first match.
    void setFindSearchString(const QString &string);
    bool findIgnoresCase() const { return m_findIgnoreCase; }
    void setFindIgnoresCase(bool ignoreCase);
    qsizetype findIndex() const { return m_findIndex; }
    void setFindIndex(qsizetype index) { m_findIndex = index; }
    void setShouldRemoveFindLocatorsOnNextUpdate(bool remove)
    {
        m_shouldRemoveFindLocatorsOnNextUpdate = remove;
    }
    // The find bar's status: "%li/%li", "0" or "".
    QString findStatusText() const { return m_findStatusText; }
    // The matches in text order, every one made a locator (a caller's whole list). The editor
    // itself keeps the matches as ranges of the text and makes the locator of a match only when
    // it is shown or stepped to: a search that finds hundreds of thousands of matches costs one
    // pass over the text per key.
    QList<std::shared_ptr<VKTTextLocator>> findLocators() const;
    qsizetype findLocatorCount() const { return m_findRanges.size(); }
    std::shared_ptr<VKTTextLocator> findLocatorAt(qsizetype index) const;
    VKTOverlayList findOverlays() const { return m_findOverlays; }
    void updateFindLocators();
    // The find commands. Tags of performFindPanelAction(): 1 show (the find bar takes the
    // focus), 2 next, 3 previous, 7 use the selection; performTextFinderAction() also 11 hide.
    // Other tags do nothing. The status ("%li/%li", "0", "") shows in the find bar.
    void performFindPanelAction(QObject *sender);
    void performTextFinderAction(QObject *sender);
    void showFindPanel(QObject *sender);
    void hideFindPanel(QObject *sender);
    // With wrap-around ("VKTWrapAround") past the last match to the first and back; beeps
    // without matches or at an end without it.
    void nextMatch(QObject *sender);
    void previousMatch(QObject *sender);
    // The selected text becomes the search string, searched from its first match.
    void setFindString(QObject *sender);

    // The find bar's reports.
    void findPanelDidDeactivate(VKTFindPanel *panel) override;
    void findPanelDidChange(VKTFindPanel *panel) override;
    void findPanelDidSelectPreviousMatch(VKTFindPanel *panel) override;
    void findPanelDidSelectNextMatch(VKTFindPanel *panel) override;
    void findPanelDidCancel(VKTFindPanel *panel) override;

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;

    // --- The text view's overlay delegate and data source ---

    // The margin follows the view port; a new document frame reloads its label locations.
    void textViewViewPortBoundsDidChange(VKTTextView *textView) override;
    void textViewDocumentFrameDidChange(VKTTextView *textView) override;
    // A timestamp stays strictly between its neighbours of the list (by their stored locators
    // in this document); quotations go anywhere.
    QVariant validRange(VKTTextView *textView, const QVariant &proposed,
                        VKTOverlay *overlay) override;
    // During a drag the quotations' shadow locators follow their overlays; at its end the shadow
    // map goes and one compound action saves every moved quotation and timestamp.
    void changingOverlays(VKTTextView *textView, const VKTOverlayList &overlays) override;
    void didChangeOverlays(VKTTextView *textView, const VKTOverlayList &overlays) override;
    void didSelectOverlays(VKTTextView *textView, const VKTOverlayList &overlays) override;
    void didHighlightOverlay(VKTTextView *textView, VKTOverlay *overlay) override;
    // Drops of the program's objects: on a quotation's overlay what VKTDropAction does with
    // them there; on the text selection, which is no quotation yet, the quotation is made in
    // the selected layer first (VKTCreateQuotationAndDropAction) and becomes the only selected
    // one. Find matches are never highlighted, so the overlay view offers them no drop. A
    // caret, a timestamp or no selected layer takes no drop; neither does a text view that
    // cannot become first responder.
    Platform::DragOperation validateDrop(VKTTextView *textView, const Platform::DraggingInfo &info,
                                         VKTOverlay *overlay) override;
    bool acceptDrop(VKTTextView *textView, const Platform::DraggingInfo &info,
                    VKTOverlay *overlay) override;
    // Built anew for each request; it deletes itself once it has closed.
    std::optional<Platform::Menu *> menuForOverlay(VKTTextView *textView,
                                                   VKTOverlay *overlay) override;

    void didDoubleClickOverlay(VKTTextView *textView, VKTOverlay *overlay) override;
    // A new selection reports its place between the timestamps (synchronised scrolling).
    void textViewDidChangeSelection(const Platform::Notification &notification) override;

    // --- Editing ---
    //
    // The first change of the text (or of its typing attributes) opens an edit: one undo group
    // (grouping by event off), announced to the commit protocol, with shadow locators that every
    // text transformation moves. Before any other undo group opens or closes, before an undo or
    // redo, when the window is deactivated and when the text gives up the focus, the edit is
    // saved with one VKTUpdateTextDocumentAction (text, images, table, transformation log),
    // which moves the stored positions; the whole edit is one undo step whose undo and redo also
    // restore the scroll position and the selection. A save that fails, is cancelled or cannot
    // run yet keeps the edit open (its group, its observations, its changes) and the commit
    // answers false; a failed one offers "OK" (keep editing, committed again at the next
    // occasion) and "Discard" (the stored text comes back, nothing stays on the undo stack).

    bool isEdited() const { return m_edited; }
    // Requires that no edit is open.
    void startEditing();
    // Requires an open edit; commits it through the commit protocol.
    void endEditing();
    // Saves the text view's content; null while the view is being updated (nothing is done).
    VKTActionResultPtr updateModelFromView();
    void updateShadowLocatorsWithTransformation(const VKTTextTransformation &transformation);
    VKTNaturalRange lastSelectedRange() const { return m_lastSelectedRange; }
    // "undo:" and "redo:": a pending edit is committed first (nothing happens when it cannot
    // be), then the action goes on up the responder chain, which also validates it.
    void undoOrRedo(const QString &selector, QObject *sender);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    bool textViewShouldBecomeFirstResponder(VKTTextView *textView) override;
    void didChangeWithTransformations(
        VKTTextView *textView,
        const QList<std::shared_ptr<VKTTextTransformation>> &transformations) override;
    void didChangeWithTransformation(
        VKTTextView *textView,
        const std::shared_ptr<VKTTextTransformation> &transformation) override;
    void textViewDidApplyTypingAttributes(VKTTextView *textView) override;
    void textViewDidEndEditing(VKTTextView *textView) override;
    bool textViewShouldResignFirstResponder(VKTTextView *textView) override;
    void textViewDidDeleteBackwardWithoutTextSelection(VKTTextView *textView) override;
    void textViewDidDeleteForwardWithoutTextSelection(VKTTextView *textView) override;

    // --- Transcripts ---

    VKTDocument *synchroListDocument() const override { return document(); }
    VKTLocatorPtr synchroListLocatorAtStartOfDocument() const override
    {
        return locatorAtStartOfDocument();
    }
    VKTLocatorPtr synchroListLocatorAtEndOfDocument() const override
    {
        return locatorAtEndOfDocument();
    }
    VKTLocatorPtr synchroListCurrentLocator() const override { return currentLocator(); }
    void selectWithLocator(const VKTLocatorPtr &locator) override;
    void scrollToPosition(double position, const VKTLocatorPtr &from, const VKTLocatorPtr &to,
                          bool animated) override;
    void scrollToSynchroListLocator(const VKTLocatorPtr &locator, bool animated) override;
    void attachToSynchroListController(VKTSynchroListController *controller) override;
    void detachFromSynchroListController(VKTSynchroListController *controller) override;
    bool isSynchroListEditable() const override
    {
        return VKTDocumentEditorArea::isSynchroListEditable();
    }
    void setSynchroListEditable(bool editable) override
    {
        VKTDocumentEditorArea::setSynchroListEditable(editable);
    }
    QList<VKTSynchroListEntry *> selectedSynchroListEntries() const override
    {
        return VKTDocumentEditorArea::selectedSynchroListEntries();
    }
    void setSelectedSynchroListEntries(const QList<VKTSynchroListEntry *> &entries) override
    {
        VKTDocumentEditorArea::setSelectedSynchroListEntries(entries);
    }
    VKTSynchroListEntry *highlightedSynchroListEntry() const override
    {
        return VKTDocumentEditorArea::highlightedSynchroListEntry();
    }
    void setHighlightedSynchroListEntry(VKTSynchroListEntry *entry) override
    {
        VKTDocumentEditorArea::setHighlightedSynchroListEntry(entry);
    }
    // Reports where the text selection lies between the current transcript's timestamps to the
    // attached controller while it scrolls synchronously.
    void updateSynchronizedDocumentEditor();

    // --- Margin ---

    // The printing view of the running print, else null.
    VKTTextDocumentPrintingView *textPrintingView() const;
    // The bounds of \a locator in the printed text (top-down); the zero rectangle before the
    // text has loaded or outside a print.
    Platform::Rect boundsForLocatorForPrinting(const VKTLocator *locator) const;

    // {y, y + height} of the quotation's bounds in the text ({0, 0} before the first load); in
    // the printed text for the print margin.
    VKTLocationRange marginViewLocationRangeForQuotation(VKTMarginView *margin,
                                                         VKTQuotation *quotation) override;
    void marginViewDidHighlightQuotation(VKTMarginView *margin, VKTQuotation *quotation) override;
    void marginViewDidChangeScrollLocation(VKTMarginView *margin, double location) override;
    // Collapsing and expanding the margin set the margin toggle.
    void didCollapseItem(WZPrioritySplitView *splitView, WZPrioritySplitViewItem *item) override;
    void didUncollapseItem(WZPrioritySplitView *splitView, WZPrioritySplitViewItem *item) override;

Q_SIGNALS:
    void textDidLoad();

protected:
    void loadView() override;
    bool validateTextCommand(Platform::UserInterfaceItem &item, bool *handled);
    void viewDidInstall() override;
    void viewWillUninstall() override;
    Platform::View *loadDocumentViewForScreenWithFrame(const Platform::Rect &frame) override;
    VKTMarginView *loadMarginViewForScreenWithFrame(const Platform::Rect &frame) override;
    void documentWillClose() override;
    // The text of the loaded table beside the print margin, with the current quotations.
    void loadPrintingView() override;
    void loadDocumentViewForPrint() override;

private:
    VKTTextDocumentEditorArea(VKTDocument *document,
                              VKTWindowedProjectController *projectController);
    void postProcessLoad();
    // The placeholder over the text: "Could not load document." with its image, shown; or, after
    // a completed load, empty and hidden.
    void setPlaceholderProblem(bool problem);
    // A new load of the text while its matches show: they are searched again in the new text.
    void searchAgainAfterLoad();
    // The matches of the find bar's search string in the loaded table, as ranges of its string.
    void searchFindRanges();
    void loadTopBars();
    void loadActionBar();
    void setZoomSliderValue(double value);
    void setFindStatusText(const QString &text);
    void registerTextCommands();
    // The space bar's release toggles the playback of an open transcript.
    void installPlaybackKey();
    void removeToolbarItems();
    void stepMatch(bool forward);
    // Scrolls the current match into view once a find bar being shown has taken its room.
    void showCurrentMatchOnceTheFindBarIsIn();
    void performDeferredBlocksAfterLoading();
    void switchToEditModeIfNew();
    // A new medium of the document (an undo or redo of a save, a change elsewhere) reloads the
    // text, unless the editor is storing it itself.
    void reloadIfMediumChanged();
    Platform::UndoManager *editingUndoManager() const;
    bool commitEdit(Platform::Error *error);
    void discardEdit();
    // Closes the edit and undoes everything it did, leaving no redo step; the stored text is
    // loaded again.
    void rollBackEdit();
    // Ends the edit without saving it: its observations go, its undo group is closed and, with
    // \a undoIt, undone without a redo step.
    void closeEdit(bool undoIt);
    void registerEditingObservations();
    void removeEditingObservations();
    // Registers the undo blocks that put scroll position and selection back around the reload.
    void registerViewRestoration(Platform::UndoManager &undoManager);
    void restoreSelectionAfterLoading(VKTNaturalRange range);

    QPointer<VKTTextView> m_textView;
    QPointer<VKTTextActionBar> m_textActionBar;
    std::shared_ptr<VKTHTMLLookupTable> m_initialTextLookupTable;
    QUrl m_currentRequest;
    bool m_showOnlySelectedQuotations = true;
    bool m_loadedText = false;
    bool m_loadingText = false;
    QList<std::function<void()>> m_blocksAfterLoading;

    std::shared_ptr<WZCancellable> m_activeObservation;
    std::shared_ptr<WZDelayedInvocation> m_updateViewInvocation;
    std::shared_ptr<WZDelayedInvocation> m_reloadTextInvocation;
    std::shared_ptr<WZDelayedInvocation> m_reloadLocationsInvocation;
    QHash<const Platform::ManagedObject *, std::shared_ptr<VKTTextOverlay>> m_textOverlays;
    QHash<const Platform::ManagedObject *, std::shared_ptr<VKTSynchroListEntryTextOverlay>>
        m_synchroListEntryTextOverlays;
    // The matches as ranges of m_findTable's string, and the locators made of them so far.
    QList<Platform::Range> m_findRanges;
    std::shared_ptr<VKTHTMLLookupTable> m_findTable;
    // The table's string as searched, kept for the next search string while table and case stay.
    std::unique_ptr<VKTTextEditorRules::FindText> m_findText;
    mutable QList<std::shared_ptr<VKTTextLocator>> m_findLocators;
    VKTOverlayList m_findOverlays;
    QString m_findSearchString;
    QString m_findStatusText;
    qsizetype m_findIndex = 0;
    bool m_findPanelVisible = false;
    // The text's view port height when the find bar was shown while not in: until the bar has
    // taken its room the current match is brought into view again; negative otherwise.
    double m_viewPortHeightBeforeFindBar = -1.0;
    bool m_findIgnoreCase = true;
    bool m_shouldRemoveFindLocatorsOnNextUpdate = false;
    bool m_updatingView = false;
    bool m_updatingModel = false;
    bool m_updatingMarginScrollLocation = false;
    // Where the editor last put the margin: a margin that tells it is there again (after a
    // layout, a resize) has not been scrolled.
    double m_marginScrollLocation = std::numeric_limits<double>::quiet_NaN();
    bool m_updatingMarginLocations = false;
    bool m_updatingTextViewSelection = false;
    bool m_updatingMarginViewSelection = false;

    // Editing.
    bool m_webLoadInProgress = false;
    // Keys typed while the text loads wait for it (a VKTTextView::InputHold).
    std::shared_ptr<void> m_loadingInputHold;
    const VKTMedium *m_loadedMedium = nullptr;
    bool m_edited = false;
    bool m_openedEditGroup = false;
    std::shared_ptr<VKTEditor> m_editor;
    Platform::Point m_scrollPointPriorEdit;
    Platform::Point m_lastScrollPoint;
    VKTNaturalRange m_selectedRangePriorEdit = VKTNaturalRangeMakeNone();
    VKTNaturalRange m_lastSelectedRange = VKTNaturalRangeMakeNone();
    std::shared_ptr<bool> m_commitFlag;
    QList<quint64> m_editingObservers;
    QPointer<QObject> m_windowDeactivationFilter;

    // Toolbar and bars.
    QPointer<QPushButton> m_editableButton;
    QPointer<QToolButton> m_synchroListsButton;
    QPointer<Platform::ToolbarItem> m_synchroListsToolbarItem;
    QPointer<WZValidatedButton> m_synchronizedScrollingButton;
    QPointer<Platform::ToolbarItem> m_synchronizedScrollingToolbarItem;
    QPointer<WZValidatedButton> m_editSynchroListButton;
    QPointer<Platform::ToolbarItem> m_editSynchroListToolbarItem;
    QPointer<Platform::ToolbarItem> m_addSynchroListEntryToolbarItem;
    QPointer<QWidget> m_addSynchroListEntryButton;
    QPointer<WZView> m_textActionBarContainer;
    QPointer<WZView> m_findPanelContainer;
    QPointer<VKTFindPanel> m_findPanel;

    // The bottom action bar; its item views are the editor's.
    QPointer<WZActionBar> m_actionBar;
    QList<QPointer<QWidget>> m_actionBarViews;
    QPointer<QLabel> m_zoomFactorLabel;
    QPointer<QSlider> m_zoomSlider;
    QPointer<QCheckBox> m_showOnlySelectedQuotationsButton;
    QPointer<QToolButton> m_marginButton;
    double m_zoomSliderValue = 1.0;
    bool m_zoomTickMarkValuesOnly = true;
};
