#include "TextViewUI/VKTTextView.h"

#include "Common/VKTInterfaceColor.h"
#include "InterfaceUI/NSView+VKTScreenshot.h"
#include "Margin/VKTTextOverlay.h"
#include "MarginUI/VKTOverlayView.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/DropTarget.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/PasteboardTypes.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTextTransformationLog.h"
#include "TextView/VKTNativeDocument.h"
#include "TextViewUI/TextViewUILogging.h"
#include "TextViewUI/VKTTextActionBar.h"
#include "TextViewUI/VKTTextInputView.h"
#include "TextViewUI/VKTTextViewDelegate.h"
#include "TextViewUI/VKTTextViewOverlayDataSource.h"
#include "TextViewUI/VKTTextViewOverlayDelegate.h"
#include "TextViewUI/VKTTextWebView.h"
#include "TextViewUI/VKTWebViewSynchronousLoader.h"

#include <QAction>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;
using Platform::Point;
using Platform::Rect;

namespace {

constexpr quint64 noPosition = quint64(Platform::NotFound);
constexpr quint64 upstreamAffinity = 0;
constexpr quint64 downstreamAffinity = 1;

// The font manager's trait masks, the tags of the trait menu items.
constexpr qint64 boldTrait = 2;
constexpr qint64 unboldTrait = 4;
constexpr qint64 italicTrait = 1;
constexpr qint64 unitalicTrait = 0x1000000;

} // namespace

VKTTextViewDelegate::~VKTTextViewDelegate() = default;
VKTTextViewOverlayDelegate::~VKTTextViewOverlayDelegate() = default;
VKTTextViewOverlayDataSource::~VKTTextViewOverlayDataSource() = default;

const Platform::ObjectClass &VKTTextView::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTTextView>(u"VKTTextView"_s)
                                 .readOnly(u"selectedRange"_s, &VKTTextView::selectedRange)
                                 .readOnly(u"markedRange"_s, &VKTTextView::markedCodeUnitRange)
                                 .readOnly(u"documentBounds"_s, &VKTTextView::documentBounds)
                                 .readOnly(u"documentFrame"_s, &VKTTextView::documentFrame)
                                 .readOnly(u"viewPortBounds"_s, &VKTTextView::viewPortBounds)
                                 .build();
    return info;
}

