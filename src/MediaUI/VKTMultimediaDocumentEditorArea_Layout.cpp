// The media editor's time margin (where the window of time stands for the current time, its
// extent, zoom and the scroll wheel), the layout of its document side, and the scrubber's
// waveform, curtains and quotation bars with the inline picture preview.
#include "MediaUI/VKTMultimediaDocumentEditorArea.h"

#include "Externals/WZFoundation/ActionBar/WZActionBar.h"
#include "Externals/WZFoundation/ViewController/WZContainerView.h"
#include "MediaUI/VKTAudioWaveformView.h"
#include "Platform/AppKit/PlayerView.h"

#include <QLabel>
#include <QToolButton>

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/ActionBar/WZActionBar.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "Media/AVAsset+VKTAdditions.h"
#include "Media/VKTAudioWaveformGenerator.h"
#include "Media/VKTMultimediaFrameLayout.h"
#include "MediaUI/MediaUILogging.h"
#include "MediaUI/VKTAudioWaveformView.h"
#include "MediaUI/VKTMediaScrubberWaveformImageView.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/AppKit/MediaPlayer.h"
#include "Platform/AppKit/PlayerView.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Media/MediaAsset.h"
#include "Positions/VKTTimeLocator.h"
#include "ProjectWindowUI/VKTMultimediaPreviewWindow.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

using namespace Qt::StringLiterals;
namespace Layout = VKTMultimediaFrameLayout;

namespace {

void assertMainThreadForLayout()
{
    TAVREL_ASSERT(QThread::currentThread() == qApp->thread(), u"Main thread expected"_s);
}

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0;
}

Platform::MediaTimeRange timeRangeOfLocator(const VKTLocatorPtr &locator)
{
    const auto *time = dynamic_cast<const VKTTimeLocator *>(locator.get());
    return time ? time->timeRange() : Platform::MediaTimeRange::zero();
}

} // namespace

// --- Time margin ---

void VKTMultimediaDocumentEditorArea::setGeometryHeights()
{
    // One height for every conversion, the margin's, so that the playhead marks the current time
    // also while the filter strip takes height.
    VKTMarginView *margin = marginView();
    m_geometry.height = margin ? margin->bounds().height() : 0;
    m_geometry.duration = m_duration.isNumeric() ? finiteOrZero(m_duration.seconds()) : 0;
    m_geometry.devicePixelRatio = margin ? margin->devicePixelRatioF() : 1.0;
    if (margin)
        m_geometry.scrollLocation = margin->scrollLocation();
}

double VKTMultimediaDocumentEditorArea::pixelsPerSecond() const
{
    const VKTMarginView *margin = marginView();
    VKTMultimediaTimeGeometry geometry = m_geometry;
    geometry.height = margin ? margin->bounds().height() : 0;
    return geometry.pixelsPerSecond();
}

Platform::MediaTime VKTMultimediaDocumentEditorArea::timeAtOffsetInMargin(double offset) const
{
    VKTMultimediaTimeGeometry geometry = m_geometry;
    if (const VKTMarginView *margin = marginView()) {
        geometry.height = margin->bounds().height();
        geometry.scrollLocation = margin->scrollLocation();
    }
    return geometry.timeAtOffsetInMargin(offset);
}

Platform::MediaTimeRange VKTMultimediaDocumentEditorArea::marginTimeRange() const
{
    VKTMultimediaTimeGeometry geometry = m_geometry;
    if (const VKTMarginView *margin = marginView()) {
        geometry.height = margin->bounds().height();
        geometry.scrollLocation = margin->scrollLocation();
    }
    return geometry.marginTimeRange();
}

double VKTMultimediaDocumentEditorArea::marginCoordinateForTime(const Platform::MediaTime &time)
{
    VKTMarginView *margin = marginView();
    if (!margin || !view())
        return 0;
    VKTMultimediaTimeGeometry geometry = m_geometry;
    geometry.height = margin->bounds().height();
    geometry.scrollLocation = margin->scrollLocation();
    const double y = geometry.marginCoordinateForTime(time);
    return view()->convertPointFromView(Platform::Point(0, finiteOrZero(y)), margin).y;
}

