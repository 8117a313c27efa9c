// The media editor's quotations: the handles and time labels of the edited quotation, dragging
// a handle (shown through a shadow locator, saved on release), creating a quotation by dragging
// over ruler and margin, and the out-point command.
#include "MediaUI/VKTMultimediaDocumentEditorArea.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Common/VKTInterfaceColor.h"
#include "EditingActions/VKTCreateQuotationsAction.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "Library/VKTUpdateQuotationAction.h"
#include "MediaUI/VKTMultimediaTimeLabelView.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Positions/VKTTimeLocator.h"
#include "ProjectWindowUI/VKTMultimediaPreviewWindow.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPolygonF>
#include <QThread>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Used when a handle is made; placing it later changes only the origin, so the width doesn't
// follow the size of the view.
constexpr double HandleWidth = 2000;
constexpr double HandleHeight = 5;
constexpr double LabelColumnWidth = 55;

void assertMainThreadForQuotations()
{
    TAVREL_ASSERT(QThread::currentThread() == qApp->thread(), u"Main thread expected"_s);
}

// NaN counts as a missing value here: minOf(NaN, 3) is 3, while std::min(NaN, 3) would return NaN
// because every comparison with NaN is false. The result is NaN only when both arguments are.
// maxOf works the same way, and together they keep one bad coordinate from spoiling the label
// layout.
double minOf(double a, double b)
{
    if (std::isnan(a))
        return b;
    if (std::isnan(b))
        return a;
    return std::min(a, b);
}

double maxOf(double a, double b)
{
    if (std::isnan(a))
        return b;
    if (std::isnan(b))
        return a;
    return std::max(a, b);
}

// A null locator and one of another type both give the zero range. That range counts as valid, so
// a caller that needs a length has to test the duration as well.
Platform::MediaTimeRange rangeOfLocator(const VKTLocatorPtr &locator)
{
    const auto *time = dynamic_cast<const VKTTimeLocator *>(locator.get());
    return time ? time->timeRange() : Platform::MediaTimeRange::zero();
}

// A time range that Core Media would call valid: start and duration valid, the duration not
// negative.
bool isUsableRange(const Platform::MediaTimeRange &range)
{
    // A duration of exactly 0 passes. The places that save a range or show it through a shadow
    // locator compare the duration with zero themselves.
    return range.isValid() && range.start().isValid() && range.duration().isValid()
        && !(range.duration() < Platform::MediaTime::zero());
}

// The arrowhead beside the fixed handle: a small triangle pointing at it.
class EditArrowheadView : public Platform::View
{
public:
    using Platform::View::View;

protected:
    // For the 7 by 9 view made below the corners are (0, 0), (7, 4.5) and (0, 9), so the tip lies
    // on the right edge, where the handle begins. The shape is symmetric from top to bottom, so it
    // looks the same whichever way y grows.
    void drawRect(QPainter &painter, const Platform::Rect &) override
    {
        const Platform::Rect b = bounds();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(VKTInterfaceColor::red());
        painter.drawPolygon(QPolygonF(
            { QPointF(0, 0), QPointF(b.width(), b.height() / 2), QPointF(0, b.height()) }));
    }
};

} // namespace

// --- Handles and labels ---

VKTMultimediaResizingHandleView *VKTMultimediaDocumentEditorArea::quotationEditTopHandle() const
{
    return m_quotationEditTopHandle;
}

VKTMultimediaResizingHandleView *VKTMultimediaDocumentEditorArea::quotationEditBottomHandle() const
{
    return m_quotationEditBottomHandle;
}

VKTMultimediaTimeLabelView *VKTMultimediaDocumentEditorArea::quotationEditTopLabel() const
{
    return m_quotationEditTopLabel;
}

VKTMultimediaTimeLabelView *VKTMultimediaDocumentEditorArea::quotationEditDurationLabel() const
{
    return m_quotationEditDurationLabel;
}

VKTMultimediaTimeLabelView *VKTMultimediaDocumentEditorArea::quotationEditBottomLabel() const
{
    return m_quotationEditBottomLabel;
}

Platform::View *VKTMultimediaDocumentEditorArea::quotationCreationView() const
{
    return m_quotationCreationView;
}