VKTTextView::VKTTextView(const Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{
    setObjectName(u"VKTTextView"_s);
    VKTTextWebViewSynchronousLoader loader;
    m_textWebView = loader.newTextWebViewFromAnyThread();
    m_textWebView->setParent(this);
    m_textWebView->setGeometry(rect());
    m_textWebView->setDelegate(this);
    m_textWebView->setCreatorClassName(u"VKTTextView"_s);
    // The input view on top holds the focus; the engine's widgets take none.
    m_textWebView->setEngineTakesFocus(false);
    m_textWebView->setFocusPolicy(Qt::NoFocus);
    // Drops are the text view's, over the text and over the page's scroll bars alike: it has
    // the host insert dropped text, which the engine would insert on its own.
    m_textWebView->setEngineTakesDrops(false);
    m_textWebView->show();

    auto *overlayView = new VKTOverlayView(Rect(QRectF(rect())));
    overlayView->setAllowCreatingTextOverlays(true);
    overlayView->setAllowCreatingRectOverlays(false);
    overlayView->setAllowRemovingOverlays(false);
    overlayView->setDataSource(this);
    overlayView->setDelegate(this);
    overlayView->setFlipped(true);
    addSubview(overlayView);
    overlayView->show();
    overlayView->installEventFilter(this);
    m_overlayView = overlayView;

    m_textInputView = new VKTTextInputView(this, this);
    m_textInputView->setGeometry(rect());
    m_textInputView->show();
    m_textInputView->raise();
    // Keys held while a mouse gesture ran go on once it has placed the caret or ended the
    // selection (queued: the overlay view is still closing the gesture).
    connect(overlayView, &VKTOverlayView::gestureDidEnd, m_textInputView,
            &VKTTextInputView::handleHeldInput, Qt::QueuedConnection);
    // The text view made first responder gives the keyboard focus to the input view: keys that
    // reached the text view itself would be lost.
    setFocusProxy(m_textInputView);

    // Plain text dragged over the text; the overlay view takes the program's objects.
    registerDraggedTextTypes();
    new Platform::DropTarget(this, this);

    setContentEditable(false);
    setEnabled(true);
    m_transformationLog = std::make_shared<VKTTextTransformationLog>();
    registerCommands();

    // The page's context menu asks for the commands of the text ("insertTimestamp:" …), or
    // of the responders after it.
    connect(m_textWebView, &VKTTextWebView::contextMenuActionTriggered, this,
            [this](const QString &action) {
                if (!tryToPerform(action, nullptr))
                    Platform::Application::shared().beep();
            });
    connect(m_textWebView, &VKTTextWebView::textSizeMultiplierDidChange, this,
            [this] { textSizeMultiplierDidChange(); });
    // The page's layout arrives after the load and after every relayout: the overlays are
    // placed again on it.
    connect(m_textWebView, &VKTTextWebView::geometryDidChange, this, [this] {
        if (m_overlayView)
            m_overlayView->reloadOverlays();
    });
}

VKTTextView::~VKTTextView()
{
    m_textInputView->clearTextView();
    m_textWebView->setDelegate(nullptr);
    if (m_overlayView) {
        m_overlayView->removeEventFilter(this);
        m_overlayView->setDelegate(nullptr);
        m_overlayView->setDataSource(nullptr);
    }
    m_overlayView = nullptr;
}

// --- Loading ----------------------------------------------------------------------------

void VKTTextView::loadRequestInMainFrame(const QUrl &fileURL,
                                         std::shared_ptr<VKTTextLookupTable> table,
                                         Completion completion, Failure failure)
{
    QPointer<VKTTextView> self(this);
    m_lastScrollLocation = noPosition;
    m_scrollLocationPending = false;
    m_viewPortShowsTextEnd = false;
    const QString tableDescription = table ? table->description() : u"(null)"_s;
    const auto failed = [self, fileURL, tableDescription,
                         failure = std::move(failure)](const Platform::Error &error) {
        if (!self)
            return;
        TAVREL_LOG(lcTextViewUI, Warning).noquote()
            << u"Failed to load document with request %1 and text lookup table %2"_s.arg(
                   fileURL.toString(), tableDescription);
        if (failure)
            failure(error);
    };
    const auto done = [self, completion = std::move(completion)] {
        if (self)
            self->finishLoad(completion);
    };
    m_textWebView->loadRequestInMainFrame(fileURL, done, failed, std::move(table));
}

void VKTTextView::loadHTMLStringInMainFrame(const QString &html, const QUrl &baseURL,
                                            Completion completion, Failure failure)
{
    QPointer<VKTTextView> self(this);
    m_lastScrollLocation = noPosition;
    m_scrollLocationPending = false;
    m_viewPortShowsTextEnd = false;
    m_textWebView->loadHTMLStringInMainFrame(
        html, baseURL,
        [self, completion = std::move(completion)] {
            if (self)
                self->finishLoad(completion);
        },
        [self, failure = std::move(failure)](const Platform::Error &error) {
            if (self && failure)
                failure(error);
        });
}

void VKTTextView::finishLoad(const Completion &completion)
{
    m_scrollsSelectionWhenMeasured = false;
    m_textWebView->setContentEditable(true);
    m_textWebView->resetGeometries();
    updateOverlayViewFrame();
    invalidateCharacterCoordinates();
    if (m_overlayView)
        m_overlayView->reloadOverlays();
    if (completion)
        completion();
}

// --- Pass-through queries -----------------------------------------------------------------

QString VKTTextView::HTMLString() const
{
    return m_textWebView->HTMLString();
}

QString VKTTextView::textForHTMLRange(VKTHTMLRange range)
{
    return m_textWebView->textForHTMLRange(range);
}

QString VKTTextView::textForNaturalRange(VKTNaturalRange range)
{
    return m_textWebView->textForNaturalRange(range);
}

std::shared_ptr<VKTHTMLLookupTable> VKTTextView::lookupTable() const
{
    if (m_textWebView->lookupTableType() != VKTTextLookupTableTypeHTML)
        return nullptr;
    return m_textWebView->HTMLLookupTable();
}

quint64 VKTTextView::naturalLength() const
{
    const auto table = lookupTable();
    return table ? table->naturalLength() : 0;
}

Platform::DOM::Document *VKTTextView::mainFrameDocument() const
{
    VKTNativeDocument *document = m_textWebView->nativeDocument();
    return document ? &document->document() : nullptr;
}

QUrl VKTTextView::linkURLAtPoint(const Point &point, const Platform::View *view)
{
    if (!m_overlayView)
        return {};
    // The overlay view shows the page's document coordinates.
    return m_textWebView->linkURLAtPoint(
        m_overlayView->convertPointToLocation(m_overlayView->convertPointFromView(point, view)));
}

QList<Rect> VKTTextView::selectionRects() const
{
    return m_overlayView ? m_overlayView->textSelectionRects() : QList<Rect>();
}

void VKTTextView::updateOverlayView()
{
    if (m_overlayView)
        m_overlayView->updateView();
}

// --- Geometry and scrolling ----------------------------------------------------------------

Rect VKTTextView::boundsForHTMLRange(VKTHTMLRange range)
{
    if (VKTHTMLRangeEqualsNone(range))
        return {};
    const std::optional<VKTTextLocatorGeometry> geometry
        = m_textWebView->geometryForHTMLRange(range);
    return geometry ? geometry->frame() : Rect();
}

Rect VKTTextView::boundsForHTMLRangeMeasuredNow(VKTHTMLRange range)
{
    if (VKTHTMLRangeEqualsNone(range))
        return {};
    const std::optional<VKTTextLocatorGeometry> geometry
        = m_textWebView->geometryForHTMLRangeMeasuredNow(range);
    return geometry ? geometry->frame() : Rect();
}

Rect VKTTextView::documentBounds() const
{
    return m_textWebView->documentBounds();
}

Rect VKTTextView::documentFrame() const
{
    return m_textWebView->documentBounds();
}

Rect VKTTextView::viewPortBounds() const
{
    return m_textWebView->viewPortBounds();
}

void VKTTextView::scrollToPoint(const Point &point)
{
    m_textWebView->scrollToPoint(point);
}

Rect VKTTextView::scrollRectForHTMLRange(VKTHTMLRange range)
{
    const Rect bounds = boundsForHTMLRange(range);
    return bounds.size.width == 0 && bounds.size.height == 0 ? Rect() : bounds;
}

VKTNaturalRange VKTTextView::clampedToText(VKTNaturalRange range) const
{
    // A restored or stale range is brought into the text before the strict conversion, which
    // would refuse it.
    const quint64 length = naturalLength();
    if (VKTNaturalRangeEqualsNone(range) || range.location == noPosition)
        return VKTNaturalRangeMakeNone();
    range.location = std::min(range.location, length);
    range.length = std::min(range.length, length - range.location);
    return range;
}

Rect VKTTextView::scrollRectForNaturalRange(VKTNaturalRange range)
{
    const auto table = lookupTable();
    range = clampedToText(range);
    if (!table || VKTNaturalRangeEqualsNone(range))
        return {};
    return scrollRectForHTMLRange(table->HTMLRangeForNaturalRange(range));
}

void VKTTextView::scrollHTMLRangeIntoCenter(VKTHTMLRange range, bool animated)
{
    const Rect rect = scrollRectForHTMLRange(range);
    if (rect != Rect())
        m_textWebView->scrollRectToVisibleCenteredOn(rect, animated);
}

void VKTTextView::scrollToPosition(double position, const VKTTextLocator &locator,
                                   const VKTTextLocator &otherLocator, bool animated)
{
    VKTNaturalRange a = locator.naturalRange();
    VKTNaturalRange b = otherLocator.naturalRange();
    if (b.location < a.location)
        std::swap(a, b);
    const auto rects = [this](VKTNaturalRange range) {
        const std::optional<VKTTextLocatorGeometry> geometry
            = m_textWebView->geometryForNaturalRange(range);
        return geometry ? geometry->selectionRects() : QList<Rect>();
    };
    const QList<Rect> first = rects(a);
    const QList<Rect> second = rects(b);
    if (first.isEmpty() || second.isEmpty()) {
        TAVREL_LOG(lcTextViewUI, Warning) << "No rectangles";
        return;
    }
    position = std::isnan(position) ? 1.0 : std::clamp(position, 0.0, 1.0);
    const auto united = [](const QList<Rect> &list) {
        Rect result;
        for (Rect rect : list) {
            // Carets count: every rectangle is at least one unit wide.
            if (std::isnan(rect.size.width) || rect.size.width < 1.0)
                rect.size.width = 1.0;
            if (rect.origin == Point(0, 0))
                continue;
            result = result.united(rect);
        }
        return result;
    };
    const Rect top = united(first);
    const Rect bottom = united(second);
    const double y = position * (bottom.origin.y - top.origin.y) + top.origin.y - 10.0;
    m_textWebView->scrollRectToVisibleCenteredOn(Rect(0, y, 100.0, 20.0), animated);
}

void VKTTextView::scrollSelectionIntoView()
{
    const Rect r = scrollRectForNaturalRange(m_selectedRange);
    if (r == Rect())
        return;
    if (m_selectedRange.length == 0)
        m_textWebView->scrollRectToVisible(r);
    if (m_selectionFocus == 0)
        return;
    const Rect viewPort = viewPortBounds();
    const double viewTop = viewPort.origin.y;
    const double viewBottom = viewPort.origin.y + viewPort.size.height;
    const double top = r.origin.y;
    const double bottom = r.origin.y + r.size.height;
    std::optional<double> target;
    if (m_selectionFocus == 2 && m_selectionFocusMovement == 2) {
        if (bottom > viewBottom)
            target = bottom;
    } else if (m_selectionFocus == 2 && m_selectionFocusMovement == 1) {
        const double h = scrollLineHeightForFirstLine(false, m_selectedRange);
        if (viewTop > bottom - h)
            target = bottom - h;
    } else if (m_selectionFocus == 1 && m_selectionFocusMovement == 1) {
        if (viewTop > top)
            target = top;
    } else if (m_selectionFocus == 1 && m_selectionFocusMovement == 2) {
        const double h = scrollLineHeightForFirstLine(true, m_selectedRange);
        if (top + h > viewTop)
            target = top + h;
    }
    if (target)
        m_textWebView->scrollRectToVisible(Rect(r.origin.x, *target, r.size.width, 0));
}

double VKTTextView::scrollLineHeightForFirstLine(bool firstLine, VKTNaturalRange range)
{
    // The line search walks from the location towards the line's start: a stale end far past
    // the text would be walked back unit by unit.
    range = clampedToText(range);
    if (VKTNaturalRangeEqualsNone(range))
        return 0.0;
    const quint64 location = firstLine ? range.location : VKTMaxNaturalRange(range);
    const VKTNaturalRange line = m_textWebView->naturalRangeForLineContainingNaturalLocation(
        location, firstLine ? downstreamAffinity : upstreamAffinity);
    if (line.location == noPosition)
        return 0.0;
    const Rect rect = scrollRectForNaturalRange(line);
    return rect == Rect() ? 0.0 : rect.size.height;
}

// --- Selection ---------------------------------------------------------------------------

void VKTTextView::setSelectedRange(VKTNaturalRange range, quint64 affinity, bool stillSelecting)
{
    if (range == m_selectedRange && affinity == m_selectionAffinity
        && stillSelecting == m_stillSelecting)
        return;
    const VKTNaturalRange old = m_selectedRange;
    willChangeValueForKey(u"selectedRange"_s);
    m_selectionAffinity = affinity;
    m_selectedRange = range;
    m_textWebView->setNaturalRangeMeasuredFirst(range);
    m_stillSelecting = stillSelecting;
    if (range.length == 0)
        m_selectionFocus = 0;
    didChangeValueForKey(u"selectedRange"_s);
    // What observing the selection does: the selection overlay follows it.
    if (!m_updatingSelectedRangeFromOverlay)
        updateSelectionTextOverlayFromSelectedRange();
    invalidateCharacterCoordinates();
    if (stillSelecting)
        return;
    const Platform::Notification notification {
        u"NSTextViewDidChangeSelectionNotification"_s, this,
        QVariantMap { { u"NSOldSelectedCharacterRange"_s,
                        VKTNaturalRangeBoxing::valueWithNaturalRange(old) } }
    };
    Platform::NotificationCenter::defaultCenter().post(notification);
    if (!m_updatingSelectedRangeFromOverlay && m_delegate)
        m_delegate->textViewDidChangeSelection(notification);
    updateTypingAttributes();
}

void VKTTextView::setMarkedCodeUnitRange(Platform::Range range)
{
    if (range == m_markedCodeUnitRange)
        return;
    willChangeValueForKey(u"markedRange"_s);
    m_markedCodeUnitRange = range;
    didChangeValueForKey(u"markedRange"_s);
    invalidateCharacterCoordinates();
    if (!m_updatingSelectedRangeFromOverlay)
        updateSelectionTextOverlayFromSelectedRange();
}

Platform::Range VKTTextView::selectedCodeUnitRange() const
{
    const auto table = lookupTable();
    const VKTNaturalRange range = clampedToText(m_selectedRange);
    if (!table || VKTNaturalRangeEqualsNone(range))
        return Platform::Range { Platform::NotFound, 0 };
    return table->codeUnitRangeForNaturalRange(range);
}

void VKTTextView::setSelectedCodeUnitRange(Platform::Range range)
{
    const auto table = lookupTable();
    setSelectedRange(table ? table->naturalRangeForCodeUnitRange(range)
                           : VKTNaturalRangeMakeNone());
}

VKTHTMLRange VKTTextView::selectedHTMLRange() const
{
    const auto table = lookupTable();
    const VKTNaturalRange range = clampedToText(m_selectedRange);
    if (!table || VKTNaturalRangeEqualsNone(range))
        return VKTHTMLRangeMakeNone();
    return table->HTMLRangeForNaturalRange(range);
}

void VKTTextView::setSelectedHTMLRange(VKTHTMLRange range, quint64 affinity, bool stillSelecting)
{
    const auto table = lookupTable();
    setSelectedRange(table ? table->naturalRangeForHTMLRange(range) : VKTNaturalRangeMakeNone(),
                     affinity, stillSelecting);
}

// --- State -------------------------------------------------------------------------------

void VKTTextView::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled) {
        delete m_disabledOverlayView.data();
        m_disabledOverlayView = nullptr;
        return;
    }
    setContentEditable(false);
    if (m_disabledOverlayView)
        return;
    auto *tint = new WZView(Rect(QRectF(rect())));
    QColor color = VKTInterfaceColor::red();
    color.setAlphaF(0.2f);
    tint->setBackgroundColor(color);
    tint->setObjectName(u"VKTTextViewDisabledOverlay"_s);
    addSubview(tint);
    tint->setGeometry(rect());
    tint->show();
    tint->raise();
    m_disabledOverlayView = tint;
}

