#pragma once

#include "Positions/VKTTextLookupTable.h"
#include "TextViewUI/VKTWebView.h"

#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Rect.h"
#include "Platform/Text/AttributedString.h"
#include "Positions/VKTEncodedDOMRange.h"
#include "Positions/VKTHTMLRange.h"
#include "Positions/VKTNaturalRange.h"
#include "TextView/VKTNativeDocument.h"
#include "TextView/VKTTextLocatorGeometry.h"
#include "TextView/VKTTextStyleInfo.h"
#include "TextView/VKTVerticalExtent.h"

#include <QJsonObject>
#include <QPair>
#include <QPointer>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QMenu;
namespace Platform {
struct Range;
}
namespace Platform::DOM {
class Document;
class Node;
} // namespace Platform::DOM
class VKTHTMLLookupTable;
class VKTTextLocator;
class VKTEDRLookupTable;
class VKTTextWebViewDelegate;
class VKTGeometryIndex;
class VKTHTMLRangeToTextLocatorGeometryMap;

/*!
    \brief The web view that shows one QHTML2 text: a text document in the text view, a memo or
    a comment, or a text loaded away from the screen by the synchronous loaders.

    After every load the document is prepared (the missing information of the older table kind,
    an empty document made well formed, the body normalised) and its lookup table built from the
    native tree's page data, unless the load was given a table. The host hears of the end of the
    load through the completion block; a table that cannot be built fails the load with no error.

    Navigation: the program's own load is followed; a clicked http or https link is handed to the
    workspace (the user's browser) and not followed; everything else is ignored. The context
    menu is the program's own (Copy, Cut, Paste, "Insert Timestamp"). Disabling covers the view.

    \note Main thread only.
*/
class VKTTextWebView : public VKTWebView
{
    Q_OBJECT

public:
    explicit VKTTextWebView(QWidget *parent = nullptr);
    ~VKTTextWebView() override;

    static QString moduleGeometry() { return QStringLiteral("VKT.Tavrel.Geometry"); }
    static QString moduleLUTv1() { return QStringLiteral("VKT.Tavrel.LUT"); }
    static QString moduleLUTv2_1() { return QStringLiteral("VKT.Tavrel.LUTv21"); }
    static QString modulePrinting() { return QStringLiteral("VKT.Tavrel.Printing"); }
    static QString moduleSelection() { return QStringLiteral("VKT.Tavrel.Selection"); }
    static QString moduleSetup() { return QStringLiteral("VKT.Tavrel.Setup"); }
    static QString moduleStyle() { return QStringLiteral("VKT.Tavrel.Style"); }
    static QString moduleStyle2() { return QStringLiteral("VKT.Tavrel.Style2"); }
    static QString moduleTransform() { return QStringLiteral("VKT.Tavrel.Transform"); }
    static QString moduleHTML() { return QStringLiteral("VKT.Tavrel.HTML"); }

    VKTTextWebViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTTextWebViewDelegate *delegate) { m_delegate = delegate; }
    QString creatorClassName() const { return m_creatorClassName; }
    void setCreatorClassName(const QString &name) { m_creatorClassName = name; }
    bool isEmbeddedInTextView() const;

    // Lookup tables.
    std::shared_ptr<VKTTextLookupTable> lookupTable() const;
    std::shared_ptr<VKTHTMLLookupTable> HTMLLookupTable() const;
    std::shared_ptr<VKTEDRLookupTable> EDRLookupTable() const;
    VKTTextLookupTableType lookupTableType() const;
    VKTTextLookupTableType lookupTableTypeForNextLoad() const;
    void setLookupTableTypeForNextLoad(VKTTextLookupTableType type);
    void renewLookupTableWithCompletion(std::function<void()> completion,
                                        std::function<void()> failure);

    // Loads. The failure's error is null when the document loaded but its table could not be
    // built.
    void loadHTMLStringInMainFrame(const QString &html, const QUrl &baseURL, Completion completion,
                                   Failure failure);
    void loadHTMLStringInMainFrameWithLookupTableType(const QString &html, const QUrl &baseURL,
                                                      VKTTextLookupTableType type,
                                                      Completion completion, Failure failure);
    void loadHTMLStringInMainFrameWithLookupTable(const QString &html, const QUrl &baseURL,
                                                  std::shared_ptr<VKTTextLookupTable> table,
                                                  Completion completion, Failure failure);
    // A local file read as UTF-8 markup, its folder the base of its images, with \a table or,
    // without one, the table built from the page; a file that cannot be read fails the load
    // with the error ("Failed to load the request: %1").
    void loadRequestInMainFrame(const QUrl &fileURL, Completion completion, Failure failure,
                                std::shared_ptr<VKTTextLookupTable> table = nullptr);
    void clearContent();

    // The page's callbacks ("Native").
    virtual void webViewDidGenerateTextLUTData(const QJsonObject &data);
    void webViewDidApplyTransformation(const QJsonValue &result);
    void webViewCollectedUnsupportedElementTags(const QJsonValue &tags);
    bool lookupTableRenewalDidFinish() const { return m_lookupTableRenewalDidFinish; }

    // Selection locator: offered for hosts, keeps nothing (selections are the text view's and
    // the locator operations'); reading always answers none.
    void setSelectionLocator(const std::shared_ptr<VKTTextLocator> &locator);
    std::shared_ptr<VKTTextLocator> selectionLocator() const;
    void saveSelectionLocator();

    // Contents.
    QString plainText() const;
    // The first 100 UTF-16 units of plainText(), cut back to the start of a composed character
    // sequence that the limit would split.
    QString abstract() const;
    bool hasContent() const;

    // Editing state.
    void setContentEditable(bool editable);
    bool isContentEditable() const;
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // The cover shown while the view is disabled, or after its page's renderer ended until the
    // next load.
    QWidget *disabledOverlayView() const { return m_disabledOverlayView; }
    bool isContextMenuEnabled() const { return m_contextMenuEnabled; }
    void setContextMenuEnabled(bool enabled) { m_contextMenuEnabled = enabled; }
    bool shouldAddMarginTopWhitespaceOnLoad() const { return m_shouldAddMarginTopWhitespaceOnLoad; }
    void setShouldAddMarginTopWhitespaceOnLoad(bool add)
    {
        m_shouldAddMarginTopWhitespaceOnLoad = add;
    }
    void makeFocus();

    // The context menu the view shows, or null when the menu is disabled. Each item's data is
    // its action ("copy:", "cut:", "paste:", "insertTimestamp:").
    std::unique_ptr<QMenu> contextMenu();
    // The engine starts no drags; it takes drops only for an editable host (mask 3).
    static unsigned dragSourceActionMask() { return 0; }
    unsigned dragDestinationActionMask();
    // The engine's answer to text dropped at \a point (document coordinates): it inserts nothing
    // itself but hands the text to an editable host for insertion at the natural location there.
    // False (nothing handed over) for a host that is not editable, empty text or a point
    // without a location in the measured layout.
    bool dropTextAtPoint(const QString &text, const Platform::Point &point);

    // The navigation decision for \a url reached by a navigation of \a type.
    bool decidePolicyForNavigation(const QUrl &url, Platform::WebView::NavigationType type);
    bool loadingOfficialContent() const { return m_loadingOfficialContent; }
    // Whether the page discarded with its closed window is being served again, from the window
    // shown again to the end of that load.
    bool reloadsDiscardedPage() const { return m_reloadingDiscardedPage; }

    // Text transformations. Replaces \a range (natural, of the HTML table) by \a text (none
    // deletes) in the document's master copy, renews the table and then shows the change on the
    // page; \a completion gets the encoded range of the new text ("encodedDOMRangeAfter") and
    // the change of length beyond it ("delta"). A range the master copy cannot change in place
    // (one that is not within one text node, or no range), a report that does not come within
    // 3.0 s, or a table that cannot be renewed leaves tree, table and page as they were and
    // calls \a failure, with the warning "Failed to apply the transformation %@ '%@'".
    using TransformationCompletion
        = std::function<void(VKTEncodedDOMRange rangeAfter, qint64 delta)>;
    // Typing attributes given with text style the new text (its paragraph keeps its alignment).
    void transformNaturalRange(VKTNaturalRange range, const std::optional<QString> &text,
                               TransformationCompletion completion, std::function<void()> failure,
                               const std::optional<Platform::TextAttributes> &typingAttributes
                               = std::nullopt);
    // Styles, from the master copy's cascade (VKTNativeStyleCascade). The style of a range
    // (defaultStyleInfo for an empty one or location NotFound); nothing without page scripts or
    // table, with "Can not determine style info with invalid encoded DOM range %@ for natural
    // range %@" for a range that names no element, or "Unable to get style info for natural
    // range %@" when the cascade answers nothing.
    std::optional<VKTTextStyleInfo> styleInfoForNaturalRange(VKTNaturalRange range);
    // The table's text of a range with the attributes of its style runs (each run's encoded
    // ranges mapped to code units and clipped to the range); nothing without a style or a table.
    // A run whose code units do not meet the range keeps its own; one that then lies outside the
    // text ("Invalid shiftedStyleCodeUnitRange length: %@") leaves the whole text without
    // attributes.
    std::optional<Platform::AttributedString>
    attributedStringForNaturalRange(VKTNaturalRange range);
    // The same for the whole text; nothing without a table.
    std::optional<Platform::AttributedString> attributedString();
    // Applies the runs of \a styleInfo (each dictionary's attributes over its encoded ranges) to
    // the master copy, renews the table and then shows the changed blocks on the page; on a
    // refusal ("styleInfo must not be nil", "Failed to get multipleStyleInfoJSON from styleInfo:
    // %@", "Failed to apply style info %@") or a table that cannot be renewed ("Failed to renew
    // lookup table") tree, table and page stay as they were and \a failure is called.
    void applyStyleInfo(const std::optional<VKTTextStyleInfo> &styleInfo,
                        std::function<void()> completion, std::function<void()> failure);
    // The style of the engine's own selection: this view never lets the engine select for
    // editing, so there is none ("Failed to get style info for current selection").
    std::optional<VKTTextStyleInfo> builtInSelectionStyleInfo();
    // The current date and time as the timestamp command types it: the current locale's short
    // date and short time.
    static QString timestampString();
    // Page steps keep 48 pixels of the previous view; the ends of the document.
    void scrollPageUp();
    void scrollPageDown();
    void scrollToBeginningOfDocument();
    void scrollToEndOfDocument();

    // The last transformation's report (the page's answer of a text change).
    bool transformationApplicationDidFinish() const { return m_transformationApplicationDidFinish; }
    qint64 transformationDelta() const { return m_transformationDelta; }
    QJsonArray transformationEncodedDOMRangeAfter() const
    {
        return m_transformationEncodedDOMRangeAfter;
    }

    // A range of the older table kind that covers the whole document (from 0 over \a
    // naturalLength) and has no end (end element none, no text node, offset 0) ends at the end of
    // the document's body instead (zeros without a body); every other range is unchanged.
    [[nodiscard]] static VKTEncodedDOMRange
    fixInvalidEncodedDOMRange(VKTEncodedDOMRange range, VKTNaturalRange naturalRange,
                              const Platform::DOM::Document *document, quint64 naturalLength);
    // Whether \a node or any node below it is an IMG element (walked without recursion, so a
    // deeply nested fragment cannot exhaust the stack).
    [[nodiscard]] static bool nodeOrDescendantIsIMG(const Platform::DOM::Node *node);

    // Page zoom: the text size multiplier. The layout is measured again.
    void setTextSizeMultiplier(double multiplier);
    double textSizeMultiplier() const { return zoomFactor(); }

    // Scrolling. The page scrolls itself; the view keeps the page's view port (its origin is the
    // scroll position) and the document's size as the page last reported them, in document
    // coordinates (CSS pixels, the coordinates of the geometry), and applies its own scrolls at
    // once. A new load starts at the top of a document of no size until its page reports.
    Platform::Rect viewPortBounds() const { return m_viewPortBounds; }
    Platform::Rect documentBounds() const { return m_documentBounds; }
    // Scrolls the view port's origin to \a point, kept inside the document (by the page alone
    // until it has reported the document's size). While a page loads there is none to scroll.
    void scrollToPoint(const Platform::Point &point, bool animated = false);
    // The least scroll that shows \a rect, or its top-left part where it is larger than the view
    // port.
    void scrollRectToVisible(const Platform::Rect &rect);
    // Scrolls \a rect into the centre of the view port, the view port staying in the document.
    void scrollRectToVisibleCenteredOn(const Platform::Rect &rect, bool animated);
    // A report of the page's view port and document size. The position of a report the page
    // made before the view's latest scroll is not taken (the scroll's own position stands);
    // values that are not finite or negative sizes make the report malformed (ignored).
    void takeViewPortReport(const QJsonObject &report);

    // Geometry. The page measures its layout after each load, resize and zoom (the layout
    // generation counts these); until the measurement of the current layout has arrived there
    // is no geometry: zero rectangles, NotFound positions, none ranges. A change while a text
    // loads is measured with the end of the load (no page could answer before).
    quint64 layoutGeneration() const { return m_layoutGeneration; }
    bool hasCurrentGeometry() const;
    // Whether the page is measuring a layout: asked, and not answered for less than an answer
    // may take (3 s; a longer silence is an answer lost, with a renderer gone or busy).
    bool isMeasuring() const;
    // Asks for a measurement of the current layout when it has none and none is under way (and
    // no text is loading).
    void measureIfStale();
    // How many measurements the page has answered, of any layout: it tells a page that answers
    // late from one that answers nothing.
    quint64 measurementAnswerCount() const { return m_measurementAnswers; }
    // A measurement of the page; one of another load or an older layout is dropped.
    void takeGeometrySnapshot(const QJsonObject &snapshot);
    // A long page is measured around its view port first, which makes the geometry current,
    // and then, slice by slice, the rest. A lookup the part measured so far cannot answer
    // waits for the rest (bounded, user input excluded). Where it cannot wait (inside another
    // wait, or while a report of the page is handled, when the engine delivers no other) it
    // answers nothing, and the end of the measurement is announced as a change of the geometry,
    // so that it is asked again. Whether the whole current layout is measured:
    bool hasWholeGeometry() const;
    // The range measured with the view port, wherever it lies (the selection, so that its
    // caret is placed at once).
    void setNaturalRangeMeasuredFirst(VKTNaturalRange range);
    // Waits until it is (or, with \a answered, until that holds); false when the layout changed
    // or the page did not answer meanwhile.
    bool awaitWholeGeometry(const std::function<bool()> &answered = {});

    // Printing. The page's client rectangles are its measured lines and pictures (the
    // "VKT.Tavrel.Printing" module's getAllClientRects, answered from the current measurement
    // after the whole document's rectangle at index 0; nothing without one). Pages are cut from
    // the top of the document down, each \a pageHeight high and \a pageWidth wide, never
    // through a line: a page ends above the highest line its lower edge would cut, and that
    // line begins the next page. Everything is in document coordinates, top-down like the
    // page's own, so no flip is needed between the two.
    void updateClientRectVerticalExtents();
    const QList<VKTVerticalExtent> &clientRectVerticalExtents() const
    {
        return m_clientRectVerticalExtents;
    }
    // The extents from \a minIndex to \a maxIndex that a horizontal line at \a y crosses;
    // nothing when minIndex > maxIndex or minIndex is past the list.
    std::optional<QList<VKTVerticalExtent>>
    clientRectVerticalExtentsIntersectingHorizontalLine(double y, qsizetype minIndex,
                                                        qsizetype maxIndex) const;
    // Builds the page rectangles and stores {1, their number} in \a range. No pages for a page
    // height that is not positive.
    bool knowsPageRange(Platform::Range *range, double pageHeight, double pageWidth);
    // The rectangle of page \a page (from 1) of the last knowsPageRange(); the zero rectangle
    // for a page it did not make.
    Platform::Rect rectForPage(qint64 page) const;
    const QList<Platform::Rect> &pageRects() const { return m_pageRects; }
    // The body's height with its top and bottom margins, as the page last measured it (at float
    // precision); 0 before a measurement.
    double contentHeight() const;

    // Text locators. Affinity 0 is upstream (the end of the upper line at a wrap), 1 downstream.
    Platform::Rect rectForNaturalLocation(quint64 naturalLocation, quint64 affinity,
                                          bool *twoRectsAtLineWrap = nullptr);
    quint64 affinityForNaturalLocation(quint64 naturalLocation, const Platform::Point &point);
    quint64 affinityForHTMLLocation(VKTHTMLLocation location, const Platform::Point &point);
    VKTHTMLLocation HTMLLocationForPoint(const Platform::Point &point);
    quint64 naturalLocationForPoint(const Platform::Point &point);
    // The same from what is measured now: no wait for the rest of a layout measured in parts
    // (NotFound where the part measured so far cannot answer; the end of the measurement is
    // then announced as a change of the geometry, as for a lookup that cannot wait).
    quint64 naturalLocationForPointMeasuredNow(const Platform::Point &point);
    VKTNaturalRange naturalRangeForLineContainingNaturalLocation(quint64 naturalLocation,
                                                                 quint64 affinity);
    std::optional<VKTTextLocatorGeometry> geometryForHTMLRange(VKTHTMLRange range);
    // The same from what is measured now: nothing for a range the part measured so far cannot
    // answer, no wait for the rest (whose end is then announced as a change of the geometry).
    std::optional<VKTTextLocatorGeometry> geometryForHTMLRangeMeasuredNow(VKTHTMLRange range);
    std::optional<VKTTextLocatorGeometry> geometryForNaturalRange(VKTNaturalRange range);
    std::optional<VKTTextLocatorGeometry> geometryForNaturalLocation(quint64 naturalLocation);
    std::optional<QList<Platform::Rect>> selectionRectsForNaturalRange(VKTNaturalRange range,
                                                                       quint64 affinity);
    // The target of the link whose text lies under \a point (document coordinates), or an
    // empty URL.
    QUrl linkURLAtPoint(const Platform::Point &point);
    QString textForHTMLRange(VKTHTMLRange range);
    QString textForNaturalRange(VKTNaturalRange range);
    void resetGeometries();
    const VKTHTMLRangeToTextLocatorGeometryMap *geometriesForRanges() const;

    // Vertical moves keep the goal x of the first move of a run.
    void prepareForMoveUpOrDownFromNaturalLocation(quint64 naturalLocation, quint64 affinity);
    quint64 naturalLocationAboveNaturalLocation(quint64 naturalLocation, quint64 affinity);
    quint64 naturalLocationBelowNaturalLocation(quint64 naturalLocation, quint64 affinity);
    quint64 naturalLocationAbove(bool up, quint64 naturalLocation, quint64 affinity);
    double firstXForMoveUpOrDown() const { return m_firstXForMoveUpOrDown; }
    void setFirstXForMoveUpOrDown(double x) { m_firstXForMoveUpOrDown = x; }

