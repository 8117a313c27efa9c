#include "Platform/AppKit/PlayerView.h"

#include "Platform/AppKit/MediaPlayer.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Media/MediaAsset.h"

#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Platform {

// The requests for still pictures, shared with the decoding thread.
struct PlayerView::Stills
{
    // The newest time asked for; whether it still waits for a decoding, and whether one runs.
    MediaTime wanted;
    bool pending = false;
    bool decoding = false;
    // Counts requests and pictures of the back end: a decoded frame shows only when nothing
    // newer came meanwhile.
    quint64 generation = 0;
    QPointer<PlayerView> view;
};

PlayerView::PlayerView(QWidget *parent)
    : View(parent)
    , m_stills(std::make_shared<Stills>())
{
    m_stills->view = this;
    // Pictures are drawn top down.
    setFlipped(true);
}

PlayerView::~PlayerView()
{
    m_stills->view = nullptr;
}

void PlayerView::setPlayer(MediaPlayer *player)
{
    if (player == m_player)
        return;
    disconnect(m_frames);
    disconnect(m_moves);
    m_player = player;
    if (!player)
        return;
    m_frames = connect(player->videoSink(), &QVideoSink::videoFrameChanged, this,
                       [this](const QVideoFrame &frame) {
                           QImage image = frame.toImage();
                           if (!image.isNull()) {
                               // The back end leaves the track's turn to the viewer.
                               const PictureGeometry &geometry = pictureGeometry();
                               if (geometry.quarterTurns % 4 != 0)
                                   image = image.transformed(
                                       QTransform().rotate(90.0 * geometry.quarterTurns));
                               // The back end's picture is newer than any still asked for.
                               ++m_stills->generation;
                               m_stills->pending = false;
                               setImage(image);
                           }
                       });
    m_moves = connect(player, &MediaPlayer::positionMovedWithoutPicture, this,
                      &PlayerView::showFrameAtTime);
}

void PlayerView::setAsset(const std::shared_ptr<MediaAsset> &asset)
{
    m_asset = asset;
}

std::shared_ptr<MediaAsset> PlayerView::assetForStills()
{
    const QUrl url = m_player && m_player->currentItem() ? m_player->currentItem()->url() : QUrl();
    if (!m_asset || (!url.isEmpty() && m_asset->url() != url))
        m_asset = url.isEmpty() ? nullptr : std::make_shared<MediaAsset>(url, true);
    return m_asset;
}

const PlayerView::PictureGeometry &PlayerView::pictureGeometry()
{
    const std::shared_ptr<MediaAsset> asset = assetForStills();
    const QUrl url = asset ? asset->url() : QUrl();
    if (url == m_geometryURL)
        return m_geometry;
    m_geometryURL = url;
    m_geometry = {};
    if (!asset)
        return m_geometry;
    const QList<MediaTrack> tracks = asset->tracksWithKind(MediaTrackKind::Video);
    if (tracks.isEmpty())
        return m_geometry;
    // The turn of the track's display matrix, in whole quarters clockwise on the screen (as
    // MediaAsset::frameImageAtTime turns its pictures), and the shape of the picture shown:
    // the stored size with the pixels' shape applied, turned likewise.
    const MediaTrack &track = tracks.first();
    const double degrees
        = std::atan2(track.preferredTransform.b, track.preferredTransform.a) * 180.0 / M_PI;
    m_geometry.quarterTurns = std::isfinite(degrees) ? int(std::lround(degrees / 90.0)) : 0;
    m_geometry.quarterTurns = ((m_geometry.quarterTurns % 4) + 4) % 4;
    Size shown = track.naturalSize;
    if (m_geometry.quarterTurns % 2)
        std::swap(shown.width, shown.height);
    if (shown.width > 0 && shown.height > 0)
        m_geometry.shownSize = QSizeF(shown.width, shown.height);
    return m_geometry;
}

void PlayerView::showFrameAtTime(const MediaTime &time)
{
    if (!time.isNumeric())
        return;
    m_stills->wanted = time;
    m_stills->pending = true;
    ++m_stills->generation;
    if (!m_stills->decoding)
        decodeNext();
}

void PlayerView::decodeNext()
{
    const std::shared_ptr<MediaAsset> asset = assetForStills();
    if (!asset)
        return;
    const std::shared_ptr<Stills> stills = m_stills;
    const MediaTime time = stills->wanted;
    const quint64 generation = stills->generation;
    const double ratio = devicePixelRatioF();
    const Size largest(std::max(1.0, std::ceil(width() * ratio)),
                       std::max(1.0, std::ceil(height() * ratio)));
    stills->pending = false;
    stills->decoding = true;
    DispatchQueue::global().async([asset, stills, time, generation, largest] {
        const QImage image = asset->frameImageAtTime(time, true, std::chrono::seconds(10), largest);
        DispatchQueue::main().async([stills, image, generation] {
            stills->decoding = false;
            PlayerView *view = stills->view;
            if (!view)
                return;
            if (generation == stills->generation && !image.isNull())
                view->setImage(image);
            else if (stills->pending)
                view->decodeNext(); // only the newest of the times asked for meanwhile
        });
    });
}

void PlayerView::setImage(const QImage &image)
{
    m_image = image;
    update();
    Q_EMIT imageChanged();
}

void PlayerView::drawRect(QPainter &painter, const Rect &dirtyRect)
{
    Q_UNUSED(dirtyRect);
    if (m_image.isNull())
        return;
    const QSizeF room(bounds().size.width, bounds().size.height);
    // Pixels that are not square are drawn in the shape the track states.
    const QSizeF shape = pictureGeometry().shownSize.isEmpty() ? QSizeF(m_image.size())
                                                               : pictureGeometry().shownSize;
    QSizeF fitted = shape.scaled(room, Qt::KeepAspectRatio);
    const QRectF target(
        QPointF((room.width() - fitted.width()) / 2, (room.height() - fitted.height()) / 2),
        fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}

} // namespace Platform