void VKTTextView::setContentEditable(bool editable)
{
    const bool changed = editable != m_contentEditable;
    m_contentEditable = editable;
    // The input method takes keys only for a view that says it is enabled, and asks that only
    // when the focus moves: a view made editable while it held the focus took no composed text.
    if (changed && m_textInputView)
        m_textInputView->updateInputMethod(Qt::ImEnabled);
    if (m_textActionBar && m_textInputView->isFirstResponder())
        m_textActionBar->setEnabled(editable);
    if (editable) {
        // The selection is brought into the text: a caret at the end when there is none.
        const quint64 length = naturalLength();
        VKTNaturalRange range = m_selectedRange;
        if (range.location <= length) {
            range.length = std::min(range.length, length - range.location);
        } else if (const auto table = lookupTable()) {
            range = table->naturalRangeForInsertionPointAtEndOfDocument();
        } else {
            range = VKTNaturalRangeMake(0, 0);
        }
        setSelectedRange(range);
        return;
    }
    // Made read-only after a change: the editing cycle ends, and the next change begins one.
    if (m_madeFirstChange) {
        m_madeFirstChange = false;
        if (m_delegate)
            m_delegate->textViewDidEndEditing(this);
    }
}

bool VKTTextView::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    const bool editable = m_contentEditable;
    const bool selection = m_selectedRange.length > 0 && m_selectedRange.location != noPosition;
    if (action == "copy:"_L1)
        return selection;
    if (action == "cut:"_L1 || action == "delete:"_L1)
        return editable && selection;
    if (action == "paste:"_L1)
        return editable && canReadObjectFromPasteboard();
    if (action == "selectAll:"_L1)
        return true;
    if (action == "makeBaseWritingDirectionNatural:"_L1
        || action == "makeTextWritingDirectionNatural:"_L1)
        return false;
    if (action == "orderFrontFontPanel:"_L1 || action == "underline:"_L1
        || action == "modifyFont:"_L1 || action == "orderFrontColorPanel:"_L1
        || action == "alignLeft:"_L1 || action == "alignCenter:"_L1 || action == "alignRight:"_L1)
        return editable;
    if (action != "addFontTrait:"_L1)
        return true;
    // One item toggles a trait: its tag says whether it makes bold (italic) or removes it.
    auto *menuItem = dynamic_cast<Platform::ActionItem *>(&item);
    const qint64 tag = menuItem ? item.tag() : 0;
    const auto setTag = [menuItem](qint64 newTag) {
        if (QAction *qAction = menuItem ? menuItem->qAction() : nullptr)
            qAction->setProperty("tag", newTag);
    };
    const std::optional<VKTTextStyleInfoFlags> &flags = m_typingAttributesStyleInfoFlags;
    const bool allBold = flags && flags->allBold(), allItalic = flags && flags->allItalic();
    const bool boldFlippable = flags && flags->allBoldFlippable();
    const bool italicFlippable = flags && flags->allItalicFlippable();
    if (tag == boldTrait || tag == unboldTrait) {
        item.setState(allBold ? Platform::ControlState::On : Platform::ControlState::Off);
        if (boldFlippable)
            setTag(allBold ? unboldTrait : boldTrait);
        return editable && boldFlippable;
    }
    if (tag == italicTrait || tag == unitalicTrait) {
        item.setState(allItalic ? Platform::ControlState::On : Platform::ControlState::Off);
        if (italicFlippable)
            setTag(allItalic ? unitalicTrait : italicTrait);
        return editable && italicFlippable;
    }
    item.setState(Platform::ControlState::Off);
    return false;
}

