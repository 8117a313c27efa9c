#pragma once

#include "Media/VKTMultimediaPreviewGeometry.h"
#include "ProjectWindowUI/VKTMultimediaPreviewWindow.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace Platform {
class MediaPlayer;
class PlayerView;
} // namespace Platform

/*!
    \brief The content of the floating media preview: a dark rounded screen with the picture at
    the time under the pointer, the time below it and a thin play-head line from the screen to
    the spot in the margin.

    The picture is the asset's exact frame at the time, decoded off the main thread (the newest
    request wins), so previewing never disturbs the editor's playback. With an audio preview mode
    set, a player of the sound alone plays a short snippet around the time (mode 1: from 0.2 s
    before for 1.5 s, fading out after 0.4 s; mode −1: up to the time, fading in); without a
    sound device it stays silent. An audio-only preview is a 60 × 12 strip with just the time.

    \note Main thread only.
*/
class VKTMultimediaPreviewScreenView : public VKTMultimediaPreviewView
{
    Q_OBJECT

public:
    explicit VKTMultimediaPreviewScreenView(const std::shared_ptr<Platform::MediaAsset> &asset,
                                            QWidget *parent = nullptr);
    ~VKTMultimediaPreviewScreenView() override;

    // \a point in the parent window's coordinates (y down); the view's geometry is set there.
    void showAtPoint(const QPoint &point, int playheadEdge, double playheadLength) override;
    Platform::MediaTime time() const override { return m_time; }
    void setTime(const Platform::MediaTime &time) override;
    QSize maxScreenSize() const override;
    void setMaxScreenSize(const QSize &size) override;
    qint64 audioPreviewMode() const override { return m_audioPreviewMode; }
    void setAudioPreviewMode(qint64 mode) override { m_audioPreviewMode = mode; }

    bool isAudioOnly() const { return m_audioOnly; }
    const VKTMultimediaPreviewGeometry::Screen &screen() const { return m_screen; }
    Platform::Rect playheadFrame() const { return m_playheadFrame; }
    Platform::Size leftBottomPadding() const { return m_padding; }
    QString text() const { return m_text; }
    // How often the picture was asked for.
    int pictureRequests() const { return m_pictureRequests; }
    Platform::PlayerView *pictureView() const { return m_pictureView; }
    Platform::MediaPlayer *audioPlayer() const { return m_audioPlayer; }

    void updateScreenSize();

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;

private:
    void fadeOutVolume();
    void fadeInVolume();

    std::shared_ptr<Platform::MediaAsset> m_asset;
    bool m_audioOnly = true;
    qint64 m_audioPreviewMode = 0;
    Platform::Size m_maxScreenSize = VKTMultimediaPreviewGeometry::MaximumScreenSize;
    Platform::Size m_padding;
    Platform::Rect m_playheadFrame;
    VKTMultimediaPreviewGeometry::Screen m_screen;
    Platform::MediaTime m_time;
    QString m_text;
    int m_pictureRequests = 0;
    Platform::PlayerView *m_pictureView = nullptr;
    Platform::MediaPlayer *m_audioPlayer = nullptr;
    QTimer m_fadeOut;
    QTimer m_fadeIn;
};
