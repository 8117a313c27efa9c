#pragma once

#include "Areas/VKTArea.h"
#include "Platform/AppKit/TrackingArea.h"
#include "Platform/Foundation/MediaTimeRange.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Size.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/Media/MediaAsset.h"
#include "Platform/ObjectStore/ManagedObject.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRectF>

#include <memory>

class QMouseEvent;
class QProgressBar;
class QTimer;
class VKTAudioWaveformGenerator;
class VKTBackgroundWorker;
class VKTEntityMultimediaPreviewArea;
class VKTPlaceholderView;
class VKTProjectController;
class WZDelayedInvocation;
class WZView;

namespace Platform {
class MediaPlayer;
class PlayerItem;
class PlayerView;
} // namespace Platform

// Asked on every mouse-up: false takes the click away from the preview.
class VKTEntityMultimediaPreviewAreaDelegate
{
public:
    virtual ~VKTEntityMultimediaPreviewAreaDelegate();
    virtual bool multimediaPreviewAreaWasClickedWithEvent(VKTEntityMultimediaPreviewArea *area,
                                                          QMouseEvent *event)
        = 0;
};

/*!
    \brief The preview of an audio or video document, or of a time quotation of one: a still
    frame of the range's start or the waveform of the sound, scrubbed by moving the mouse over
    it, played and paused by a click, with a thin red playhead while it plays or is scrubbed.

    Loading runs on the project's queue (worker "Entity Multimedia Preview Area"): the entity's
    player content, whether it is playable, and for a video its size, frame rate and the exact
    still frame at the range's start, decoded there as a QImage (the pixmap is made on the main
    thread). The player is made only when the mouse first enters or autoplay asks for it; a
    change of document drops the player, the waveform generator and the still frame, a
    quotation of the same document keeps the player.

    The waveform is asked of the generator of the medium's URL (its peak cache file
    "<HASH>-waveformData3.dat"); each request carries a generation, the generator's reports go
    to the main thread with it, and only the newest generation for the present generator and
    range is shown. A resize stretches the last image at once and renders once 0.1 s after the
    size stops changing.

    \note Main thread, except the loading work and the waveform's drawing.
*/
class VKTEntityMultimediaPreviewArea : public VKTArea, public Platform::TrackingAreaOwner
{
    Q_OBJECT
    TAVREL_OBJECT(VKTEntityMultimediaPreviewArea, VKTArea)

public:
    VKTEntityMultimediaPreviewArea(const std::shared_ptr<VKTProjectController> &projectController,
                                   bool autoplay, const QColor &backgroundColor,
                                   QObject *parent = nullptr);
    ~VKTEntityMultimediaPreviewArea() override;

    Platform::ManagedObject *entity() const { return m_entity.get(); }
    void setEntity(Platform::ManagedObject *entity);
    VKTEntityMultimediaPreviewAreaDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTEntityMultimediaPreviewAreaDelegate *delegate) { m_delegate = delegate; }
    bool autoplay() const { return m_autoplay; }
    QColor backgroundColor() const { return m_backgroundColor; }

    Platform::MediaPlayer *player() const { return m_player.get(); }
    std::shared_ptr<Platform::PlayerItem> currentPlayerItem() const { return m_currentPlayerItem; }
    Platform::MediaTimeRange entityTimeRange() const { return m_entityTimeRange; }
    double videoFrameRate() const { return m_videoFrameRate; }
    Platform::Size videoSize() const { return m_videoSize; }
    std::shared_ptr<VKTAudioWaveformGenerator> waveformGenerator() const
    {
        return m_waveformGenerator;
    }
    bool isUpdatingWaveform() const { return m_updatingWaveform; }
    QImage waveformImage() const { return m_waveformImage; }
    // The generation of the newest waveform request; reports of older ones are dropped.
    quint64 waveformGeneration() const { return m_waveformGeneration; }
    // How many waveform images were asked of the generator (resizes, loads).
    int numberOfWaveformRenders() const { return m_waveformRenders; }
    int numberOfLoads() const { return m_loads; }

    QWidget *videoView() const;
    QWidget *waveformView() const;
    QWidget *playheadView() const;
    QWidget *videoImageView() const;
    VKTPlaceholderView *placeholderView() const;
    QProgressBar *progressIndicator() const;

    // The part of the video or waveform view that shows media, in the video view.
    QRectF currentContentFrame() const;

    void loadContent();
    void loadMultimediaAssetInPlayer();
    void prepareAssetForPlaybackSeekingTo(double windowX, const QEvent *event,
                                          bool unhidingVideoImageView);
    void seekToXPositionInWindow(double windowX);
    Platform::MediaTime timeAtCursorForXPositionInWindow(double windowX) const;
    void playerItemDidPlayToEndTime();
    void updateTime();
    void updateWaveformImage();
    void updateWaveformImage_fast();
    void updateDocumentFrame();
    void pauseMediaForViewRemoval();

    // A report of the waveform generator, on the main thread (see the class).
    void takeWaveformImage(quint64 generation,
                           const std::shared_ptr<VKTAudioWaveformGenerator> &generator,
                           const Platform::MediaTimeRange &range, const QImage &image,
                           double progress);

    void mouseEntered(const Platform::TrackingEvent &event) override;
    void mouseMoved(const Platform::TrackingEvent &event) override;
    void mouseExited(const Platform::TrackingEvent &event) override;