bool VKTTextView::canReadObjectFromPasteboard()
{
    Platform::Pasteboard *pasteboard = Platform::Pasteboard::generalPasteboard();
    return pasteboard
        && pasteboard->canReadItemWithDataConformingToTypes({ Platform::PasteboardTypeRTF,
                                                              Platform::PasteboardTypeHTML,
                                                              Platform::PasteboardTypeString });
}

QImage VKTTextView::screenshot()
{
    const Rect document = documentBounds();
    if (!VKTScreenshot::screenshotSizeAllowed(quint64(std::max(0.0, document.width())),
                                              quint64(std::max(0.0, document.height())))) {
        TAVREL_LOG(lcTextViewUI, Warning).noquote()
            << u"Document size %1 × %2 exceeds limit for screenshot size, returning nil."_s
                   .arg(document.width())
                   .arg(document.height());
        return {};
    }
    QImage image = m_textWebView->grabImage();
    if (image.isNull())
        return {};
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    WZView *blended = m_overlayView ? m_overlayView->blendedViewsContainerView() : nullptr;
    const QImage highlights = VKTScreenshot::screenshot(blended);
    if (!highlights.isNull()) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.drawImage(QPointF(0, 0), highlights);
    }
    return image;
}

QByteArray VKTTextView::screenshotPNGData()
{
    return VKTScreenshot::PNGDataForImage(screenshot());
}

