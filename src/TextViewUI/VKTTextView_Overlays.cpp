// The overlay side of the text view: the selection overlay kept in step with the selection,
// the mouse-made selection, the owner's overlays passed through, and the overlay view's
// questions answered from the page's measured layout.

#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTInterfaceColor.h"
#include "Margin/VKTTextOverlay.h"
#include "MarginUI/VKTOverlayView.h"
#include "Platform/Foundation/Assertions.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "TextViewUI/VKTTextInputView.h"
#include "TextViewUI/VKTTextView.h"
#include "TextViewUI/VKTTextViewOverlayDataSource.h"
#include "TextViewUI/VKTTextViewOverlayDelegate.h"
#include "TextViewUI/VKTTextWebView.h"

#include <QCursor>
#include <QMouseEvent>
#include <QRegion>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using Platform::Point;
using Platform::Rect;
using VKTNaturalRangeBoxing::naturalRangeValue;
using VKTNaturalRangeBoxing::valueWithNaturalRange;

namespace {

// The cast gives the platform's not-found value the same unsigned type as the natural locations it
// is compared with below.
constexpr quint64 noLocation = quint64(Platform::NotFound);

// The color is taken by value, so the caller's copy is untouched. The alpha replaces whatever
// opacity the color had and is not multiplied into it.
QColor selectionColor(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// Positions travel through the overlay view as quint64 variants, the form locationOfPosition reads
// back.
QVariant positionValue(quint64 location)
{
    return QVariant::fromValue(location);
}

// A position of the overlay view (a number), or NotFound.
quint64 locationOfPosition(const QVariant &value, bool *isNumber = nullptr)
{
    bool ok = false;
    // The conversion clears ok for an invalid variant and for one that does not convert to a
    // number. Both come back as noLocation, and isNumber lets the caller tell a real number from
    // that fallback.
    const quint64 location = value.toULongLong(&ok);
    if (isNumber)
        *isNumber = ok && value.isValid();
    return ok ? location : noLocation;
}

} // namespace

// --- The owner's overlays ---------------------------------------------------------------

bool VKTTextView::isSelectionOverlay(const VKTOverlay *overlay) const
{
    // Overlays are compared by identity. The null test comes first because, while there is no
    // selection overlay, a null argument would equal the empty pointer and count as the selection.
    return overlay && overlay == m_selectionTextOverlay.get();
}

// Keeps the order of the remaining overlays. It is applied to lists going out to the owner and to
// the list coming in through setOverlays.
VKTOverlayList VKTTextView::withoutSelectionOverlay(const VKTOverlayList &list) const
{
    VKTOverlayList result;
    result.reserve(list.size());
    for (const VKTOverlayPtr &overlay : list) {
        if (!isSelectionOverlay(overlay.get()))
            result.append(overlay);
    }
    return result;
}

VKTOverlayList VKTTextView::overlays() const
{
    return m_overlayView ? withoutSelectionOverlay(m_overlayView->overlays()) : VKTOverlayList();
}

void VKTTextView::setOverlays(const VKTOverlayList &overlays)
{
    if (!m_overlayView)
        return;
    // The incoming list is filtered before the selection overlay is appended, so an owner that
    // passes it back does not get it listed twice. Replacing the owner's overlays thus leaves the
    // text selection in place, last in the list.
    VKTOverlayList list = withoutSelectionOverlay(overlays);
    if (m_selectionTextOverlay)
        list.append(m_selectionTextOverlay);
    m_overlayView->setOverlays(list);
}

VKTOverlayList VKTTextView::selectedOverlays() const
{
    return m_overlayView ? withoutSelectionOverlay(m_overlayView->selectedOverlays())
                         : VKTOverlayList();
}

void VKTTextView::setSelectedOverlays(const VKTOverlayList &overlays)
{
    if (!m_overlayView)
        return;
    const bool holdsTextOverlay
        = std::any_of(overlays.begin(), overlays.end(), [](const VKTOverlayPtr &overlay) {
              return dynamic_cast<VKTTextOverlay *>(overlay.get()) != nullptr;
          });
    if (holdsTextOverlay) {
        // Selecting a passage of the owner's ends the text selection.
        m_updatingSelectedRangeFromOverlay = true;
        // The selection overlay leaves the view before the range is emptied, and the flag is up
        // around both steps to mark the range change as one that began with the overlays. Overlays
        // that are not text skip this block and leave the text selection alone.
        removeSelectionOverlayFromOverlayView();
        setSelectedRange(VKTNaturalRangeMakeNone());
        m_updatingSelectedRangeFromOverlay = false;
    }
    m_overlayView->setSelectedOverlays(overlays);
}

// Unlike overlays() and selectedOverlays(), this list is passed on unfiltered, so it can hold the
// selection overlay.
VKTOverlayList VKTTextView::highlightedOverlays() const
{
    return m_overlayView ? m_overlayView->highlightedOverlays() : VKTOverlayList();
}

void VKTTextView::setHighlightedOverlays(const VKTOverlayList &overlays)
{
    if (m_overlayView)
        m_overlayView->setHighlightedOverlays(overlays);
}

// Takes the selection overlay out of the view and forgets it, leaving m_selectedRange as it is.
// The next update that needs a selection overlay makes a new one.
void VKTTextView::removeSelectionOverlayFromOverlayView()
{
    if (!m_selectionTextOverlay)
        return;
    if (m_overlayView) {
        VKTOverlayList list = m_overlayView->overlays();
        // The list entry is found by its pointer, so this has to run before the reset below.
        list.removeAll(m_selectionTextOverlay);
        m_overlayView->setOverlays(list);
    }
    m_selectionTextOverlay.reset();
}

// --- The selection overlay ----------------------------------------------------------------

void VKTTextView::updateSelectionTextOverlayFromSelectedRange()
{
    // Counts the view as active whatever the focus is, so a bare caret gets an overlay too. Focus
    // changes come through textInputViewDidChangeFocus, which passes the real state.
    updateSelectionTextOverlayFromSelectedRangeAndFirstResponder(true);
}

void VKTTextView::updateSelectionTextOverlayFromSelectedRangeAndFirstResponder(bool active)
{
    if (!m_overlayView)
        return;
    // The overlay view's list is set only when the selection overlay joins or leaves it: setting
    // it compares every overlay with every other, too slow for each caret move in a text with
    // thousands of quotations.
    VKTOverlayList list = m_overlayView->overlays();
    bool listChanged = false;
    // A caret is shown only while active, a range with length in both states. With range {5, 0},
    // losing focus drops the overlay; with {5, 3} it stays and changes to the secondary color.
    if (m_selectedRange.location != noLocation && (active || m_selectedRange.length > 0)) {
        // The overlay can exist and still be absent from the view's list, so both are tested. An
        // existing overlay is reused and appended again.
        if (!m_selectionTextOverlay || !list.contains(m_selectionTextOverlay)) {
            if (!m_selectionTextOverlay) {
                m_selectionTextOverlay = std::make_shared<VKTTextOverlay>();
                m_selectionTextOverlay->setCollapsible(true);
            }
            list.append(m_selectionTextOverlay);
            listChanged = true;
        }
        m_selectionTextOverlay->setNaturalRange(m_selectedRange);
        m_selectionTextOverlay->setAffinity(m_selectionAffinity);
        const QColor fill = selectionColor(active ? VKTInterfaceColor::selectedTextBackground()
                                                  : VKTInterfaceColor::secondarySelectedControl(),
                                           0.6f);
        m_selectionTextOverlay->setFillColor(fill);
        m_selectionTextOverlay->setHighlightFillColor(fill);
        // When the overlay was already listed, setOverlays is not called below, and this reload is
        // what tells the view about the new range, affinity and color.
        m_overlayView->reloadOverlay(m_selectionTextOverlay.get());
    } else if (m_selectionTextOverlay) {
        // The number removed shows whether the overlay was really listed. If it was not, the
        // view's list is left unset.
        listChanged = list.removeAll(m_selectionTextOverlay) > 0;
        m_selectionTextOverlay.reset();
    }
    if (listChanged)
        m_overlayView->setOverlays(list);
}

void VKTTextView::textInputViewDidChangeFocus(bool focused)
{
    updateSelectionTextOverlayFromSelectedRangeAndFirstResponder(focused);
}

// Makes the text selection cover the owner's selected text overlays. The selection overlay is
// filtered out beforehand, so selecting it alone changes nothing here.
void VKTTextView::updateSelectedRangeFromSelectedOverlays()
{
    const VKTOverlayList selected = selectedOverlays();
    if (selected.isEmpty())
        return;
    std::optional<VKTNaturalRange> united;
    for (const VKTOverlayPtr &overlay : selected) {
        // Overlays of other kinds are skipped. The first text overlay starts the union and later
        // ones widen it; if there is none, united stays empty and the selected range is kept.
        if (auto *text = dynamic_cast<VKTTextOverlay *>(overlay.get()))
            united = united ? VKTUnionNaturalRange(*united, text->naturalRange())
                            : text->naturalRange();
    }
    if (united)
        setSelectedRange(*united);
}

void VKTTextView::updateOverlayViewFrame()
{
    if (!m_overlayView)
        return;
    // The overlay view covers the page's widget, so no press or drop on the text reaches the
    // engine. The widget shows the view port and, beside it, the page's scroll bars: the location
    // rectangle is what the whole widget shows, from the view port's origin, in the page's pixels
    // (the widget's divided by the zoom). The view port alone, stretched over the widget, moved
    // every rectangle right by up to a scroll bar's width: the caret was drawn a character or more
    // right of where the next letter goes, far right in a line.
    const Rect frame(QRectF(m_textWebView->geometry()));
    // A multiplier of zero or less counts as 1, which keeps the divisions below from giving
    // infinite or negative sizes.
    const double zoom
        = m_textWebView->textSizeMultiplier() > 0 ? m_textWebView->textSizeMultiplier() : 1.0;
    // At zoom 2, a widget 800 pixels wide shows 400 page pixels, so the location rectangle is 400
    // wide.
    const Rect location(viewPortBounds().origin,
                        Platform::Size(frame.size.width / zoom, frame.size.height / zoom));
    // Frame and location rectangle are each set only when they differ, so repeated calls with
    // nothing changed do no work in the overlay view.
    if (m_overlayView->frame() != frame)
        m_overlayView->setFrame(frame);
    if (m_overlayView->locationRect() != location)
        m_overlayView->setLocationRect(location);
    // The page's scroll bars take the pointer: the overlay view takes presses and drops only
    // over the view port (once the page has told its size), so a scroll bar's thumb can be
    // dragged and its arrows and track clicked.
    const Platform::Size port = viewPortBounds().size;
    // Rounding up keeps a partly covered last pixel inside the region: a port 100.4 pixels wide
    // gives 101. A port without a size yet gives an empty region, which the next step treats as
    // needing no mask.
    const QRegion shown = port.width > 0 && port.height > 0
        ? QRegion(0, 0, int(std::ceil(port.width * zoom)), int(std::ceil(port.height * zoom)))
        : QRegion();
    // With an overlay view 800 pixels wide and a port of 785 at zoom 1, the region falls short, so
    // a mask is set and the 15 pixels at the right go to the scroll bar. With a port of 800 and
    // enough height, no mask is needed.
    const bool covered
        = shown.isEmpty() || shown.boundingRect().contains(QRect(QPoint(), m_overlayView->size()));
    // The mask is touched only when it differs from the wanted one. An empty mask() is how Qt
    // reports that none is set, so the covered case tests for that and clears with clearMask.
    if (covered ? !m_overlayView->mask().isEmpty() : m_overlayView->mask() != shown) {
        if (covered)
            m_overlayView->clearMask();
        else
            m_overlayView->setMask(shown);
    }
}

void VKTTextView::invalidateCharacterCoordinates()
{
    // Qt asks the input view again for just these properties: where the caret is drawn and where
    // the cursor and anchor stand.
    if (m_textInputView)
        m_textInputView->updateInputMethod(Qt::ImCursorRectangle | Qt::ImCursorPosition
                                           | Qt::ImAnchorPosition);
}

// Affinity settles which side a caret belongs to where one location can be drawn in two places,
// such as at a line wrap. A range with length gets 0; a caret's affinity is worked out from where
// the mouse went down.
quint64 VKTTextView::affinityForMouseGeneratedOverlayRange(VKTNaturalRange range)
{
    if (range.length > 0 || !m_overlayView)
        return 0;
    // The press was recorded by the text input view, so it is converted twice: into the overlay
    // view's coordinates here, then into page locations for the web view.
    const Point inView
        = m_overlayView->convertPointFromView(m_textInputView->lastMouseDownLocation(), nullptr);
    return m_textWebView->affinityForNaturalLocation(range.location,
                                                     m_overlayView->convertPointToLocation(inView));
}

// --- The overlay view's data source -------------------------------------------------------

QList<Rect> VKTTextView::overlayRectsForRange(VKTOverlayView *, const QVariant &range,
                                              quint64 affinity)
{
    // When the web view has no answer for the range, the overlay view gets an empty list and so no
    // rectangles.
    return m_textWebView->selectionRectsForNaturalRange(naturalRangeValue(range), affinity)
        .value_or(QList<Rect>());
}

QVariant VKTTextView::positionForRangeFromPoint(VKTOverlayView *, const Point &point)
{
    const quint64 location = m_textWebView->naturalLocationForPoint(point);
    // An invalid variant stands for no position, which rangeFromStartPosition accepts and answers
    // with no range.
    return location == noLocation ? QVariant() : positionValue(location);
}

QVariant VKTTextView::startPositionForRange(VKTOverlayView *, const QVariant &range)
{
    return positionValue(naturalRangeValue(range).location);
}

QVariant VKTTextView::endPositionForRange(VKTOverlayView *, const QVariant &range)
{
    return positionValue(VKTMaxNaturalRange(naturalRangeValue(range)));
}

QVariant VKTTextView::rangeFromStartPosition(VKTOverlayView *, const QVariant &start,
                                             const QVariant &end)
{
    bool startIsNumber = false;
    bool endIsNumber = false;
    const quint64 a = locationOfPosition(start, &startIsNumber);
    const quint64 b = locationOfPosition(end, &endIsNumber);
    // No position (an invalid value) is NotFound; anything else must be a number.
    TAVREL_ASSERT((startIsNumber || !start.isValid()) && (endIsNumber || !end.isValid()),
                  u"Start and end positions must be NSNumber objects."_s);
    if (a == noLocation || b == noLocation)
        return {};
    // The two positions may come in either order, as in a drag to the left: start 9 and end 4 give
    // location 4 and length 5. Equal positions give an empty range, a caret. Taking the smaller
    // from the larger keeps the unsigned length from wrapping.
    return valueWithNaturalRange(VKTNaturalRangeMake(std::min(a, b), a > b ? a - b : b - a));
}

// Finds the text unit of the given type around a point: from point to natural location, to code
// unit index, to a range in the string, and back to a natural range. An invalid result means there
// is no text there, no lookup table or no unit.
QVariant VKTTextView::rangeOfTextOverlayForPoint(VKTOverlayView *, const Point &point, quint64 type)
{
    quint64 location = m_textWebView->naturalLocationForPoint(point);
    const auto table = lookupTable();
    if (location == noLocation || !table)
        return {};
    // The unit is the one around the character under the point. The nearest caret position of
    // a point on a letter's right half is after the letter: the word was looked up from the
    // space or the paragraph's end there, and a double click on a word's last letter selected
    // nothing.
    if (location > 0) {
        // If the nearest caret position is 8 but the point lies inside the rectangle of the
        // character at 7, the location steps back to 7. Each rectangle is tried, since the web
        // view answers with a list. At location 0 there is no character before.
        const std::optional<QList<Rect>> before = m_textWebView->selectionRectsForNaturalRange(
            VKTNaturalRangeMake(location - 1, 1), /* downstream */ 1);
        if (before && std::any_of(before->cbegin(), before->cend(), [&point](const Rect &rect) {
                return rect.contains(point);
            }))
            --location;
    }
    // The string is indexed in code units and the page in natural locations, so the table has to
    // convert on the way in and on the way out.
    const quint64 index = table->codeUnitIndexForNaturalIndex(location);
    const Platform::Range range = VKTAdditions::vkt_rangeForTextSelectionType(
        table->string(), unsigned(type), qint64(index));
    if (range.location == Platform::NotFound || range.length == 0)
        return {};
    return valueWithNaturalRange(table->naturalRangeForCodeUnitRange(range));
}

QVariant VKTTextView::selectionAnchorForMousePosition(VKTOverlayView *, const QVariant &value)
{
    const quint64 at = locationOfPosition(value);
    const quint64 s = m_selectedRange.location;
    const quint64 e = VKTMaxNaturalRange(m_selectedRange);
    // The anchor is the end farther from the pointer, so the nearer end follows the drag. For a
    // selection from 10 to 20 the middle is 15: a press at 17 anchors at 10, and one at 12, or at
    // 15 itself, anchors at 20. Adding half the length to the start avoids the overflow that s + e
    // could have.
    return positionValue(at > s + (e - s) / 2 ? s : e);
}

quint64 VKTTextView::selectionAffinityForOverlayView(VKTOverlayView *)
{
    return m_selectionAffinity;
}

QVariant VKTTextView::validRange(VKTOverlayView *, const QVariant &proposed, VKTOverlay *overlay)
{
    // Without a delegate the proposed range is accepted unchanged.
    return m_overlayDelegate ? m_overlayDelegate->validRange(this, proposed, overlay) : proposed;
}

Platform::DragOperation
VKTTextView::validateDrop(VKTOverlayView *, const Platform::DraggingInfo &info, VKTOverlay *overlay)
{
    // Without a data source drops are refused, here with no operation and in acceptDrop with
    // false.
    return m_overlayDataSource ? m_overlayDataSource->validateDrop(this, info, overlay)
                               : Platform::DragOperationNone;
}

bool VKTTextView::acceptDrop(VKTOverlayView *, const Platform::DraggingInfo &info,
                             VKTOverlay *overlay)
{
    return m_overlayDataSource && m_overlayDataSource->acceptDrop(this, info, overlay);
}

Platform::Menu *VKTTextView::menuForOverlay(VKTOverlayView *, VKTOverlay *overlay)
{
    if (m_overlayDataSource) {
        // The data source sees null in place of the selection overlay, which stays internal to the
        // text view. Its answer has three forms: a menu, a null menu that is returned as it is,
        // and no value, which falls back to the view's own menu.
        if (const std::optional<Platform::Menu *> menu = m_overlayDataSource->menuForOverlay(
                this, isSelectionOverlay(overlay) ? nullptr : overlay))
            return *menu;
    }
    return m_menu;
}

// --- The overlay view's delegate ----------------------------------------------------------

std::optional<QCursor> VKTTextView::cursorForMouseMoved(VKTOverlayView *, const QMouseEvent &event)
{
    if (!m_overlayView)
        return std::nullopt;
    // The event's position is in widget coordinates, so the inverse of the bounds transform takes
    // it into the bounds coordinates passed to linkURLAtPoint.
    const QPointF inBounds = m_overlayView->boundsTransform().inverted().map(event.position());
    if (!linkURLAtPoint(Point(inBounds.x(), inBounds.y()), m_overlayView).isEmpty())
        return QCursor(Qt::PointingHandCursor);
    return std::nullopt;
}

void VKTTextView::handleClickAtPoint(VKTOverlayView *, const Point &point)
{
    const QUrl url = m_textWebView->linkURLAtPoint(point);
    // The link is handed to the web view's navigation policy as a click and not loaded from here.
    // A click away from links does nothing.
    if (!url.isEmpty())
        m_textWebView->decidePolicyForNavigation(url,
                                                 Platform::WebView::NavigationType::LinkClicked);
}

bool VKTTextView::shouldStartTextOverlayAtPoint(VKTOverlayView *, const Point &)
{
    return true;
}

VKTTextOverlay *VKTTextView::topmostNonCollapsedTextOverlayAtPoint(VKTOverlayView *view,
                                                                   const Point &point)
{
    // The first overlay that is not the selection settles the answer. If it is not a text overlay
    // the cast gives null, and the overlays after it are not tried.
    for (const VKTOverlayPtr &overlay : view->overlaysForLocationPoint(point)) {
        if (!isSelectionOverlay(overlay.get()))
            return dynamic_cast<VKTTextOverlay *>(overlay.get());
    }
    return nullptr;
}

// Turns a text overlay being made with the mouse into the selection overlay. The old selection
// overlay is taken out first, then the new one is adopted and its range becomes the selected
// range. Other overlays return early, after the two action records have been cleared.
void VKTTextView::willAddOverlay(VKTOverlayView *view, VKTOverlay *overlay)
{
    m_currentAction.clear();
    m_previousAction.clear();
    auto *text = dynamic_cast<VKTTextOverlay *>(overlay);
    if (!text)
        return;
    m_updatingSelectedRangeFromOverlay = true;
    if (m_selectionTextOverlay) {
        VKTOverlayList list = view->overlays();
        list.removeAll(m_selectionTextOverlay);
        view->setOverlays(list);
    }
    VKTOverlayPtr shared;
    // The new overlay arrives as a plain pointer, so its shared owner is looked up in the view's
    // list. Wrapping the plain pointer in a second shared_ptr would delete the object twice.
    for (const VKTOverlayPtr &listed : view->overlays()) {
        if (listed.get() == overlay)
            shared = listed;
    }
    // The dynamic_cast above has already proved the type, so the static cast holds. If the overlay
    // is not in the list, shared is empty and there is no selection overlay afterwards.
    m_selectionTextOverlay = std::static_pointer_cast<VKTTextOverlay>(shared);
    if (m_selectionTextOverlay)
        m_selectionTextOverlay->setCollapsible(true);
    // The last argument is true here and in changingOverlays, while the overlay is still being
    // shaped, and false in didAddOverlay once it is in place.
    setSelectedRange(text->naturalRange(),
                     affinityForMouseGeneratedOverlayRange(text->naturalRange()), true);
    m_updatingSelectedRangeFromOverlay = false;
}

void VKTTextView::changingOverlays(VKTOverlayView *, const VKTOverlayList &overlays)
{
    // A change to the selection overlay is copied into the selected range and kept from the
    // delegate; other changes go to the delegate. Both kinds may scroll the page afterwards.
    if (m_selectionTextOverlay && overlays.contains(m_selectionTextOverlay)) {
        m_updatingSelectedRangeFromOverlay = true;
        setSelectedRange(m_selectionTextOverlay->naturalRange(), 0, true);
        m_updatingSelectedRangeFromOverlay = false;
    } else if (m_overlayDelegate) {
        m_overlayDelegate->changingOverlays(this, overlays);
    }
    autoscrollForPointer();
}

void VKTTextView::autoscrollForPointer()
{
    if (!m_overlayView || !m_overlayView->isVisible())
        return;
    // A drag past an edge scrolls the page by the distance the pointer is past it.
    const QPointF pointer = m_overlayView->mapFromGlobal(QCursor::pos().toPointF());
    const QRectF shown = m_overlayView->rect();
    // The distances carry a sign: negative past the left or top edge, positive past the right or
    // bottom, and zero inside.
    const double dx = pointer.x() < shown.left() ? pointer.x() - shown.left()
        : pointer.x() > shown.right()            ? pointer.x() - shown.right()
                                                 : 0.0;
    const double dy = pointer.y() < shown.top() ? pointer.y() - shown.top()
        : pointer.y() > shown.bottom()          ? pointer.y() - shown.bottom()
                                                : 0.0;
    if (dx == 0 && dy == 0)
        return;
    const double zoom
        = m_textWebView->textSizeMultiplier() > 0 ? m_textWebView->textSizeMultiplier() : 1.0;
    const Point origin = viewPortBounds().origin;
    // The distance is in widget pixels and the origin in page pixels, hence the division. A
    // pointer 30 pixels past the right edge at zoom 2 scrolls the page by 15.
    scrollToPoint(Point(origin.x + dx / zoom, origin.y + dy / zoom));
}

void VKTTextView::didChangeOverlays(VKTOverlayView *, const VKTOverlayList &overlays)
{
    // The selected range has followed the selection overlay through changingOverlays, so nothing
    // is left to do for it here, and the delegate is not told.
    if (m_selectionTextOverlay && overlays.contains(m_selectionTextOverlay))
        return;
    if (m_overlayDelegate)
        m_overlayDelegate->didChangeOverlays(this, overlays);
}

void VKTTextView::didAddOverlay(VKTOverlayView *, VKTOverlay *)
{
    if (!m_selectionTextOverlay)
        return;
    const VKTNaturalRange range = m_selectionTextOverlay->naturalRange();
    // Sets the same range once more as the finished selection. Unlike in willAddOverlay, the flag
    // that marks changes coming from the overlays is not raised.
    setSelectedRange(range, affinityForMouseGeneratedOverlayRange(range), false);
}

void VKTTextView::didRemoveOverlays(VKTOverlayView *, const VKTOverlayList &overlays)
{
    if (!m_selectionTextOverlay || !overlays.contains(m_selectionTextOverlay))
        return;
    // The view has already let go of the overlay, so dropping the pointer is enough and its list
    // is not set again. This comes before the range is emptied, so setSelectedRange finds no
    // selection overlay.
    m_selectionTextOverlay.reset();
    m_updatingSelectedRangeFromOverlay = true;
    setSelectedRange(VKTNaturalRangeMakeNone());
    m_updatingSelectedRangeFromOverlay = false;
}

void VKTTextView::didSelectOverlays(VKTOverlayView *view, const VKTOverlayList &overlays)
{
    // An empty list, or the selection overlay together with others, does not count as the
    // selection alone and so ends the text selection as well.
    const bool onlySelection
        = overlays.size() == 1 && isSelectionOverlay(overlays.constFirst().get());
    if (!onlySelection) {
        // Another overlay selected: the text selection ends, quietly.
        if (m_selectionTextOverlay) {
            VKTOverlayList list = view->overlays();
            list.removeAll(m_selectionTextOverlay);
            // The pointer is needed for removeAll and is emptied before the view gets the shorter
            // list. If the view answers with didRemoveOverlays, that method finds no selection
            // overlay and returns at once.
            m_selectionTextOverlay.reset();
            view->setOverlays(list);
        }
        m_updatingSelectedRangeFromOverlay = true;
        setSelectedRange(VKTNaturalRangeMakeNone(), 0, true);
        m_updatingSelectedRangeFromOverlay = false;
    }
    // The delegate is told in both cases, and the list it gets may hold the selection overlay.
    if (m_overlayDelegate)
        m_overlayDelegate->didSelectOverlays(this, overlays);
}

bool VKTTextView::shouldDeselectOverlay(VKTOverlayView *, VKTOverlay *overlay)
{
    // Allows deselection for the selection overlay and refuses it for the owner's overlays.
    return isSelectionOverlay(overlay);
}

void VKTTextView::didHighlightOverlay(VKTOverlayView *, VKTOverlay *overlay)
{
    // The selection overlay is kept from the delegate. A null overlay does not count as the
    // selection, so it is passed on.
    if (!isSelectionOverlay(overlay) && m_overlayDelegate)
        m_overlayDelegate->didHighlightOverlay(this, overlay);
}

void VKTTextView::didDoubleClickOverlay(VKTOverlayView *, VKTOverlay *overlay)
{
    if (!isSelectionOverlay(overlay) && m_overlayDelegate)
        m_overlayDelegate->didDoubleClickOverlay(this, overlay);
}