// Made on first use and without a parent; placeArrowheadBesideHandle puts it into the parent of
// the handle it belongs to.
Platform::View *VKTMultimediaDocumentEditorArea::quotationEditArrowhead()
{
    if (!m_quotationEditArrowhead) {
        auto *arrowhead = new EditArrowheadView(Platform::Rect(0, 0, 7, 9));
        arrowhead->setObjectName(u"mediaQuotationEditArrowhead"_s);
        arrowhead->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_quotationEditArrowhead = arrowhead;
    }
    return m_quotationEditArrowhead;
}

void VKTMultimediaDocumentEditorArea::startEditingQuotation(VKTQuotation *quotation)
{
    assertMainThreadForQuotations();
    // Comes before the null check, so that starting with a null quotation simply ends the edit in
    // progress.
    endEditingQuotation();
    if (!quotation)
        return;
    m_editedQuotation = quotation;
    m_editTimeRange = rangeOfLocator(locatorForQuotation(quotation));
    updateEditHandlesWithMouseAtHandle(0);
}

// The quotation and m_editTimeRange are the two sources from which the update takes its range.
// Both are cleared first, so whichever it picks, it finds nothing usable and removes the handles.
void VKTMultimediaDocumentEditorArea::endEditingQuotation()
{
    assertMainThreadForQuotations();
    m_editedQuotation = nullptr;
    m_editTimeRange = Platform::MediaTimeRange::invalid();
    updateEditHandlesWithMouseAtHandle(0);
}

// Makes the two handles and three labels as one set. The top handle stands for the whole set in
// the check below, so repeated calls make nothing new. The handles start at y 0 and get their real
// place in updateEditHandlesWithMouseAtHandle.
void VKTMultimediaDocumentEditorArea::showEditHandles()
{
    assertMainThreadForQuotations();
    if (m_quotationEditTopHandle || !view() || !m_mainView)
        return;
    const double x = m_mainView->bounds().width() - RulerWidth;
    const auto handle = [&](const QString &name) {
        auto *made = new VKTMultimediaResizingHandleView(
            Platform::Rect(x, 0, HandleWidth, HandleHeight), view());
        made->setObjectName(name);
        // The editor receives the handle's questions and drag steps through the resizingHandle
        // methods below.
        made->setDelegate(this);
        made->show();
        return made;
    };
    m_quotationEditTopHandle = handle(u"mediaQuotationEditTopHandle"_s);
    m_quotationEditBottomHandle = handle(u"mediaQuotationEditBottomHandle"_s);
    const auto label = [&](const QString &name) {
        auto *made = new VKTMultimediaTimeLabelView(view());
        made->setObjectName(name);
        made->show();
        return made;
    };
    m_quotationEditTopLabel = label(u"mediaQuotationEditTopLabel"_s);
    m_quotationEditDurationLabel = label(u"mediaQuotationEditDurationLabel"_s);
    m_quotationEditBottomLabel = label(u"mediaQuotationEditBottomLabel"_s);
}

// The views are destroyed and not merely hidden, and showEditHandles builds a new set when one is
// needed. Don't keep a handle or label pointer across this call. Deleting a null pointer does
// nothing, so the call is harmless while no handles exist.
void VKTMultimediaDocumentEditorArea::hideEditHandles()
{
    assertMainThreadForQuotations();
    for (QWidget *widget : { static_cast<QWidget *>(m_quotationEditTopHandle.data()),
                             static_cast<QWidget *>(m_quotationEditBottomHandle.data()),
                             static_cast<QWidget *>(m_quotationEditTopLabel.data()),
                             static_cast<QWidget *>(m_quotationEditDurationLabel.data()),
                             static_cast<QWidget *>(m_quotationEditBottomLabel.data()) })
        delete widget;
}

