#pragma once

#include "EditorsUI/VKTDocumentEditorArea.h"
#include "EditorsUI/VKTSynchroListController.h"
#include "EditorsUI/VKTSynchroListEditorArea.h"
#include "Media/VKTMultimediaKeyState.h"
#include "Media/VKTMultimediaTimeGeometry.h"
#include "MediaUI/VKTMediaScrubberView.h"
#include "MediaUI/VKTMultimediaResizingHandleView.h"
#include "MediaUI/VKTScrollForwardingView.h"
#include "Platform/Foundation/MediaTime.h"
#include "Platform/Foundation/MediaTimeRange.h"

#include <QPointer>

#include <memory>

class QLabel;
class QTimer;
class QToolButton;
class VKTAudioWaveformGenerator;
class VKTAudioWaveformView;
class VKTFirstResponderView;
class VKTMediaScrubberWaveformImageView;
class VKTMultimediaPreviewWindow;
class VKTMultimediaTimeLabelView;
class WZActionBar;
class WZActionBarItem;
class WZValidatedButton;
class WZContainerView;
class WZDelayedInvocation;
class WZView;

namespace Platform {
class MediaAsset;
class MediaPlayer;
class PlayerItem;
class PlayerView;
class PopUpButton;
class ToolbarItem;
class View;
} // namespace Platform

/*!
    \brief The editor of audio and video documents: the picture (an empty surface for audio)
    over the action bar and the scrubber strip with the waveform of the whole medium, the time
    ruler with the waveform of the margin's window of time at its right edge, and the coding
    margin beside it with a vertical time axis (quotations are time ranges, VKTTimeLocator).

    Opening (make()): a document without a main content makes no editor; one whose content has
    no file (a linked file missing) makes none either, with error 147 "Unable to open
    document." for linked contents. A medium that cannot be decoded still opens: it shows
    "Document is unplayable" and collapses the margin. A player item that fails later (a file
    that opened but does not play) is logged and shows the same placeholder.

    Times are seconds of the medium counted from its timestamps' zero, as the player counts
    them, at the timescale 10000; the margin's geometry is VKTMultimediaTimeGeometry's (one
    height, the margin's). Views are unflipped (y up) as the design's arithmetic has them.

    While installed the player's time is sampled every 1/60 s (updateTime()); uninstalling
    pauses the player and removes the observer. Nothing of the editor's own is restored.

    \note Main thread only.
*/
class VKTMultimediaDocumentEditorArea : public VKTDocumentEditorArea,
                                        public VKTMediaScrubberDelegate,
                                        public VKTMultimediaResizingHandleViewDelegate,
                                        public VKTScrollWheelTarget,
                                        public VKTSynchroListControllerDelegate,
                                        public VKTSynchroListEditorAreaDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTMultimediaDocumentEditorArea, VKTDocumentEditorArea)