// --- The web view's delegate --------------------------------------------------------------

void VKTTextView::didChangeViewPortBounds(VKTTextWebView *, const Rect &bounds)
{
    // The page has already scrolled: observers hear the change, with the new value only.
    willChangeValueForKey(u"viewPortBounds"_s);
    didChangeValueForKey(u"viewPortBounds"_s);
    // Without a measured layout no location is known; the memory is kept for the relayout. A
    // scroll past the part of a long page measured so far is not held up until the page has
    // measured the rest (seconds for millions of characters): its top line is looked up when
    // the rest is announced.
    if (m_textWebView->hasCurrentGeometry()) {
        m_lastScrollLocation = m_textWebView->naturalLocationForPointMeasuredNow(bounds.origin);
        m_scrollLocationPending
            = m_lastScrollLocation == noPosition && !m_textWebView->hasWholeGeometry();
    }
    const Rect document = m_textWebView->documentBounds();
    const bool showsEnd = document.height() > bounds.height()
        && bounds.origin.y + bounds.height() >= document.height() - 0.5;
    const bool resizedOnly
        = bounds.origin == m_shownViewPort.origin && bounds.size != m_shownViewPort.size;
    m_shownViewPort = bounds;
    const bool keepsEnd = resizedOnly && m_viewPortShowsTextEnd && !showsEnd;
    if (!resizedOnly)
        m_viewPortShowsTextEnd = showsEnd;
    updateOverlayViewFrame();
    invalidateCharacterCoordinates();
    if (m_overlayDelegate)
        m_overlayDelegate->textViewViewPortBoundsDidChange(this);
    // The page keeps its scroll position when it grows shorter, which would hide its last lines
    // below the view port: the end stays in view (scrollToPoint keeps the origin in the text).
    if (keepsEnd)
        m_textWebView->scrollToPoint(Point(bounds.origin.x, document.height()));
}