// Decides whether the handles exist and where they stand. During a drag the range is
// m_editTimeRange, which is not saved yet; otherwise it comes from the edited quotation's locator.
// With no usable range, no margin or view, or a medium that can't be played, the handles are
// removed.
void VKTMultimediaDocumentEditorArea::updateEditHandlesWithMouseAtHandle(quint64)
{
    assertMainThreadForQuotations();
    const Platform::MediaTimeRange range = m_editingQuotation
        ? m_editTimeRange
        : (m_editedQuotation ? rangeOfLocator(locatorForQuotation(m_editedQuotation))
                             : Platform::MediaTimeRange::invalid());
    VKTMarginView *margin = marginView();
    if (!isUsableRange(range) || !margin || !view() || m_unplayable || m_playerFailed) {
        hideEditHandles();
        return;
    }
    showEditHandles();
    // showEditHandles can return without making anything, for instance when there is no main view,
    // so the pointer is tested again before it is used.
    if (!m_quotationEditTopHandle)
        return;
    const double x = m_mainView->bounds().width() - RulerWidth;
    const auto place = [&](VKTMultimediaResizingHandleView *handle, const Platform::MediaTime &t) {
        const double pps = pixelsPerSecond();
        // The offset in the margin is the time in pixels less the scrolled distance. At 10 pixels
        // per second and a scroll location of 100, the time 30 gives (30 - 100 / 10) * 10 = 200.
        const double marginY = (t.seconds() - margin->scrollLocation() / pps) * pps;
        const Platform::Point inView = view()->convertPointFromView(
            Platform::Point(0, std::isfinite(marginY) ? marginY : 0), margin);
        Platform::Rect frame = handle->frame();
        // The handles are children of view(), so both coordinates are converted to it, x from the
        // main view and y from the margin.
        frame.origin.x = view()->convertPointFromView(Platform::Point(x, 0), m_mainView).x;
        // The handle is 5 high and starts 3 below the time's line, so that the line runs through
        // it: a line at 200 gives a frame from 197 to 202.
        frame.origin.y = snappedY(inView.y, view()) - 3.0;
        handle->setFrame(frame);
        handle->raise();
    };
    place(m_quotationEditTopHandle, range.start());
    place(m_quotationEditBottomHandle, range.end());
    updateEditLabels();
}

void VKTMultimediaDocumentEditorArea::updateEditLabels()
{
    assertMainThreadForQuotations();
    if (!m_quotationEditTopHandle || !m_quotationEditBottomHandle || !m_quotationEditTopLabel
        || !view())
        return;
    Platform::MediaTimeRange range = m_editingQuotation
        ? m_editTimeRange
        : (m_editedQuotation ? rangeOfLocator(locatorForQuotation(m_editedQuotation))
                             : Platform::MediaTimeRange::invalid());
    VKTMarginView *margin = marginView();
    // Without a usable range the labels take their times from where the handles stand. The handles
    // may have crossed, so the two times are put in order before they become a range.
    if (!isUsableRange(range) && margin) {
        const auto timeAt = [&](VKTMultimediaResizingHandleView *handle) {
            return timeAtOffsetInMargin(
                margin->convertRectFromView(handle->bounds(), handle).origin.y);
        };
        Platform::MediaTime a = timeAt(m_quotationEditTopHandle);
        Platform::MediaTime b = timeAt(m_quotationEditBottomHandle);
        if (b < a)
            std::swap(a, b);
        range = Platform::MediaTimeRange::fromTimeToTime(a, b);
    }
    const double height = view()->bounds().height();
    const double h = m_quotationEditTopLabel->frame().height();
    const double marginWidth = margin ? margin->frame().width() : 0;
    const double ratio = view()->devicePixelRatioF() > 0 ? view()->devicePixelRatioF() : 1.0;
    // Centres the label column in the margin and rounds down to a whole device pixel: with a ratio
    // of 2, 100.3 becomes floor(200.6) / 2 = 100. Without a margin the offset is -27.5, which is
    // what the same formula gives for a width of 0.
    const double x = std::floor((m_quotationEditTopHandle->frame().origin.x + RulerWidth
                                 + (margin ? (marginWidth - LabelColumnWidth) * 0.5 : -27.5))
                                * ratio)
        / ratio;
    // From here on a is the upper handle, even after one was dragged past the other, since y grows
    // upwards. The layout below depends on that order.
    VKTMultimediaResizingHandleView *a = m_quotationEditTopHandle;
    VKTMultimediaResizingHandleView *b = m_quotationEditBottomHandle;
    if (b->yPosition() > a->yPosition())
        std::swap(a, b);
    // Going down, each label stays near its handle but at least its own height plus 1 below the
    // label above. With a height of 400, labels 20 high and handles at 300 and 290, yA is 302, yD
    // is the smaller of 281 and 296, thus 281, and yB is the smaller of 260 and 293, thus 260.
    double yA = minOf(height - std::ceil(h / 2), a->frame().origin.y + 2.0);
    double yD = snappedY(minOf(yA - h - 1, (b->frame().origin.y + yA) / 2), view());
    double yB = minOf(yD - h - 1, b->frame().origin.y + 3.0);
    // The way back up starts at the bottom edge and pushes the labels apart again. With handles at
    // 20 and 5 and labels 20 high, the first pass gives 22, 1 and -20; this one lifts yB to 10, yD
    // to 31 and yA to 52. The order of the three lines matters, as each uses the value before it.
    yB = maxOf(std::round(h / 2), yB);
    yD = maxOf(yB + h + 1, yD);
    yA = maxOf(yD + h + 1, yA);
    m_quotationEditTopLabel->setTime(range.start());
    m_quotationEditDurationLabel->setTime(range.duration());
    m_quotationEditBottomLabel->setTime(range.end());
    m_quotationEditTopLabel->setPosition(Platform::Point(x, yA));
    m_quotationEditDurationLabel->setPosition(Platform::Point(x, yD));
    m_quotationEditBottomLabel->setPosition(Platform::Point(x, yB));
    // Placing the handles raises them, so the labels are raised afterwards to stay on top.
    for (VKTMultimediaTimeLabelView *label :
         { m_quotationEditTopLabel.data(), m_quotationEditDurationLabel.data(),
           m_quotationEditBottomLabel.data() })
        label->raise();
}