public:
    static constexpr qint64 LinkedContentNotFoundErrorCode = 147;

    // The editor of \a document; null (with \a error for a missing linked file) when it cannot
    // open.
    static VKTMultimediaDocumentEditorArea *make(VKTDocument *document,
                                                 VKTWindowedProjectController *projectController,
                                                 Platform::Error *error);

    VKTMultimediaDocumentEditorArea(VKTDocument *document,
                                    VKTWindowedProjectController *projectController,
                                    QObject *parent = nullptr);
    ~VKTMultimediaDocumentEditorArea() override;

    // --- Lifecycle ---

    const std::shared_ptr<Platform::MediaAsset> &asset() const { return m_asset; }
    Platform::MediaPlayer *player() const { return m_player.get(); }
    const std::shared_ptr<VKTAudioWaveformGenerator> &waveformGenerator() const
    {
        return m_waveformGenerator;
    }
    bool isUnplayable() const { return m_unplayable; }
    // The main item reported that it is ready (once).
    bool isReady() const { return m_ready; }
    // Invalid until the asset has loaded it.
    Platform::MediaTime duration() const { return m_duration; }
    Platform::MediaTime currentTime() const { return m_currentTime; }
    void setCurrentTime(const Platform::MediaTime &time) { m_currentTime = time; }
    // The periodic time observer's token while installed, else 0.
    quint64 periodicTimeObserver() const { return m_periodicTimeObserver; }
    void readyToPlay();
    VKTLocatorPtr locatorAtStartOfDocument() const;
    VKTLocatorPtr locatorAtEndOfDocument() const;

    // --- Views ---

    VKTFirstResponderView *mainView() const;
    WZPrioritySplitView *documentSplitView() const;
    WZView *documentContainerView() const;
    Platform::PlayerView *playerView() const;
    WZActionBar *actionBar() const;
    QLabel *positionLabel() const;
    QLabel *durationLabel() const;
    QToolButton *playButton() const;
    // The action bar's other controls: the playback mode's three segments (exclusive buttons in
    // one holder), the speed and magnification pop-ups, back to the beginning, the quotation start
    // marker and the quotation from it, the transcript pane's toggle (its item hidden without a
    // transcript) and the margin's toggle (on while the margin shows).
    QList<QToolButton *> playbackModeButtons() const;
    Platform::PopUpButton *playbackSpeedButton() const;
    Platform::PopUpButton *magnificationButton() const;
    QToolButton *stopButton() const;
    QToolButton *inPointButton() const;
    QToolButton *outPointButton() const;
    WZValidatedButton *synchroListButton() const;
    const std::shared_ptr<WZActionBarItem> &synchroListButtonItem() const
    {
        return m_synchroListButtonItem;
    }
    QToolButton *marginButton() const;
    VKTMediaScrubberView *scrubber() const;
    VKTMediaScrubberWaveformImageView *scrubberBackgroundView() const;
    Platform::Size lastScrubberWaveformSize() const { return m_lastScrubberWaveformSize; }
    Platform::View *scrubberLeftCurtainView() const;
    Platform::View *scrubberRightCurtainView() const;
    Platform::View *scrubberQuotationContainerView() const;
    // The bar over the scrubber of \a quotation; null when it has none.
    Platform::View *scrubberViewForQuotation(VKTQuotation *quotation) const;
    qsizetype scrubberQuotationViewCount() const { return m_scrubberQuotationViews.size(); }
    Platform::View *scrubberInPointIndicatorView() const;
    WZView *verticalRulerView() const;
    VKTAudioWaveformView *waveformView() const;
    Platform::View *marginPlayhead() const;
    VKTScrollForwardingView *quotationCreationContainerView() const;
    WZContainerView *synchroListEditorContainerView() const;
    VKTMultimediaPreviewWindow *previewWindow() const;
    // The placeholder shown in place of the picture for a medium that does not play.
    VKTPlaceholderView *unplayablePlaceholderView() const;
    // Follows the collapsed state of the margin: the quotation-creation surface lies over the
    // ruler while the margin is collapsed, over ruler and margin while it shows.
    void updateMarginCollapsedState();

    // --- Time margin ---

    static constexpr double RulerWidth = 50.0;
    double secondsInMargin() const { return m_geometry.secondsInMargin; }
    void setSecondsInMargin(double seconds) { m_geometry.secondsInMargin = seconds; }
    double pixelsPerSecond() const;
    double marginPlayheadPosition() const { return m_geometry.marginPlayheadPosition; }
    Platform::MediaTime timeAtOffsetInMargin(double offset) const;
    Platform::MediaTimeRange marginTimeRange() const;
    // The y of \a time in the editor's root view.
    double marginCoordinateForTime(const Platform::MediaTime &time);
    void updateMarginSize();
    void updateMarginPosition();
    void zoomIn(QObject *sender);
    void zoomOut(QObject *sender);
    void zoomFitInSize(QObject *sender);
    void magnifyWithPinch(double magnification);
    void scrollWheel(QWheelEvent *event) override;
    double magnificationFactor() const { return m_magnificationFactor; }
    void magnifyVisibleRectWithFactor(double factor);
    VKTLocationRange marginViewLocationRangeForQuotation(VKTMarginView *margin,
                                                         VKTQuotation *quotation) override;
    void didChangePositionOfDividerAtIndex(WZPrioritySplitView *splitView, qint64 index) override;
    void didCollapseItem(WZPrioritySplitView *splitView, WZPrioritySplitViewItem *item) override;
    void didUncollapseItem(WZPrioritySplitView *splitView, WZPrioritySplitViewItem *item) override;

    // --- Document frame and scrubber ---

    void updateDocumentFrame();
    double lastViewHeight() const { return m_lastViewHeight; }
    void updateScrubberImage_fast();
    void updateScrubberImage();
    void updateScrubberCurtains();
    Platform::Rect rectForLocatorInScrubber(const VKTLocatorPtr &locator) const;
    void updateQuotationInScrubber(VKTQuotation *quotation);
    void updateQuotationViewsInScrubber();
    void scrubberDidMoveToTime(VKTMediaScrubberView *scrubber,
                               const Platform::MediaTime &time) override;
    // The picture of the medium at a time, laid over the video while quotation boundaries are
    // dragged; invalid while hidden.
    Platform::MediaTime inlinePreviewTime() const { return m_inlinePreviewTime; }
    Platform::PlayerView *inlinePreviewView() const;
    void showInlineVideoPreviewForTime(const Platform::MediaTime &time);
    void hideInlineVideoPreview();

    // --- Playback ---

    double playbackRate() const { return m_playbackRate; }
    qint64 playbackMode() const { return m_playbackMode; }
    void togglePlayback();
    void playButtonClicked(QObject *sender);
    void stopButtonClicked(QObject *sender);
    // The speed of a speed menu item's tag (hundredths), the mode of a mode control segment,
    // the magnification of a zoom menu item's tag.
    void selectPlaybackSpeed(qint64 tag);
    void selectPlaybackMode(qint64 segment);
    void selectMagnificationFactor(qint64 tag);
    void playerItemDidPlayToEndTime();
    void playWithLocator(const VKTLocatorPtr &locator);
    void scrollToLocator(const VKTLocatorPtr &locator, bool animated);
    void scrollToQuotation(VKTQuotation *quotation, bool animated) override;
    VKTLocatorPtr currentLocator() const override;
    void updateTime();
    Platform::MediaTime inPointTime() const { return m_inPointTime; }
    void inPointButtonClicked(QObject *sender);
    void setInPointTime(const Platform::MediaTime &time);
    void updateScrubberInPointIndicator();
    void createVideoSnapshotDocument(QObject *sender);
    // Seeks the main player, kept within the medium.
    void seekPlayer(const Platform::MediaTime &time, std::function<void(bool)> completion = {});

    // --- Quotations ---

    // A handle drag or a creating drag is in progress: the display does not follow the player.
    bool isEditingQuotation() const { return m_editingQuotation; }
    VKTQuotation *editedQuotation() const { return m_editedQuotation; }
    // The range being created or edited; invalid when none.
    Platform::MediaTimeRange editTimeRange() const { return m_editTimeRange; }
    void startEditingQuotation(VKTQuotation *quotation);
    void endEditingQuotation();
    void showEditHandles();
    void hideEditHandles();
    // Places the handles and labels at the edit or quotation range (hidden without one); the
    // handle under the mouse: 0 none, 1 the start, 2 the end.
    void updateEditHandlesWithMouseAtHandle(quint64 handle);
    void updateEditLabels();
    VKTMultimediaResizingHandleView *quotationEditTopHandle() const;
    VKTMultimediaResizingHandleView *quotationEditBottomHandle() const;
    VKTMultimediaTimeLabelView *quotationEditTopLabel() const;
    VKTMultimediaTimeLabelView *quotationEditDurationLabel() const;
    VKTMultimediaTimeLabelView *quotationEditBottomLabel() const;
    Platform::View *quotationEditArrowhead();
    Platform::View *quotationCreationView() const;
    bool resizingHandleCanMoveToPosition(VKTMultimediaResizingHandleView *handle, double position,
                                         double *furthestLegalPosition) override;
    bool resizingHandleCanMoveUpward(VKTMultimediaResizingHandleView *handle) override;
    bool resizingHandleCanMoveDownward(VKTMultimediaResizingHandleView *handle) override;
    void resizingHandleDidMoveToYPosition(VKTMultimediaResizingHandleView *handle,
                                          double position) override;
    void resizingHandleDidEndResizing(VKTMultimediaResizingHandleView *handle) override;
    void resizingHandleDidClickHandle(VKTMultimediaResizingHandleView *handle) override;
    void resizingHandleDidHighlight(VKTMultimediaResizingHandleView *handle,
                                    bool highlighted) override;
    // The drag that creates a quotation over ruler and margin, at points of the creation
    // surface (unflipped): the press, each move, the release. A release without vertical
    // movement, or of a range of no length, creates nothing.
    void beginQuotationDragAtY(double y);
    void continueQuotationDragAtY(double y);
    void endQuotationDrag();
    bool isDraggingQuotation() const { return m_draggingQuotation; }
    // A quotation from the in point to the playhead; the in point moves to the playhead.
    void outPointButtonClicked(QObject *sender);

    // --- Mouse and keys ---

    // A key of the main view (a press or a release, \a autoRepeat as X11 reports repeats);
    // false when the editor leaves it to the base editor.
    bool handleKey(int qtKey, const QString &text, bool press, bool autoRepeat);
    const VKTMultimediaKeyState &keyState() const { return m_keyState; }
    // A double click on a bar plays the quotation; with Alt held, its comment popover opens.
    void marginViewDidDoubleClickQuotation(VKTMarginView *margin, VKTQuotation *quotation) override;
    // The pointer over the ruler (\a rulerY from its top) or the scrubber (\a scrubberX) while
    // the medium is paused shows the frame preview there; elsewhere it hides.
    void pointerMovedOverRulerAtY(double rulerY);
    void pointerMovedOverScrubberAtX(double scrubberX);
    void pointerMovedElsewhere();

    // --- Toolbar ---

    // The editor's toolbar items (built once with the document side of a playable medium), in
    // order: "CodingFromSelection", "QuickCoding", "Snapshot" (video only), "SynchroLists",
    // "ToggleSynchronizedScrolling", "ToggleEditSynchroList", "AddSynchroPoint".
    void configureToolbar();
    Platform::ToolbarItem *toolbarItemWithIdentifier(const QString &identifier) const;
    QToolButton *synchroListsButton() const;
    WZValidatedButton *synchronizedScrollingButton() const;
    WZValidatedButton *editSynchroListButton() const;
    Platform::ToolbarItem *addSynchroListEntryToolbarItem() const;

    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;

    // --- Transcripts ---

    // The transcripts' menu and title; the transcript's toolbar items and the pane's toggle show
    // only with a current transcript, "Add Timestamp" only while it is editable.
    void updateSynchroListsButton();
    // The transcript of the menu item's UUID, or none for "None".
    void switchSynchroList(QObject *sender);
    // Transcripts are not imported here: the command stays disabled.
    void importTranscript(QObject *sender);
    // Shows the transcript pane under the picture, or hides it.
    void synchroListButtonClicked(QObject *sender);
    void toggleSynchronizedScrolling(QObject *sender);
    void toggleEditSynchroList(QObject *sender);
    VKTSynchroListEditorArea *synchroListEditorArea() const { return m_synchroListEditorArea; }
    bool isTranscriptPaneShown() const;
    void updateSelectedSynchroListEntries();
    // Moves the transcript's text to the playhead's place between the timestamps (synchronised
    // scrolling on); a timestamp without a time in this medium stops it.
    void updateSynchronizedDocumentEditor();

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
    void scrollToSynchroListLocator(const VKTLocatorPtr &locator, bool animated) override
    {
        scrollToLocator(locator, animated);
    }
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
    bool canTogglePlayback() const override { return true; }
    void playFromPosition(double startPosition, const VKTLocatorPtr &startFrom,
                          const VKTLocatorPtr &startTo, double endPosition,
                          const VKTLocatorPtr &endFrom, const VKTLocatorPtr &endTo) override;
    void synchroListEditorDidSelectSynchroListEntries(
        VKTSynchroListEditorArea *editor, const QList<VKTSynchroListEntry *> &entries) override;
    void synchroListEditorOpenSynchroListEntry(VKTSynchroListEditorArea *editor,
                                               VKTSynchroListEntry *entry) override;

    // --- Timestamp marks (while the transcript is editable) ---

    void updateViewsForSynchroListEntriesinScrubber();
    void updateViewForSynchroListEntryInScrubber(VKTSynchroListEntry *entry);
    void updateViewsForSynchroListEntriesinMargin();
    void updateViewForSynchroListEntryInMargin(VKTSynchroListEntry *entry);
    Platform::View *scrubberViewForSynchroListEntry(VKTSynchroListEntry *entry) const;
    VKTMultimediaResizingHandleView *
    marginViewForSynchroListEntry(VKTSynchroListEntry *entry) const;
    VKTMultimediaTimeLabelView *
    marginLabelViewForSynchroListEntry(VKTSynchroListEntry *entry) const;
    // The timestamp whose margin line \a handle is; none for a quotation's handle.
    VKTSynchroListEntry *
    synchroListEntryForHandle(const VKTMultimediaResizingHandleView *handle) const;