void VKTTextView::didChangeDocumentFrame(VKTTextWebView *, const Rect &)
{
    for (const QString &key : { u"documentBounds"_s, u"documentFrame"_s }) {
        willChangeValueForKey(key);
        didChangeValueForKey(key);
    }
    m_textWebView->resetGeometries();
    updateOverlayViewFrame();
    const quint64 location = m_lastScrollLocation;
    if (m_viewPortShowsTextEnd) {
        // Shown down to its end, the text stays so: the line at the top, kept from its top edge,
        // would push the last line below the view port by up to a line.
        m_textWebView->scrollToPoint(Point(viewPortBounds().origin.x, documentBounds().height()));
    } else if (location != 0 && location != noPosition) {
        const Rect rect = scrollRectForNaturalRange(VKTNaturalRangeMake(location, 0));
        if (rect != Rect()) {
            m_textWebView->scrollToPoint(Point(viewPortBounds().origin.x, rect.origin.y));
            m_lastScrollLocation = location;
        }
    }
    // A scroll the part measured first did not answer: the top line is known now, or its
    // lookup is announced again once the rest has come.
    if (m_scrollLocationPending && m_textWebView->hasCurrentGeometry()) {
        const quint64 atTop = m_textWebView->naturalLocationForPoint(viewPortBounds().origin);
        if (atTop != noPosition || m_textWebView->hasWholeGeometry()) {
            m_lastScrollLocation = atTop;
            m_scrollLocationPending = false;
        }
    }
    // A long page's first part may not hold the selection yet: the scroll waits for the
    // announcement of the part that does.
    if (m_scrollsSelectionWhenMeasured
        && (m_textWebView->hasWholeGeometry()
            || scrollRectForNaturalRange(m_selectedRange) != Rect())) {
        m_scrollsSelectionWhenMeasured = false;
        scrollSelectionIntoView();
    }
    // A new measurement: the caret has its rectangle again, perhaps elsewhere.
    invalidateCharacterCoordinates();
    if (m_overlayDelegate)
        m_overlayDelegate->textViewDocumentFrameDidChange(this);
}

