/*
 * Draws a small floating preview for one media time: a rounded dark panel with the time label, a
 * child view for the picture and a separate player for sound snippets.
 * VKTMultimediaPreviewGeometry computes the layout; showAtPoint stores the resulting padding and
 * play-head rectangle, and the panel and the picture are both shifted by that padding so they stay
 * aligned. setTime drives the content: label first, then sound if a mode is set, then the picture.
 */
#include "MediaUI/VKTMultimediaPreviewScreenView.h"

#include "Common/NSString+VKTAdditions.h"
#include "Media/AVAsset+VKTAdditions.h"
#include "Platform/AppKit/MediaPlayer.h"
#include "Platform/AppKit/PlayerView.h"
#include "Platform/Media/MediaAsset.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QColor previewScreenColor()
{
    return QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.7f);
}

} // namespace

// A null asset, or one without video tracks, gives an audio-only preview with no picture view; a
// null asset also leaves the audio player null, so later code tests both pointers. The label
// starts as text for zero because setTime ignores a time equal to the current one and would not
// produce it.
VKTMultimediaPreviewScreenView::VKTMultimediaPreviewScreenView(
    const std::shared_ptr<Platform::MediaAsset> &asset, QWidget *parent)
    : VKTMultimediaPreviewView(Platform::Rect(0, 0, 248, 176), parent)
    , m_asset(asset)
    , m_time(Platform::MediaTime::zero())
    , m_text(u"00:00.00"_s)
{
    // Without this the preview would take mouse events from the widgets it covers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const bool hasVideo
        = m_asset && !m_asset->tracksWithKind(Platform::MediaTrackKind::Video).isEmpty();
    m_audioOnly = !hasVideo;
    if (!m_audioOnly) {
        m_pictureView = new Platform::PlayerView;
        m_pictureView->setAsset(m_asset);
        m_pictureView->setAttribute(Qt::WA_TransparentForMouseEvents);
        addSubview(m_pictureView);
    }
    if (m_asset) {
        // The sound of the snippets, without the picture.
        m_audioPlayer = new Platform::MediaPlayer(this);
        m_audioPlayer->setVideoEnabled(false);
        Platform::PlayableContent content;
        content.fileURL = m_asset->url();
        m_audioPlayer->replaceCurrentItem(std::make_shared<Platform::PlayerItem>(content));
    }
    // Single shot lets each fade step decide whether another one follows.
    for (QTimer *timer : { &m_fadeOut, &m_fadeIn })
        timer->setSingleShot(true);
    connect(&m_fadeOut, &QTimer::timeout, this, &VKTMultimediaPreviewScreenView::fadeOutVolume);
    connect(&m_fadeIn, &QTimer::timeout, this, &VKTMultimediaPreviewScreenView::fadeInVolume);
    updateScreenSize();
}

VKTMultimediaPreviewScreenView::~VKTMultimediaPreviewScreenView() = default;

QSize VKTMultimediaPreviewScreenView::maxScreenSize() const
{
    return QSize(int(m_maxScreenSize.width), int(m_maxScreenSize.height));
}

void VKTMultimediaPreviewScreenView::setMaxScreenSize(const QSize &size)
{
    m_maxScreenSize = Platform::Size(size.width(), size.height());
    updateScreenSize();
}

void VKTMultimediaPreviewScreenView::updateScreenSize()
{
    // vkt_videoSize is reached only when a video track was found, so the asset is not null there.
    const Platform::Size video
        = m_audioOnly ? Platform::Size() : VKTAdditions::vkt_videoSize(m_asset.get());
    m_screen = VKTMultimediaPreviewGeometry::screenFor(video, m_maxScreenSize);
    if (m_pictureView) {
        // The video frame is relative to the panel, so the padding is added: x 4 with a padding of
        // 10 gives 14. This must run again whenever m_padding changes.
        const Platform::Rect frame = m_screen.videoFrame;
        m_pictureView->setFrame(Platform::Rect(frame.origin.x + m_padding.width,
                                               frame.origin.y + m_padding.height, frame.size.width,
                                               frame.size.height));
    }
    update();
}

void VKTMultimediaPreviewScreenView::showAtPoint(const QPoint &point, int playheadEdge,
                                                 double playheadLength)
{
    // Out-of-range edges go to the nearest valid one: -1 becomes 0 and 7 becomes 3.
    const auto edge = VKTMultimediaPreviewGeometry::Edge(std::clamp(playheadEdge, 0, 3));
    // The placement is computed with y up (the point mirrored), then turned back to y down.
    const VKTMultimediaPreviewGeometry::Placement placement
        = VKTMultimediaPreviewGeometry::placement(Platform::Point(point.x(), -point.y()), edge,
                                                  playheadLength, m_screen.screen,
                                                  devicePixelRatioF());
    m_padding = placement.leftBottomPadding;
    m_playheadFrame = placement.playheadFrame;
    const Platform::Rect frame = placement.viewFrame;
    // With y up, a frame at y -300 and 176 high has its top at -124, which becomes 124 with y
    // down.
    setGeometry(QRect(int(std::lround(frame.origin.x)),
                      int(std::lround(-(frame.origin.y + frame.size.height))),
                      int(std::lround(frame.size.width)), int(std::lround(frame.size.height))));
    // Moves the picture by the new padding. The padding is no input to screenFor, so it does not
    // alter the panel size used for the placement.
    updateScreenSize();
}

