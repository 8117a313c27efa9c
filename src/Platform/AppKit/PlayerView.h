#pragma once

#include "Platform/AppKit/View.h"
#include "Platform/Foundation/MediaTime.h"

#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QUrl>

#include <memory>

namespace Platform {

class MediaAsset;
class MediaPlayer;

/*!
    \brief Shows the picture of a MediaPlayer, fitted into its bounds with its shape kept
    (centred, nothing drawn around it).

    The picture is the frame the player's back end delivers while it plays, turned by the
    track's display matrix as the asset's frames are, and drawn in the shape the track states
    (pixels that are not square stretch the picture). Where the back end
    delivers none (a seek while paused, backward and fast playback by the player's own timer),
    the view shows the asset's exact frame at the player's time, decoded off the main thread at
    the view's size in device pixels; requests are coalesced: while one decodes, only the
    newest time waits, and a frame for a time that is no longer the newest is dropped. A frame
    delivered by the back end replaces the still picture.

    \note Main thread only.
*/
class PlayerView : public View
{
    Q_OBJECT

public:
    explicit PlayerView(QWidget *parent = nullptr);
    ~PlayerView() override;

    MediaPlayer *player() const { return m_player; }
    void setPlayer(MediaPlayer *player);
    // The asset the still pictures are read from; by default one of the player's item's file.
    void setAsset(const std::shared_ptr<MediaAsset> &asset);

    // The picture shown now (null before any).
    QImage currentImage() const { return m_image; }
    // Asks for the still picture at \a time (what the player's reports do).
    void showFrameAtTime(const MediaTime &time);

Q_SIGNALS:
    // A new picture is shown.
    void imageChanged();

protected:
    void drawRect(QPainter &painter, const Rect &dirtyRect) override;

private:
    struct Stills;
    struct PictureGeometry
    {
        int quarterTurns = 0; // clockwise on the screen
        QSizeF shownSize; // empty when the track tells none
    };
    const PictureGeometry &pictureGeometry();
    void setImage(const QImage &image);
    void decodeNext();
    std::shared_ptr<MediaAsset> assetForStills();

    QPointer<MediaPlayer> m_player;
    QMetaObject::Connection m_frames;
    QMetaObject::Connection m_moves;
    std::shared_ptr<MediaAsset> m_asset;
    QImage m_image;
    std::shared_ptr<Stills> m_stills;
    QUrl m_geometryURL;
    PictureGeometry m_geometry;
};

} // namespace Platform