double VKTMultimediaDocumentEditorArea::snappedY(double y, const Platform::View *view) const
{
    const double ratio = view ? view->devicePixelRatioF() : 1.0;
    return ratio > 0 ? std::round(y * ratio) / ratio : std::round(y);
}

void VKTMultimediaDocumentEditorArea::updateMarginSize()
{
    assertMainThreadForLayout();
    VKTMarginView *margin = marginView();
    if (!m_verticalRulerView || !margin)
        return;
    setGeometryHeights();
    const std::optional<VKTMultimediaTimeGeometry::Extent> extent = m_geometry.marginExtent();
    if (!extent)
        return;
    placeQuotationCreationSurface();
    margin->setLocationRange({ extent->locationRange.first, extent->locationRange.second });
    margin->setScrollRange({ extent->scrollRange.first, extent->scrollRange.second });
    if (m_marginPlayhead && view()) {
        const double x = view()->convertPointFromView(Platform::Point(0, 0), m_verticalRulerView).x;
        Platform::Rect frame = m_marginPlayhead->frame();
        frame.origin.x = x;
        frame.size.width = std::max(0.0, view()->bounds().width() - x);
        frame.size.height = 1;
        m_marginPlayhead->setFrame(frame);
    }
    updateScrubberCurtains();
    updateEditHandlesWithMouseAtHandle(0);
    updateViewsForSynchroListEntriesinMargin();
}

void VKTMultimediaDocumentEditorArea::updateMarginPosition()
{
    assertMainThreadForLayout();
    VKTMarginView *margin = marginView();
    if (!margin)
        return;
    setGeometryHeights();
    if (!m_geometry.placeMargin(m_currentTime))
        return;
    if (m_marginPlayhead && splitView() && view()) {
        const Platform::Rect split = splitView()->frame();
        double y = split.origin.y
            + std::max(splitView()->bounds().height() - m_geometry.marginPlayheadPosition - 1, 0.0);
        y = snappedY(finiteOrZero(y), view());
        Platform::Rect frame = m_marginPlayhead->frame();
        frame.origin.y = y;
        m_marginPlayhead->setFrame(frame);
    }
    margin->setScrollLocation(m_geometry.scrollLocation);
    m_geometry.lastUpdateTimeRange = marginTimeRange();
    if (m_waveformView)
        m_waveformView->setTimeRange(m_geometry.lastUpdateTimeRange);
    updateScrubberCurtains();
    updateEditHandlesWithMouseAtHandle(0);
    updateViewsForSynchroListEntriesinMargin();
}

void VKTMultimediaDocumentEditorArea::zoomIn(QObject *)
{
    m_geometry.secondsInMargin = VKTMultimediaTimeGeometry::zoomedIn(m_geometry.secondsInMargin);
    updateMarginPosition();
    updateMarginSize();
}

void VKTMultimediaDocumentEditorArea::zoomOut(QObject *)
{
    setGeometryHeights();
    m_geometry.secondsInMargin
        = VKTMultimediaTimeGeometry::zoomedOut(m_geometry.secondsInMargin, m_geometry.duration);
    updateMarginPosition();
    updateMarginSize();
}

void VKTMultimediaDocumentEditorArea::zoomFitInSize(QObject *)
{
    setGeometryHeights();
    m_geometry.secondsInMargin = m_geometry.duration;
    updateMarginPosition();
    updateMarginSize();
}

void VKTMultimediaDocumentEditorArea::magnifyWithPinch(double magnification)
{
    setGeometryHeights();
    m_geometry.secondsInMargin = VKTMultimediaTimeGeometry::pinched(
        m_geometry.secondsInMargin, magnification, m_geometry.duration);
    updateMarginPosition();
    updateMarginSize();
}