// Keeps a pointer position within the medium. With a duration of 60, an offset at -2 seconds gives
// 0, one at 30 comes back unchanged and one at 75 gives the duration. A time that is not finite
// counts as 0. Without a numeric duration the upper limit is 0 too, so every position gives 0.
Platform::MediaTime VKTMultimediaDocumentEditorArea::clampedTimeAtMarginY(double marginY) const
{
    const Platform::MediaTime time = timeAtOffsetInMargin(marginY);
    const double duration = m_duration.isNumeric() ? m_duration.seconds() : 0;
    const double seconds = std::clamp(std::isfinite(time.seconds()) ? time.seconds() : 0.0, 0.0,
                                      std::max(duration, 0.0));
    // A time already inside the medium is returned as it is, and one past the end becomes
    // m_duration itself; neither goes through seconds, which could round it.
    if (seconds == time.seconds())
        return time;
    return seconds == duration && m_duration.isNumeric()
        ? m_duration
        : VKTMultimediaTimeGeometry::timeWithSeconds(seconds);
}

void VKTMultimediaDocumentEditorArea::placeArrowheadBesideHandle(
    VKTMultimediaResizingHandleView *anchor)
{
    if (!anchor || !anchor->parentWidget())
        return;
    Platform::View *arrowhead = quotationEditArrowhead();
    // The frame set below is in the parent's coordinates, so the arrowhead must share the handle's
    // parent. It needs showing again because Qt hides a widget whose parent changes.
    if (arrowhead->parentWidget() != anchor->parentWidget()) {
        arrowhead->setParent(anchor->parentWidget());
        arrowhead->show();
    }
    const Platform::Size size = arrowhead->frame().size;
    const double offset = anchor == m_quotationEditTopHandle ? 2.0 : 1.0;
    // The tip touches the handle's left end: a handle at x 700 puts an arrowhead 7 wide at 693.
    arrowhead->setFrameOrigin(
        Platform::Point(anchor->frame().origin.x - size.width,
                        snappedY(anchor->frame().origin.y + offset - size.height / 2, view())));
    arrowhead->show();
    arrowhead->raise();
}

void VKTMultimediaDocumentEditorArea::showFramePreviewBesideHandle(
    VKTMultimediaResizingHandleView *handle, const Platform::MediaTime &time)
{
    if (!m_previewWindow || !handle || !view())
        return;
    Platform::Window *window = view() ? m_mainView->platformWindow() : nullptr;
    const Platform::Point inHandleParent(handle->frame().origin.x - 4.0,
                                         handle->frame().origin.y + 1.0);
    // Into the window's coordinates, y down, as the preview window is placed.
    const Platform::Point inView = inHandleParent;
    // The view's y grows upwards, while Qt's mapTo expects it to grow downwards. In a view 400
    // high, y 100 becomes 300.
    const QPoint inWindow = view()->mapTo(
        view()->window(), QPoint(int(inView.x), int(view()->bounds().height() - inView.y)));
    m_previewWindow->setAudioPreviewMode(0);
    m_previewWindow->setTime(time);
    m_previewWindow->showAtPoint(inWindow, window, 2, 4.0);
}

// --- Handle drags ---