protected:
    void loadView() override;
    void viewDidInstall() override;
    void viewWillUninstall() override;
    Platform::View *loadDocumentViewForScreenWithFrame(const Platform::Rect &frame) override;
    VKTMarginView *loadMarginViewForScreenWithFrame(const Platform::Rect &frame) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool open(Platform::Error *error);
    void registerMediaCommands();
    void playerItemStatusDidChange();
    void showPlayerFailure(const QString &reason);
    void showPlayerFailurePlaceholder();
    void loadDuration();
    void durationDidLoad(const Platform::MediaTime &duration);
    void loadUnplayableDocumentView(const Platform::Rect &frame);
    void configureActionBar();
    void configureActionBarControls(WZActionBar *bar);
    void registerTranscriptCommands();
    bool validateTranscriptCommand(Platform::UserInterfaceItem &item, bool *handled);
    void showTranscriptPane();
    void hideTranscriptPane(bool forget);
    void followDocumentSynchroLists();
    bool timestampHandleCanMoveToPosition(VKTSynchroListEntry *entry, double position,
                                          double *furthestLegalPosition);
    void timestampHandleDidMove(VKTSynchroListEntry *entry, VKTMultimediaResizingHandleView *handle,
                                double position);
    void timestampHandleDidEndResizing(VKTSynchroListEntry *entry);
    void layoutFixedViews();
    void placeQuotationCreationSurface();
    // The bars and labels of the margin lie above the surface for the mouse: over one the
    // surface lets the pointer through to the margin (it selects, plays on a double click,
    // drags), beside them it draws quotations. The margin's context menu and its hovering go on
    // to it.
    bool forwardSurfaceEventToMargin(QEvent *event);
    void followPointerOverMargin(QEvent *event);
    void letPointerThroughToMargin(bool through);
    void removeScrubberViewsOfGoneQuotations();
    void setGeometryHeights();
    double snappedY(double y, const Platform::View *view) const;

    void createQuotationWithLocator(const VKTLocatorPtr &locator);
    void placeArrowheadBesideHandle(VKTMultimediaResizingHandleView *anchor);
    void showFramePreviewBesideHandle(VKTMultimediaResizingHandleView *handle,
                                      const Platform::MediaTime &time);
    Platform::MediaTime clampedTimeAtMarginY(double marginY) const;

    VKTMultimediaKeyState m_keyState;
    bool m_editingQuotation = false;
    bool m_updatingQuotations = false;
    bool m_draggingQuotation = false;

    double m_dragStartY = 0;
    double m_lastDragDelta = 0;
    VKTLocatorPtr m_proposedLocator;
    VKTQuotation *m_editedQuotation = nullptr; // one of the current quotations
    Platform::MediaTimeRange m_editTimeRange;
    Platform::MediaTimeRange m_editedQuotationTimeRangeBeforeEditing;
    QPointer<VKTMultimediaResizingHandleView> m_quotationEditTopHandle;
    QPointer<VKTMultimediaResizingHandleView> m_quotationEditBottomHandle;
    QPointer<VKTMultimediaTimeLabelView> m_quotationEditTopLabel;
    QPointer<VKTMultimediaTimeLabelView> m_quotationEditDurationLabel;
    QPointer<VKTMultimediaTimeLabelView> m_quotationEditBottomLabel;
    QPointer<Platform::View> m_quotationEditArrowhead;
    QPointer<Platform::View> m_quotationCreationView;

    std::shared_ptr<Platform::MediaAsset> m_asset;
    std::unique_ptr<Platform::MediaPlayer> m_player;
    std::shared_ptr<VKTAudioWaveformGenerator> m_waveformGenerator;
    Platform::MediaTime m_duration;
    Platform::MediaTime m_currentTime = Platform::MediaTime::zero();
    bool m_unplayable = false;
    bool m_playerFailed = false;
    bool m_ready = false;
    double m_playbackRate = 1.0;
    qint64 m_playbackMode = 0;
    double m_magnificationFactor = 1.0;
    VKTMultimediaTimeGeometry m_geometry;
    double m_lastViewHeight = 0;
    bool m_updatingDocumentFrame = false;
    bool m_installingView = false;
    quint64 m_periodicTimeObserver = 0;
    Platform::MediaTime m_inPointTime = Platform::MediaTime::zero();
    Platform::MediaTime m_inlinePreviewTime;
    std::shared_ptr<WZDelayedInvocation> m_updateViewInvocation;
    QTimer *m_scrubberImageTimer = nullptr;
    QList<QMetaObject::Connection> m_installConnections;

    QPointer<VKTFirstResponderView> m_mainView;
    QPointer<WZPrioritySplitView> m_documentSplitView;
    std::shared_ptr<WZPrioritySplitViewItem> m_pictureItem;
    std::shared_ptr<WZPrioritySplitViewItem> m_transcriptItem;
    QPointer<WZView> m_documentContainerView;
    QPointer<Platform::PlayerView> m_playerView;
    QPointer<VKTPlaceholderView> m_unplayablePlaceholder;
    QPointer<WZContainerView> m_synchroListEditorContainerView;
    QPointer<WZActionBar> m_actionBar;
    QList<QPointer<QWidget>> m_actionBarViews;
    QPointer<QLabel> m_positionLabel;
    QPointer<QLabel> m_durationLabel;
    QPointer<QToolButton> m_playButton;
    QPointer<QToolButton> m_stopButton;
    QList<QPointer<QToolButton>> m_playbackModeButtons;
    QPointer<Platform::PopUpButton> m_playbackSpeedButton;
    QPointer<Platform::PopUpButton> m_magnificationButton;
    QPointer<QToolButton> m_inPointButton;
    QPointer<QToolButton> m_outPointButton;
    QPointer<WZValidatedButton> m_synchroListButton;
    std::shared_ptr<WZActionBarItem> m_synchroListButtonItem;
    QPointer<QToolButton> m_marginButton;
    QPointer<QToolButton> m_synchroListsButton;
    QPointer<Platform::ToolbarItem> m_synchroListsToolbarItem;
    QPointer<WZValidatedButton> m_synchronizedScrollingButton;
    QPointer<Platform::ToolbarItem> m_synchronizedScrollingToolbarItem;
    QPointer<WZValidatedButton> m_editSynchroListButton;
    QPointer<Platform::ToolbarItem> m_editSynchroListToolbarItem;
    QPointer<Platform::ToolbarItem> m_addSynchroListEntryToolbarItem;
    QPointer<QWidget> m_addSynchroListEntryButton;
    QPointer<VKTSynchroListEditorArea> m_synchroListEditorArea;
    QList<VKTSynchroList *> m_lastDocumentSynchroLists;
    QHash<VKTSynchroListEntry *, QPointer<Platform::View>> m_scrubberSynchroListEntryViews;
    QHash<VKTSynchroListEntry *, QPointer<VKTMultimediaResizingHandleView>>
        m_marginSynchroListEntryViews;
    QHash<VKTSynchroListEntry *, QPointer<VKTMultimediaTimeLabelView>>
        m_marginSynchroListEntryLabelViews;
    QPointer<QWidget> m_upperSeparator;
    QPointer<QWidget> m_lowerSeparator;
    QPointer<VKTMediaScrubberWaveformImageView> m_scrubberBackgroundView;
    Platform::Size m_lastScrubberWaveformSize;
    quint64 m_scrubberImageGeneration = 0;
    QPointer<Platform::View> m_scrubberLeftCurtainView;
    QPointer<Platform::View> m_scrubberRightCurtainView;
    QPointer<Platform::View> m_scrubberQuotationContainerView;
    QHash<VKTQuotation *, QPointer<Platform::View>> m_scrubberQuotationViews;
    QPointer<VKTMediaScrubberView> m_scrubber;
    QPointer<Platform::View> m_scrubberInPointIndicatorView;
    QPointer<WZView> m_verticalRulerView;
    QPointer<Platform::View> m_rulerSeparator;
    QPointer<VKTAudioWaveformView> m_waveformView;
    QPointer<Platform::View> m_marginPlayhead;
    QPointer<VKTScrollForwardingView> m_quotationCreationContainerView;
    QPointer<VKTMultimediaPreviewWindow> m_previewWindow;
    QPointer<Platform::PlayerView> m_inlinePreviewView;
};
