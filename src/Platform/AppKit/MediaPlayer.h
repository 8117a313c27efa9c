#pragma once

#include "Platform/Foundation/MediaTime.h"
#include "Platform/Media/MediaAsset.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QTimer;
class QVideoSink;

namespace Platform {

/*!
    \brief What a media player plays: a file and the times it ends at going forward and going
    backward (invalid: the ends of the medium). Its status and duration are the player's, set
    once the player has looked at the file.

    \note Main thread only.
*/
class PlayerItem
{
public:
    enum class Status { Unknown, ReadyToPlay, Failed };

    explicit PlayerItem(const PlayableContent &content);

    PlayableContent content() const { return m_content; }
    QUrl url() const { return m_content.fileURL; }
    MediaTime forwardPlaybackEndTime() const { return m_content.forwardPlaybackEndTime; }
    void setForwardPlaybackEndTime(const MediaTime &time)
    {
        m_content.forwardPlaybackEndTime = time;
    }
    MediaTime reversePlaybackEndTime() const { return m_content.reversePlaybackEndTime; }
    Status status() const { return m_status; }
    // Invalid until the item is ready to play.
    MediaTime duration() const { return m_duration; }

private:
    friend class MediaPlayer;
    PlayableContent m_content;
    Status m_status = Status::Unknown;
    MediaTime m_duration;
};

/*!
    \brief Plays one item at a time through Qt Multimedia: play and pause as a rate (0 paused),
    seeks that tell when they end, the item's forward end time (playback pauses there and the end
    is reported, as at the end of the medium), muting, and observers of the time called at a
    fixed interval while the player plays and once after every seek.

    The item's status becomes ReadyToPlay once the medium is loaded, or Failed for a file that
    is missing or no medium; both are reported once (currentItemStatusChanged). A seek that a
    newer one replaces before it ends, or one pending while the item is replaced, completes
    with false; the newest with true, once the player stands at its time (a time beyond the end
    of the medium is its end), always on a later turn of the event loop. Video frames go to
    videoSink().

    \note Main thread only.
*/
class MediaPlayer : public QObject
{
    Q_OBJECT

public:
    using Completion = std::function<void(bool finished)>;
    using TimeObserver = std::function<void(const MediaTime &time)>;

    explicit MediaPlayer(QObject *parent = nullptr);
    ~MediaPlayer() override;

    std::shared_ptr<PlayerItem> currentItem() const { return m_item; }
    // Null stops and empties the player.
    void replaceCurrentItem(const std::shared_ptr<PlayerItem> &item);

    double rate() const { return m_rate; }
    // Above 0 plays at that speed, 0 pauses.
    void setRate(double rate);
    void play() { setRate(1.0); }
    void pause() { setRate(0.0); }

    MediaTime currentTime() const;
    void seekToTime(const MediaTime &time, Completion completion = {});

    bool isMuted() const;
    void setMuted(bool muted);

    // Returns a token for removeTimeObserver(); 0 is never one.
    quint64 addPeriodicTimeObserver(std::chrono::milliseconds interval, TimeObserver observer);
    void removeTimeObserver(quint64 token);

    QVideoSink *videoSink() const;

Q_SIGNALS:
    void currentItemStatusChanged();
    // The item reached its forward end time or the end of the medium while playing.
    void didPlayToEndTime();
    void rateChanged(double rate);

private:
    struct Observer
    {
        quint64 token = 0;
        TimeObserver callback;
        QPointer<QTimer> timer;
    };

    void setStatus(PlayerItem::Status status);
    void positionDidChange(qint64 milliseconds);
    void finishSeekWhenThere(quint64 generation);
    void reachedEnd();
    void tellObservers();
    void updateObserverTimers();

    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_audio = nullptr;
    QVideoSink *m_sink = nullptr;
    std::shared_ptr<PlayerItem> m_item;
    double m_rate = 0.0;
    bool m_endReported = false;
    quint64 m_seekGeneration = 0;
    Completion m_seekCompletion;
    qint64 m_seekTarget = -1;
    quint64 m_nextToken = 1;
    QList<Observer> m_observers;
};

} // namespace Platform