bool VKTMultimediaDocumentEditorArea::resizingHandleCanMoveToPosition(
    VKTMultimediaResizingHandleView *handle, double position, double *furthestLegalPosition)
{
    // Timestamps use the same kind of handle and the same delegate. A handle that has an entry
    // belongs to a timestamp and takes its own path, here and in the move and release methods; the
    // rest deals with the edited quotation.
    if (VKTSynchroListEntry *entry = synchroListEntryForHandle(handle))
        return timestampHandleCanMoveToPosition(entry, position, furthestLegalPosition);
    VKTMarginView *margin = marginView();
    if (!margin)
        return true;
    const double height = margin->frame().height();
    // The position counts from the bottom of the margin, but the time is looked up by the offset
    // from its top: at a height of 500, position 450 is offset 50.
    const Platform::MediaTime t = timeAtOffsetInMargin(height - position);
    if (t < Platform::MediaTime::zero()) {
        // The position of time zero. Scrolled by 200 in a margin 500 high it is 700, above the
        // visible part. The caller may pass null when it wants only the answer.
        if (furthestLegalPosition)
            *furthestLegalPosition = height + margin->scrollLocation();
        return false;
    }
    if (m_duration.isNumeric() && t > m_duration) {
        // The furthest legal position is the end of the medium's.
        if (furthestLegalPosition) {
            setGeometryHeights();
            // The end of the medium as an offset in the margin, worked out as for placing a
            // handle. With a duration of 60, 10 pixels per second and a scroll location of 200 it
            // is 400, which in a margin 500 high is position 100.
            const double endY
                = (m_duration.seconds() - margin->scrollLocation() / pixelsPerSecond())
                * pixelsPerSecond();
            *furthestLegalPosition = std::isfinite(endY) ? height - endY : std::floor(height);
        }
        return false;
    }
    return true;
}

bool VKTMultimediaDocumentEditorArea::resizingHandleCanMoveUpward(
    VKTMultimediaResizingHandleView *handle)
{
    VKTMarginView *margin = marginView();
    if (!handle || !margin || !handle->parentWidget())
        return false;
    const auto *parent = qobject_cast<Platform::View *>(handle->parentWidget());
    const double marginY
        = margin->convertPointFromView(Platform::Point(0, handle->yPosition()), parent).y;
    // Judges where the handle stands now, not where it is going. At exactly time zero the answer
    // is still true; only a handle already before it is refused.
    return !(timeAtOffsetInMargin(marginY) < Platform::MediaTime::zero());
}

bool VKTMultimediaDocumentEditorArea::resizingHandleCanMoveDownward(
    VKTMultimediaResizingHandleView *handle)
{
    VKTMarginView *margin = marginView();
    if (!handle || !margin || !handle->parentWidget())
        return false;
    const auto *parent = qobject_cast<Platform::View *>(handle->parentWidget());
    const double marginY
        = margin->convertPointFromView(Platform::Point(0, handle->yPosition()), parent).y;
    // At exactly the end the answer is still true, and while the duration is unknown there is no
    // limit downwards.
    return !(m_duration.isNumeric() && timeAtOffsetInMargin(marginY) > m_duration);
}