void VKTMultimediaPreviewScreenView::setTime(const Platform::MediaTime &time)
{
    // A repeated time starts no new snippet or picture request, even if the audio mode has changed
    // since.
    if (!time.isNumeric() || time == m_time)
        return;
    m_time = time;
    m_text = VKTAdditions::vkt_stringForTime(time);
    update();
    if (m_audioPreviewMode != 0 && m_audioPlayer) {
        const qint32 scale = time.timescale();
        // For a time of 10 s the snippet starts at 9.8 s; mode 1 ends it at 11.3 s, mode -1 at 10
        // s.
        const double startSeconds = std::max(time.seconds() - 0.2, 0.0);
        if (startSeconds == 0)
            return; // neither sound nor picture within the first 0.2 s
        // A fade step still pending from the previous snippet would change the volume of the new
        // one.
        m_fadeOut.stop();
        m_fadeIn.stop();
        const Platform::MediaTime start = Platform::MediaTime::makeWithSeconds(startSeconds, scale);
        Platform::MediaTime end = time;
        if (m_audioPreviewMode == 1) {
            end = Platform::MediaTime::makeWithSeconds(startSeconds + 1.5, scale);
            m_audioPlayer->setVolume(1.0f);
        } else if (m_audioPreviewMode == -1) {
            m_audioPlayer->setVolume(0.0f);
        }
        // Copied so that a mode change during the seek does not affect how this snippet plays.
        const qint64 mode = m_audioPreviewMode;
        // The seek may complete after the view is destroyed; the guarded pointer is null by then.
        const QPointer<VKTMultimediaPreviewScreenView> self(this);
        m_audioPlayer->pause();
        m_audioPlayer->seekToTime(start, [self, end, mode](bool) {
            if (!self || !self->m_audioPlayer->currentItem())
                return;
            self->m_audioPlayer->currentItem()->setForwardPlaybackEndTime(end);
            self->m_audioPlayer->play();
            if (mode == -1)
                self->m_audioPlayer->setVolume(1.0f);
            else
                self->m_fadeOut.start(400);
        });
    }
    if (!m_audioOnly && m_pictureView) {
        // Counts requests, not pictures shown.
        ++m_pictureRequests;
        m_pictureView->showFrameAtTime(time);
    }
}

// Each call lowers the volume by 0.2 and re-arms the timer for 100 ms. From 1.0 it reaches silence
// in about five steps, and a further call pauses the player.
void VKTMultimediaPreviewScreenView::fadeOutVolume()
{
    if (!m_audioPlayer)
        return;
    if (m_audioPlayer->volume() > 0) {
        m_audioPlayer->setVolume(std::max(0.0f, m_audioPlayer->volume() - 0.2f));
        m_fadeOut.start(100);
    } else {
        m_audioPlayer->pause();
    }
}

void VKTMultimediaPreviewScreenView::fadeInVolume()
{
    if (m_audioPlayer && m_audioPlayer->volume() < 1.0f) {
        m_audioPlayer->setVolume(std::min(1.0f, m_audioPlayer->volume() + 0.2f));
        m_fadeIn.start(100);
    }
}

void VKTMultimediaPreviewScreenView::drawRect(QPainter &painter, const Platform::Rect &)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF screen(m_padding.width, m_padding.height, m_screen.screen.width,
                        m_screen.screen.height);
    QPainterPath outline;
    outline.addRoundedRect(screen, 1.5, 1.5);
    painter.fillPath(outline, previewScreenColor());
    // The play-head line has the panel's colour at alpha 0.2 instead of 0.7. Its frame is used as
    // it stands, without the padding.
    QColor line = previewScreenColor();
    line.setAlphaF(0.2f);
    painter.fillRect(QRectF(m_playheadFrame.origin.x, m_playheadFrame.origin.y,
                            m_playheadFrame.size.width, m_playheadFrame.size.height),
                     line);
    // The time, upright (the painter maps the unflipped bounds).
    const Platform::Rect label = m_screen.labelFrame;
    // Turns y downwards for the text, which would otherwise be drawn upside down; restore ends the
    // flip.
    painter.save();
    painter.translate(0, bounds().size.height);
    painter.scale(1, -1);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(9.0);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The label's top is measured from the view's top: in a view 200 high, a label 12 high whose
    // lower edge is at 10 starts at 200 - 22 = 178.
    painter.drawText(
        QRectF(screen.x() + label.origin.x,
               bounds().size.height - (screen.y() + label.origin.y + label.size.height),
               label.size.width, label.size.height),
        Qt::AlignCenter, m_text);
    painter.restore();
}