bool VKTTextView::isHostViewContentEditableForTextWebView(VKTTextWebView *)
{
    return m_contentEditable;
}

void VKTTextView::nativeDraggingOperationIsActiveInTextWebView(VKTTextWebView *)
{
    if (m_overlayView)
        m_overlayView->stopCaretTimer();
}

void VKTTextView::wantsHostViewToInsertText(VKTTextWebView *, const QString &text,
                                            VKTNaturalRange range)
{
    const auto table = lookupTable();
    if (!table)
        return;
    const VKTNaturalRange at = clampedToText(range);
    // The insertion routine types only into a selection. A view without one (an overlay of the
    // owner is selected instead) would take the dropped text and insert nothing: the caret goes
    // where the text is dropped first.
    if (m_selectedRange.location == noPosition)
        setSelectedRange(VKTNaturalRangeMake(at.location, 0));
    insertText(text, table->codeUnitRangeForNaturalRange(at));
}

void VKTTextView::textSizeMultiplierDidChange()
{
    m_textWebView->resetGeometries();
    updateOverlayViewFrame();
    invalidateCharacterCoordinates();
    if (m_overlayView)
        m_overlayView->reloadOverlays();
    if (m_overlayDelegate) {
        m_overlayDelegate->textViewDocumentFrameDidChange(this);
        m_overlayDelegate->textViewViewPortBoundsDidChange(this);
    }
}