// Called for the steps of a drag. Nothing is saved here: the new range goes to m_editTimeRange and
// the shadow locator, and resizingHandleDidEndResizing saves what was last stored.
void VKTMultimediaDocumentEditorArea::resizingHandleDidMoveToYPosition(
    VKTMultimediaResizingHandleView *handle, double position)
{
    assertMainThreadForQuotations();
    if (VKTSynchroListEntry *entry = synchroListEntryForHandle(handle)) {
        timestampHandleDidMove(entry, handle, position);
        return;
    }
    VKTMarginView *margin = marginView();
    if (!handle || !margin || !m_editedQuotation)
        return;
    if (Platform::Window *window = m_mainView ? m_mainView->platformWindow() : nullptr)
        window->makeFirstResponder(m_mainView);
    const auto *parent = qobject_cast<Platform::View *>(handle->parentWidget());
    const double marginY = margin->convertPointFromView(Platform::Point(0, position), parent).y;
    const Platform::MediaTime t = clampedTimeAtMarginY(marginY);
    m_updatingQuotations = true;
    // Only the first step records the range from before the drag. Later steps compute against it,
    // so the fixed end stays put while the shadow locator changes.
    if (!m_editingQuotation) {
        m_editingQuotation = true;
        m_editedQuotationTimeRangeBeforeEditing
            = rangeOfLocator(locatorForQuotation(m_editedQuotation));
    }
    const bool isStart = handle == m_quotationEditTopHandle;
    VKTMultimediaResizingHandleView *fixed
        = isStart ? m_quotationEditBottomHandle : m_quotationEditTopHandle;
    placeArrowheadBesideHandle(fixed);
    const Platform::MediaTimeRange before = m_editedQuotationTimeRangeBeforeEditing;
    // The start belongs above the end and y grows upwards, so the handles are in order while the
    // top handle has the greater position.
    const bool inOrder
        = m_quotationEditTopHandle->yPosition() > m_quotationEditBottomHandle->yPosition();
    Platform::MediaTimeRange range;
    Platform::MediaTime fixedTime;
    // Take a quotation from 10 to 20. Dragging the start to 14 gives 14 to 20, and dragging the
    // end to 17 gives 10 to 17.
    if (inOrder) {
        fixedTime = isStart ? before.end() : before.start();
        range = isStart ? Platform::MediaTimeRange::fromTimeToTime(t, before.end())
                        : Platform::MediaTimeRange::fromTimeToTime(before.start(), t);
    } else {
        fixedTime = isStart ? before.end() : before.start();
        // The dragged handle has passed the fixed one, which now takes the other role. For 10 to
        // 20, the start dragged to 25 gives 20 to 25, and the end dragged to 6 gives 6 to 10.
        range = isStart ? Platform::MediaTimeRange::fromTimeToTime(before.end(), t)
                        : Platform::MediaTimeRange::fromTimeToTime(t, before.start());
    }
    // When the handles meet, the range has no length and is not taken over, so the last one with a
    // length remains on display and is the one saved on release.
    if (isUsableRange(range) && range.duration() > Platform::MediaTime::zero()) {
        m_editTimeRange = range;
        setShadowLocatorForQuotation(std::make_shared<VKTTimeLocator>(range), m_editedQuotation);
    }
    showFramePreviewBesideHandle(handle, t);
    // Comes after the shadow locator was set, so that the margin lays the quotation out with the
    // new range.
    margin->reloadLocations();
    updateEditLabels();
    // The inline preview shows the end that stays fixed, while the preview window beside the
    // handle shows the time being dragged.
    showInlineVideoPreviewForTime(fixedTime);
}

void VKTMultimediaDocumentEditorArea::resizingHandleDidEndResizing(
    VKTMultimediaResizingHandleView *handle)
{
    assertMainThreadForQuotations();
    if (VKTSynchroListEntry *entry = synchroListEntryForHandle(handle)) {
        timestampHandleDidEndResizing(entry);
        return;
    }
    // Copied before the member is cleared, since the copy is what gets saved.
    const Platform::MediaTimeRange range = m_editTimeRange;
    m_editTimeRange = Platform::MediaTimeRange::invalid();
    // m_editingQuotation is set by the first drag step, so a press and release without movement
    // saves nothing.
    if (m_editingQuotation && m_editedQuotation && isUsableRange(range)
        && range.duration() > Platform::MediaTime::zero()) {
        // The action reports its refusals itself.
        VKTActions::performAction(this,
                                  std::make_shared<VKTUpdateQuotationAction>(
                                      m_editedQuotation, std::make_shared<VKTTimeLocator>(range)));
    }
    if (m_quotationEditArrowhead)
        m_quotationEditArrowhead->hide();
    m_editedQuotationTimeRangeBeforeEditing = Platform::MediaTimeRange::invalid();
    m_updatingQuotations = false;
    m_editingQuotation = false;
    // With the shadow gone, the reload further down shows the quotation's own locator again. If
    // the update was refused, that is the range from before the drag.
    removeShadowLocators();
    if (m_previewWindow) {
        m_previewWindow->setAudioPreviewMode(0);
        m_previewWindow->hide();
    }
    hideInlineVideoPreview();
    if (VKTMarginView *margin = marginView())
        margin->reloadLocations();
    // Read again from the quotation and not taken from the dragged range, because the action may
    // not have accepted it. m_editingQuotation is already false, so the handles are placed by the
    // quotation as well.
    if (m_editedQuotation)
        m_editTimeRange = rangeOfLocator(locatorForQuotation(m_editedQuotation));
    updateEditHandlesWithMouseAtHandle(0);
    m_updateViewInvocation->schedule();
}

// A click on a timestamp's line selects the timestamp in every editor of the transcript.
void VKTMultimediaDocumentEditorArea::resizingHandleDidClickHandle(
    VKTMultimediaResizingHandleView *handle)
{
    assertMainThreadForQuotations();
    if (Platform::Window *window = m_mainView ? m_mainView->platformWindow() : nullptr)
        window->makeFirstResponder(m_mainView);
    // A handle of the edited quotation has no entry, so a click on it only moves the keyboard
    // focus to the main view.
    VKTSynchroListEntry *entry = synchroListEntryForHandle(handle);
    if (!entry)
        return;
    setSelectedSynchroListEntries({ entry });
    // Quotations and associations are cleared, which leaves the clicked timestamp as the whole
    // selection.
    setSelectedQuotations({});
    setSelectedQuotationAssociations({});
    if (const std::shared_ptr<VKTSynchroListController> controller = currentSynchroListController())
        controller->selectSynchroListEntries(selectedSynchroListEntries());
}