void VKTMultimediaDocumentEditorArea::scrollWheel(QWheelEvent *event)
{
    if (!event)
        return;
    setGeometryHeights();
    const bool precise = !event->pixelDelta().isNull();
    // Points of a trackpad, lines (of 120 eighths of a degree) of a wheel; y up is positive in
    // AppKit's deltas as in Qt's.
    const double dx = precise ? event->pixelDelta().x() : event->angleDelta().x() / 120.0;
    const double dy = precise ? event->pixelDelta().y() : event->angleDelta().y() / 120.0;
    event->accept();
    if (event->modifiers() & Qt::ShiftModifier) {
        m_geometry.secondsInMargin = VKTMultimediaTimeGeometry::scrollZoomed(
            m_geometry.secondsInMargin, m_geometry.duration, precise, dx, dy, event->inverted());
        updateMarginPosition();
        updateMarginSize();
        return;
    }
    const std::shared_ptr<Platform::PlayerItem> item = m_player ? m_player->currentItem() : nullptr;
    if (!item || item->status() != Platform::PlayerItem::Status::ReadyToPlay)
        return;
    bool moved = false;
    if (dy != 0) {
        const double seconds = VKTMultimediaTimeGeometry::scrolledTime(
            m_currentTime.seconds(), dy, precise, m_geometry.duration);
        m_currentTime = VKTMultimediaTimeGeometry::timeWithSeconds(seconds);
        updateTime();
        updateSynchronizedDocumentEditor();
        moved = true;
        // The frame preview over the ruler follows the time line that moved under the pointer.
        if (m_previewWindow && m_previewWindow->isVisible() && m_verticalRulerView) {
            const QPoint inRuler
                = m_verticalRulerView->mapFromGlobal(event->globalPosition().toPoint());
            if (m_verticalRulerView->rect().contains(inRuler))
                m_previewWindow->setTime(timeAtOffsetInMargin(inRuler.y()));
        }
    }
    if (VKTMarginView *margin = marginView(); margin && dx != 0) {
        const QPoint inMargin = margin->mapFromGlobal(event->globalPosition().toPoint());
        if (margin->rect().contains(inMargin)) {
            if (Platform::ScrollView *scroll = margin->scrollView()) {
                const int lines = VKTMultimediaTimeGeometry::sidewaysScrollLines(dx);
                QWheelEvent sideways(event->position(), event->globalPosition(), QPoint(),
                                     QPoint(lines * 120, 0), event->buttons(), Qt::NoModifier,
                                     Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(scroll->viewport(), &sideways);
            }
        }
    }
    if (moved)
        seekPlayer(m_currentTime);
}

void VKTMultimediaDocumentEditorArea::magnifyVisibleRectWithFactor(double factor)
{
    const double clamped = VKTMultimediaTimeGeometry::clampedMagnification(factor);
    if (clamped == m_magnificationFactor)
        return;
    m_magnificationFactor = clamped;
    updateDocumentFrame();
}

VKTLocationRange
VKTMultimediaDocumentEditorArea::marginViewLocationRangeForQuotation(VKTMarginView *,
                                                                     VKTQuotation *quotation)
{
    if (!quotation)
        return { 0, 0 };
    const std::pair<double, double> range = VKTMultimediaTimeGeometry::locationRangeForQuotation(
        timeRangeOfLocator(locatorForQuotation(quotation)),
        m_editingQuotation && quotation == m_editedQuotation, m_editTimeRange);
    return { range.first, range.second };
}

void VKTMultimediaDocumentEditorArea::didChangePositionOfDividerAtIndex(WZPrioritySplitView *split,
                                                                        qint64)
{
    if (split != splitView())
        return;
    if (m_mainView && m_mainView->platformWindow())
        updateMarginSize();
    markRestorableStateInvalid();
}

void VKTMultimediaDocumentEditorArea::didCollapseItem(WZPrioritySplitView *split,
                                                      WZPrioritySplitViewItem *item)
{
    if (split == splitView())
        updateMarginCollapsedState();
    VKTDocumentEditorArea::didCollapseItem(split, item);
}

void VKTMultimediaDocumentEditorArea::didUncollapseItem(WZPrioritySplitView *split,
                                                        WZPrioritySplitViewItem *item)
{
    if (split == splitView())
        updateMarginCollapsedState();
    VKTDocumentEditorArea::didUncollapseItem(split, item);
}

// --- Document frame ---

void VKTMultimediaDocumentEditorArea::updateDocumentFrame()
{
    assertMainThreadForLayout();
    if (m_updatingDocumentFrame)
        return;
    TAVREL_LOG(lcMediaUI, Debug) << "updateDocumentFrame, secsInMargin:"
                                 << m_geometry.secondsInMargin;
    if (m_unplayable) {
        TAVREL_LOG(lcMediaUI, Debug) << "unplayable";
        return;
    }
    if (!m_mainView || !m_documentContainerView || !m_actionBar)
        return;
    m_updatingDocumentFrame = true;
    const double height = m_mainView->frame().height();
    const double seconds
        = Layout::secondsInMarginForHeight(m_geometry.secondsInMargin, m_lastViewHeight, height);
    if (seconds != m_geometry.secondsInMargin) {
        TAVREL_LOG(lcMediaUI, Debug).nospace()
            << "Multiplying secondsInMargin by " << height / m_lastViewHeight
            << " (before: " << m_geometry.secondsInMargin << ", after: " << seconds << ")";
        m_geometry.secondsInMargin = seconds;
    }
    layoutFixedViews();
    Layout::Input input;
    input.mainSize = m_mainView->bounds().size;
    input.videoSize = m_asset ? VKTAdditions::vkt_videoSize(m_asset.get()) : Platform::Size();
    input.magnification = m_magnificationFactor;
    input.actionBarY = m_actionBar->frame().origin.y;
    input.actionBarHeight = m_actionBar->frame().height();
    input.devicePixelRatio = m_documentContainerView->devicePixelRatioF();
    // The split view's new frame gives the container its height, before the picture is placed.
    Layout::Frames frames = Layout::layout(input);
    if (m_documentSplitView)
        m_documentSplitView->setFrame(frames.splitViewFrame);
    input.containerHeight = m_documentContainerView->bounds().height();
    frames = Layout::layout(input);
    if (m_playerView)
        m_playerView->setFrame(frames.videoFrame);
    if (m_scrubber) {
        const Platform::Size size = m_scrubber->frame().size;
        if (size.width != m_lastScrubberWaveformSize.width
            || size.height != m_lastScrubberWaveformSize.height) {
            m_scrubberImageTimer->stop();
            updateScrubberImage_fast();
            m_scrubberImageTimer->start();
        }
    }
    updateScrubberCurtains();
    updateQuotationViewsInScrubber();
    updateViewsForSynchroListEntriesinScrubber();
    updateMarginPosition();
    if (m_marginPlayhead)
        m_marginPlayhead->raise();
    if (!m_installingView)
        m_lastViewHeight = m_mainView->frame().height();
    m_updatingDocumentFrame = false;
    placeQuotationCreationSurface();
    updateScrubberInPointIndicator();
    TAVREL_LOG(lcMediaUI, Debug) << "end of updateDocumentFrame - secsInMargin:"
                                 << m_geometry.secondsInMargin;
}

// --- Scrubber ---

void VKTMultimediaDocumentEditorArea::updateScrubberImage_fast()
{
    assertMainThreadForLayout();
    if (!m_scrubberBackgroundView || !m_mainView)
        return;
    const double width = m_mainView->bounds().width() - RulerWidth;
    if (m_lastScrubberWaveformSize.width > 0)
        m_scrubberBackgroundView->setHorizontalStretch(width / m_lastScrubberWaveformSize.width);
    if (m_scrubber) {
        m_scrubberBackgroundView->setFrame(m_scrubber->frame());
        if (m_scrubberQuotationContainerView)
            m_scrubberQuotationContainerView->setFrame(m_scrubber->frame());
    }
}

void VKTMultimediaDocumentEditorArea::updateScrubberImage()
{
    assertMainThreadForLayout();
    if (!m_scrubberBackgroundView || !m_scrubber || !m_waveformGenerator)
        return;
    const Platform::Rect frame = m_scrubber->frame();
    m_scrubberBackgroundView->setFrame(frame);
    const Platform::MediaTimeRange range(
        Platform::MediaTime::zero(), m_asset ? m_asset->duration() : Platform::MediaTime::zero());
    const quint64 generation = ++m_scrubberImageGeneration;
    const QPointer<VKTMultimediaDocumentEditorArea> self(this);
    const std::weak_ptr<VKTAudioWaveformGenerator> weakGenerator = m_waveformGenerator;
    const QColor zero = VKTInterfaceColor::calibratedRed_0_715_green_0_753_blue_0_845_alpha_1_0();
    const QColor peak = VKTInterfaceColor::calibratedRed_0_505_green_0_556_blue_0_673_alpha_1_0();
    const Platform::Size size = frame.size;
    m_waveformGenerator->generateImageAsynchronouslyForRange(
        range, size, false, false, zero, peak, Qt::white, QColor(Qt::white), true,
        [self, generation, weakGenerator, range, size, zero, peak](
            const std::shared_ptr<VKTAudioWaveformGenerator> &, const Platform::MediaTimeRange &,
            const Platform::Size &, const QImage &image, double progress, const Platform::Error &) {
            TAVREL_LOG(lcMediaUI, Debug).nospace()
                << "progress " << progress << ", image " << int(!image.isNull());
            QImage shown = image;
            // Until the final image comes, what the generator has read so far is drawn here,
            // off the main thread.
            if (shown.isNull() && progress < 1.0) {
                if (const std::shared_ptr<VKTAudioWaveformGenerator> generator
                    = weakGenerator.lock())
                    shown = generator->generateImageForRange(range, size, false, false, zero, peak,
                                                             Qt::white, QColor(Qt::white), true);
            }
            QMetaObject::invokeMethod(
                qApp,
                [self, generation, shown, size] {
                    // A closed editor, or a request that a newer one replaced, shows nothing.
                    if (!self || generation != self->m_scrubberImageGeneration)
                        return;
                    if (shown.isNull())
                        return;
                    self->m_scrubberBackgroundView->setImage(shown);
                    self->m_scrubberBackgroundView->setHorizontalStretch(1.0);
                    self->m_lastScrubberWaveformSize = size;
                    if (self->m_scrubber && self->m_scrubberQuotationContainerView)
                        self->m_scrubberQuotationContainerView->setFrame(self->m_scrubber->frame());
                    self->m_scrubberBackgroundView->lower();
                },
                Qt::QueuedConnection);
        });
}

void VKTMultimediaDocumentEditorArea::updateScrubberCurtains()
{
    assertMainThreadForLayout();
    if (!m_scrubberLeftCurtainView || !m_scrubberRightCurtainView
        || !m_scrubberQuotationContainerView || !m_scrubberBackgroundView || !marginView())
        return;
    const double duration = m_duration.isNumeric() ? m_duration.seconds() : 0;
    const std::optional<Layout::Curtains> curtains
        = Layout::curtains(timeAtOffsetInMargin(0).seconds(),
                           timeAtOffsetInMargin(marginView()->frame().height()).seconds(), duration,
                           m_scrubberQuotationContainerView->frame().width(),
                           m_scrubberBackgroundView->frame().height());
    if (!curtains)
        return;
    // The curtains follow the margin's window of time on every playhead step, by a small share
    // of a pixel while playing. A curtain that moves repaints itself and all beneath it (the
    // waveform and a bar per quotation), so a curtain is placed on whole pixels, as its widget
    // is, and left alone while those stay.
    const auto place = [](Platform::View *curtain, const Platform::Rect &frame) {
        const QRect pixels = frame.toQRectF().toRect();
        const Platform::Rect snapped(pixels.x(), pixels.y(), pixels.width(), pixels.height());
        if (curtain->frame() != snapped)
            curtain->setFrame(snapped);
    };
    place(m_scrubberLeftCurtainView, curtains->left);
    place(m_scrubberRightCurtainView, curtains->right);
}

Platform::Rect
VKTMultimediaDocumentEditorArea::rectForLocatorInScrubber(const VKTLocatorPtr &locator) const
{
    const double duration = m_duration.isNumeric() ? m_duration.seconds() : 0;
    const Platform::Rect container = m_scrubberQuotationContainerView
        ? m_scrubberQuotationContainerView->frame()
        : Platform::Rect();
    return Layout::rectForTimeRangeInScrubber(timeRangeOfLocator(locator), duration,
                                              container.width(), container.height());
}

void VKTMultimediaDocumentEditorArea::updateQuotationInScrubber(VKTQuotation *quotation)
{
    if (!quotation || !m_scrubberQuotationContainerView)
        return;
    const Platform::Rect rect = rectForLocatorInScrubber(locatorForQuotation(quotation));
    QPointer<Platform::View> &bar = m_scrubberQuotationViews[quotation];
    if (bar) {
        bar->setFrame(rect);
        return;
    }
    auto *made = new WZView(rect, m_scrubberQuotationContainerView);
    made->setObjectName(u"mediaScrubberQuotationBar"_s);
    made->setBackgroundColor(
        VKTInterfaceColor::calibratedRed_0_986_green_0_0_blue_0_027_alpha_0_03());
    made->setAttribute(Qt::WA_TransparentForMouseEvents);
    made->show();
    bar = made;
}

void VKTMultimediaDocumentEditorArea::updateQuotationViewsInScrubber()
{
    for (VKTQuotation *quotation : currentQuotations())
        updateQuotationInScrubber(quotation);
}

void VKTMultimediaDocumentEditorArea::scrubberDidMoveToTime(VKTMediaScrubberView *,
                                                            const Platform::MediaTime &time)
{
    const QPointer<VKTMultimediaDocumentEditorArea> self(this);
    seekPlayer(time, [self](bool) {
        if (!self)
            return;
        self->updateTime();
        self->updateSynchronizedDocumentEditor();
    });
}

void VKTMultimediaDocumentEditorArea::showInlineVideoPreviewForTime(const Platform::MediaTime &time)
{
    if (m_inlinePreviewTime.isValid() && time.isValid()
        && Platform::MediaTime::compare(time, m_inlinePreviewTime) == 0)
        return;
    hideInlineVideoPreview();
    if (!time.isNumeric() || !m_ready || !m_playerView)
        return;
    m_inlinePreviewTime = time;
    if (!m_inlinePreviewView) {
        auto *preview = new Platform::PlayerView(m_playerView->parentWidget());
        preview->setObjectName(u"mediaInlinePreviewView"_s);
        preview->setAsset(m_asset);
        preview->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_inlinePreviewView = preview;
    }
    m_inlinePreviewView->setFrame(m_playerView->frame());
    m_inlinePreviewView->showFrameAtTime(time);
    m_inlinePreviewView->show();
    m_inlinePreviewView->raise();
}

void VKTMultimediaDocumentEditorArea::hideInlineVideoPreview()
{
    m_inlinePreviewTime = Platform::MediaTime::invalid();
    if (m_inlinePreviewView)
        m_inlinePreviewView->hide();
}