// --- Layers ------------------------------------------------------------------------------

void VKTTextView::resizeEvent(QResizeEvent *event)
{
    WZView::resizeEvent(event);
    m_textWebView->setGeometry(rect());
    m_textInputView->setGeometry(rect());
    if (m_disabledOverlayView)
        m_disabledOverlayView->setGeometry(rect());
    updateOverlayViewFrame();
    invalidateCharacterCoordinates();
}

bool VKTTextView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_overlayView) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // A press finds its position in the measured layout: one the page measures at this
            // moment (after an edit or a resize) is awaited first; the release and any key
            // wait meanwhile, in their order.
            const QPointer<VKTTextView> self(this);
            const QPointer<QObject> overlay(watched);
            awaitCurrentGeometry();
            // Other events ran meanwhile: the view may have gone with its window.
            if (!self || !overlay)
                return true;
            // Every press is the input view's (the affinity of a click reads it) and gives it
            // the focus.
            const QPointF local = static_cast<QMouseEvent *>(event)->position();
            const QPointF inBounds = m_overlayView->boundsTransform().inverted().map(local);
            m_textInputView->setLastMouseDownLocation(
                m_overlayView->convertPointToView(Point(inBounds.x(), inBounds.y()), nullptr));
            if (!m_textInputView->hasFocus())
                m_textInputView->setFocus(Qt::MouseFocusReason);
            break;
        }
        case QEvent::Wheel:
            // The page scrolls itself: wheel events go on to the engine.
            if (!(static_cast<QWheelEvent *>(event)->modifiers() & Qt::ShiftModifier)) {
                if (QWidget *proxy = m_textWebView->engineFocusProxy()) {
                    QCoreApplication::sendEvent(proxy, event);
                    return true;
                }
            }
            break;
        default:
            break;
        }
    }
    return WZView::eventFilter(watched, event);
}