// The pointer over a timestamp's line highlights the timestamp in every editor.
void VKTMultimediaDocumentEditorArea::resizingHandleDidHighlight(
    VKTMultimediaResizingHandleView *handle, bool highlighted)
{
    VKTSynchroListEntry *entry = synchroListEntryForHandle(handle);
    if (!entry)
        return;
    // When the pointer leaves the line, null is set, and the controller is told to highlight
    // nothing.
    setHighlightedSynchroListEntry(highlighted ? entry : nullptr);
    if (const std::shared_ptr<VKTSynchroListController> controller = currentSynchroListController())
        controller->highlightSynchroListEntry(highlightedSynchroListEntry());
}

// --- Creating by dragging ---

void VKTMultimediaDocumentEditorArea::beginQuotationDragAtY(double y)
{
    assertMainThreadForQuotations();
    if (!m_quotationCreationContainerView || m_unplayable || m_playerFailed)
        return;
    // The previous edit is ended before the drag's state is set up, because ending it clears
    // m_editTimeRange and removes the handles that showEditHandles makes anew below.
    endEditingQuotation();
    m_draggingQuotation = true;
    m_dragStartY = y;
    m_lastDragDelta = 0;
    m_proposedLocator.reset();
    // While this is set, the handles follow m_editTimeRange and updateTime leaves the display
    // alone. endQuotationDrag must clear it, or the playhead would stay frozen.
    m_editingQuotation = true;
    showEditHandles();
    // The band starts without height at the pressed point, and continueQuotationDragAtY stretches
    // it.
    auto *band
        = new WZView(Platform::Rect(0, y, m_quotationCreationContainerView->bounds().width(), 0),
                     m_quotationCreationContainerView);
    band->setObjectName(u"mediaQuotationCreationView"_s);
    QColor colour = VKTInterfaceColor::selectedTextBackground();
    colour.setAlphaF(0.3);
    band->setBackgroundColor(colour);
    band->setAttribute(Qt::WA_TransparentForMouseEvents);
    band->show();
    m_quotationCreationView = band;
}

void VKTMultimediaDocumentEditorArea::continueQuotationDragAtY(double pointY)
{
    assertMainThreadForQuotations();
    VKTMarginView *margin = marginView();
    if (!m_draggingQuotation || !margin || !m_quotationCreationView)
        return;
    const double dy = pointY - m_dragStartY;
    // As long as the pointer hasn't left the starting height no locator is proposed, so a mere
    // click leaves endQuotationDrag nothing to create.
    if (dy == 0)
        return;
    m_lastDragDelta = dy;
    double y = snappedY(pointY, m_mainView);
    // Not past the end of the medium: the surface's y of its end.
    const double limit = m_quotationCreationContainerView->frame().height()
        - margin->scrollRange().maximum + margin->scrollLocation();
    // y grows upwards, so the end of the medium is a lower bound. With a container 500 high, a
    // scroll maximum of 600 and a scroll location of 200 the limit is 100, and a pointer at 40 is
    // treated as if it were at 100.
    if (!std::isnan(limit))
        y = std::max(y, limit);
    Platform::Rect band(0, m_dragStartY, m_quotationCreationContainerView->bounds().width(),
                        y - m_dragStartY);
    // A downward drag gives a negative height, which is turned into a proper rectangle: from 300
    // to 250 the height is -50, so the band starts at 250 and is 50 high.
    if (band.size.height < 0) {
        band.origin.y = y;
        band.size.height = -band.size.height;
    }
    m_quotationCreationView->setFrame(band);
    const Platform::Rect inMargin
        = margin->convertRectFromView(band, m_quotationCreationContainerView);
    // The smaller offset in the margin is the earlier time, whichever way the drag went and
    // whatever sign the converted height has.
    const double top = std::min(inMargin.origin.y, inMargin.origin.y + inMargin.size.height);
    const double bottom = std::max(inMargin.origin.y, inMargin.origin.y + inMargin.size.height);
    const Platform::MediaTime start = clampedTimeAtMarginY(top);
    const Platform::MediaTime end = clampedTimeAtMarginY(bottom);
    // Must be stored before the handles are updated below, since they read this range during a
    // drag.
    m_editTimeRange = Platform::MediaTimeRange::fromTimeToTime(start, end);
    m_proposedLocator = std::make_shared<VKTTimeLocator>(m_editTimeRange);
    // y grows upwards: a positive dy moved towards earlier times, the pointer at the start.
    const bool atStart = dy > 0;
    updateEditHandlesWithMouseAtHandle(atStart ? 1 : 2);
    // Read only after the update, which may have removed or rebuilt the handles. Either can be
    // null here, and both methods called with them return early in that case.
    VKTMultimediaResizingHandleView *mouse
        = atStart ? m_quotationEditTopHandle : m_quotationEditBottomHandle;
    VKTMultimediaResizingHandleView *anchor
        = atStart ? m_quotationEditBottomHandle : m_quotationEditTopHandle;
    placeArrowheadBesideHandle(anchor);
    showFramePreviewBesideHandle(mouse, atStart ? start : end);
    showInlineVideoPreviewForTime(atStart ? end : start);
}