Q_SIGNALS:
    // A new measurement of the page's layout has arrived.
    void geometryDidChange();
    // The text size multiplier (the page zoom) changed.
    void textSizeMultiplierDidChange();
    // A context-menu item was chosen: its action.
    void contextMenuActionTriggered(const QString &action);

public:
    // The engine's view asks before it takes the focus; before it gives the focus up it asks
    // and, when it may, announces the end of editing ("WebViewDidEndEditingNotification").
    bool handleWebHTMLViewShouldBecomeFirstResponder();
    bool handleWebHTMLViewShouldResignFirstResponder();
    static QString webViewDidEndEditingNotification()
    {
        return QStringLiteral("WebViewDidEndEditingNotification");
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void documentWillBeServed(VKTNativeDocument &document) override;
    void pageDidReport(const QString &name, const QJsonValue &value) override;
    // Shown again after its closed window discarded the page: the master copy as it is now,
    // with its table, its editing state and the scroll place it had.
    void reloadDiscardedPage() override;
    // Ends the reload of a discarded page and tells the delegate.
    void endReloadOfDiscardedPage();

private:
    // A new load: the view port of the page before is forgotten.
    void forgetViewPort();
    void setUp();
    void loadWithTable(const QString &html, const QUrl &baseURL,
                       std::shared_ptr<VKTTextLookupTable> table, Completion completion,
                       Failure failure);
    void didFinishLoadAndInjectedJavaScript();
    void postProcessCompletedLoad();
    void postProcessFailedLoad();
    void addMissingInfoToDocument();
    void registerNativeModules();
    void registerPrintingModule();
    template<typename Table>
    std::shared_ptr<Table> tableOfType(VKTTextLookupTableType type, const char *operation) const;
    void showCover();
    // The layout changed: the page is asked to measure it. One measurement is under way at a
    // time; a request made meanwhile is sent when its answer has come (see the .cpp).
    void requestMeasurement();
    void sendMeasurement();
    void sendMeasurementSlice();
    QJsonArray placesMeasuredFirst(bool unmeasuredOnly = false);
    // Whether the measured part answers the position under \a point, after waiting for the
    // rest where it does not.
    bool awaitPoint(const Platform::Point &point);
    bool isMeasuringSlice() const;
    // The strict and the tolerant forms of the locator operations: the tolerant one maps
    // natural ranges past the text to no geometry instead of refusing them.
    std::optional<VKTTextLocatorGeometry> geometryForNaturalRange(VKTNaturalRange range,
                                                                  bool tolerant);
    Platform::Rect rectForNaturalLocation(quint64 naturalLocation, quint64 affinity,
                                          bool *twoRectsAtLineWrap, bool tolerant);
    VKTNaturalRange naturalRangeForLineContainingNaturalLocation(quint64 naturalLocation,
                                                                 quint64 affinity, bool tolerant);

    std::optional<QJsonValue> transformEncodedDOMRange(const QJsonArray &arguments);
    std::optional<QJsonValue> applyMultipleStyleInfoJSON(const QJsonArray &arguments);
    // Renews the table after an edit of the master copy; when it cannot be renewed the edit is
    // taken back and the previous table restored (false).
    bool renewLookupTableAfterEdit(const std::function<void()> &undo);
    // After an edit of the text of one element that holds text, the table made from the
    // previous one (its stretch and what follows it change, nothing else is built again); false
    // when the edit is of another kind and the whole table must be renewed.
    bool renewLookupTableForEditedText(const VKTNativeDocument::TextEdit &edit);
    bool textAtRangeHasStyle(VKTEncodedDOMRange range, const Platform::TextAttributes &attributes);
    void sendPageCommand(const QString &command, const QJsonArray &arguments);
    // Six whole numbers, as the page and the native modules pass encoded ranges; none otherwise.
    static std::optional<VKTEncodedDOMRange> encodedDOMRangeFromJSON(const QJsonValue &value);

    // The edit of the master copy that the transformation under way made, until it is shown.
    std::optional<VKTNativeDocument::TextEdit> m_pendingTextEdit;
    std::optional<VKTNativeDocument::StyleEdit> m_pendingStyleEdit;
    std::shared_ptr<VKTGeometryIndex> m_geometryIndex;
    QList<VKTVerticalExtent> m_clientRectVerticalExtents;
    QList<Platform::Rect> m_pageRects;
    std::unique_ptr<VKTHTMLRangeToTextLocatorGeometryMap> m_geometriesForRanges;
    QHash<double, int> m_signBitsByEqualDeltas;
    double m_firstXForMoveUpOrDown = 0;
    Platform::Rect m_viewPortBounds;
    Platform::Rect m_documentBounds;
    // The number of the view's latest scroll; the page names the one its report follows. Each
    // page counts from 0 again.
    quint64 m_scrollNumber = 0;
    // Whether the page of the current load has reported its view port (its size is known).
    bool m_viewPortReported = false;
    quint64 m_layoutGeneration = 0;
    // The measurement the page was asked for and has not answered yet: its load and layout
    // generation and when it was asked for.
    struct MeasurementUnderWay
    {
        quint64 loadGeneration = 0;
        quint64 layoutGeneration = 0;
        std::chrono::steady_clock::time_point asked;
    };
    std::optional<MeasurementUnderWay> m_measurementUnderWay;
    // The slice of the rest of a layout measured in parts that the page was asked for.
    std::optional<MeasurementUnderWay> m_sliceUnderWay;
    // Whether a lookup went unanswered since the current layout's first part.
    bool m_lookupWentUnanswered = false;
    VKTNaturalRange m_naturalRangeMeasuredFirst = VKTNaturalRangeMakeNone();
    // The text nodes (element id, text-node index) of the current measurement asked for out of
    // turn.
    QSet<QPair<qint64, qint64>> m_placesAskedOutOfTurn;
    // The slices the page has answered, and their count when a wait for one went unanswered.
    quint64 m_sliceAnswers = 0;
    quint64 m_silentSliceAnswers = quint64(-1);
    // How deep the view is in handling the page's reports.
    int m_pageReportDepth = 0;
    // Lookups under way that must not wait for the rest of a measurement.
    int m_noWaitDepth = 0;
    quint64 m_measurementAnswers = 0;
    // A page that loads in parts is measured as far as it has settled, so that its first
    // screen can be selected before the rest has come: the load whose markup the engine asked
    // for in parts, the load whose page is being asked for its loaded part, and whether the
    // current measurement is of such a part (no slices follow it; the whole page is measured
    // once the load has ended).
    quint64 m_partsLoadGeneration = 0;
    quint64 m_loadedPartAskedOfLoad = 0;
    bool m_geometryWhileLoading = false;
    // Whether the page was given the top margin before its loading part was measured: the
    // margin the end of the load gives then moves nothing.
    bool m_partHasTopMargin = false;
    static constexpr auto loadTopMargin = "20px";
    // How long to wait before asking again a page that had no settled part to measure.
    static constexpr int loadedPartPatience = 30;
    void askForLoadedPart();

    QPointer<QWidget> m_disabledOverlayView;
    QPointer<QWidget> m_watchedFocusProxy;
    VKTTextWebViewDelegate *m_delegate = nullptr;
    QString m_creatorClassName;
    std::shared_ptr<VKTTextLookupTable> m_lookupTable;
    Completion m_textWebViewLoadCompletionBlock;
    Failure m_textWebViewLoadFailureBlock;
    QJsonArray m_transformationEncodedDOMRangeAfter;
    qint64 m_transformationDelta = 0;
    VKTTextLookupTableType m_lookupTableTypeForNextLoad = VKTTextLookupTableTypeHTML;
    bool m_lookupTableRenewalDidFinish = false;
    bool m_loadingOfficialContent = false;
    bool m_reloadingDiscardedPage = false;
    bool m_hasCompletedSetUp = false;
    bool m_contextMenuEnabled = false;
    bool m_enabled = false;
    bool m_cachedContentEditable = false;
    bool m_shouldAddMarginTopWhitespaceOnLoad = false;
    bool m_transformationApplicationDidFinish = false;
    bool m_rendererEnded = false;
};