protected:
    void loadView() override;
    void viewWillUnload() override;
    void viewDidInstall() override;
    void viewWillUninstall() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Loaded;
    // The view is hidden (its window closes, a tab or split hides it).
    void viewWillDisappear();
    void complete(const Loaded &loaded);
    void dropMedium();
    void itemStatusChanged();
    void observePlayer();
    void layOut();
    void showStillFrame(bool shown);
    void mousePressed(QMouseEvent *event);
    void mouseReleased(QMouseEvent *event);
    double windowXOf(const QWidget *view, const QPointF &point) const;
    void checkContent();

    std::weak_ptr<VKTProjectController> m_projectController;
    bool m_autoplay = false;
    QColor m_backgroundColor;
    Platform::WeakRef<Platform::ManagedObject> m_entity;
    VKTEntityMultimediaPreviewAreaDelegate *m_delegate = nullptr;

    std::unique_ptr<Platform::MediaPlayer> m_player;
    std::shared_ptr<Platform::PlayerItem> m_currentPlayerItem;
    std::shared_ptr<Platform::PlayerItem> m_lastPlayerItem;
    std::shared_ptr<Platform::MediaAsset> m_asset;
    Platform::WeakRef<Platform::ManagedObject> m_lastDocument;
    bool m_hasLastDocument = false;
    Platform::MediaTimeRange m_entityTimeRange = Platform::MediaTimeRange::zero();
    Platform::MediaTime m_assetDuration;
    Platform::Size m_videoSize;
    bool m_videoSizeIsKnown = false;
    double m_videoFrameRate = 0;

    std::shared_ptr<VKTAudioWaveformGenerator> m_waveformGenerator;
    bool m_updatingWaveform = false;
    QImage m_waveformImage;
    QSize m_lastWaveformSize;
    quint64 m_waveformGeneration = 0;
    int m_waveformRenders = 0;
    int m_loads = 0;

    QPointer<WZView> m_root;
    QPointer<Platform::PlayerView> m_videoView;
    QPointer<QWidget> m_waveformView;
    QPointer<QWidget> m_playheadView;
    QPointer<QWidget> m_videoImageView;
    QPointer<VKTPlaceholderView> m_placeholderView;
    QPointer<QProgressBar> m_progressIndicator;
    QPointer<QTimer> m_waveformTimer;
    std::shared_ptr<Platform::TrackingArea> m_trackingArea;
    std::shared_ptr<VKTBackgroundWorker> m_worker;
    std::shared_ptr<WZDelayedInvocation> m_updateContentInvocation;
    quint64 m_eventMonitor = 0;
    quint64 m_timeObserver = 0;
    QMetaObject::Connection m_endObservation;
    QMetaObject::Connection m_statusObservation;
    Platform::NotificationCenter::ObserverToken m_contextObserver = 0;
    Platform::PlayableContent m_observedVideo;
    Platform::PlayableContent m_observedAudio;
    bool m_installed = false;
    bool m_pressWasDouble = false;
};