void VKTMultimediaDocumentEditorArea::endQuotationDrag()
{
    assertMainThreadForQuotations();
    if (!m_draggingQuotation)
        return;
    m_draggingQuotation = false;
    // Both flags are down before the quotation is created, so that the selection change this
    // brings no longer finds a drag in progress.
    m_editingQuotation = false;
    // Takes the proposal out of the member, so it can't be used for a second quotation.
    const VKTLocatorPtr locator = std::exchange(m_proposedLocator, nullptr);
    // A drag wholly beyond the end gives a range of no length, which the quotation action
    // refuses with an alert: it creates nothing, as a press without movement.
    if (locator && rangeOfLocator(locator).duration() > Platform::MediaTime::zero())
        createQuotationWithLocator(locator);
    delete m_quotationCreationView.data();
    if (m_previewWindow) {
        m_previewWindow->hide();
        m_previewWindow->setAudioPreviewMode(0);
    }
    // Selecting the new quotation may have begun an edit, whose range has to stay. Only without an
    // edited quotation is the range left from the drag discarded.
    if (!m_editedQuotation)
        m_editTimeRange = Platform::MediaTimeRange::invalid();
    updateEditHandlesWithMouseAtHandle(0);
    if (m_quotationEditArrowhead)
        m_quotationEditArrowhead->hide();
    hideInlineVideoPreview();
}

// Used by the drag and by the out-point command. Without a selected layer, or when the action
// doesn't complete, nothing is created and the selection stays as it was.
void VKTMultimediaDocumentEditorArea::createQuotationWithLocator(const VKTLocatorPtr &locator)
{
    if (!selectedLayer())
        return;
    // The action is kept in a variable because the quotations it made are read from it after it
    // has run.
    auto action = std::make_shared<VKTCreateQuotationsAction>(selectedLayer(),
                                                              QList<VKTLocatorPtr> { locator });
    VKTActionResultPtr result = VKTActions::performAction(this, action);
    if (!result || !result->hasCompleted())
        return;
    const QList<VKTQuotation *> made = action->quotations();
    if (made.isEmpty())
        return;
    setSelectedQuotations({ made.first() });
    // Saving the quotation validated the toolbar while nothing was selected yet, which takes
    // the validation the mouse's release had asked for.
    validateToolbarItemsNow();
}

void VKTMultimediaDocumentEditorArea::outPointButtonClicked(QObject *)
{
    const Platform::MediaTime in = m_inPointTime;
    const Platform::MediaTime out = m_currentTime;
    // Equal times would give a range of no length. The method then returns early, and the in-point
    // stays where it is.
    if (!in.isNumeric() || !out.isNumeric() || Platform::MediaTime::compare(in, out) == 0)
        return;
    // The out-point becomes the next in-point, so that repeated presses make adjoining quotations:
    // with the in-point at 10, presses at 25 and 40 give 10 to 25 and 25 to 40. The old value was
    // copied above and is still used for this quotation.
    setInPointTime(out);
    // The playhead may stand before the in-point; an in-point of 25 and a playhead at 10 also give
    // a range from 10 to 25.
    const bool ordered = in < out;
    createQuotationWithLocator(std::make_shared<VKTTimeLocator>(
        Platform::MediaTimeRange::fromTimeToTime(ordered ? in : out, ordered ? out : in)));
}
