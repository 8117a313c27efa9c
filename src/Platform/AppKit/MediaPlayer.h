#pragma once

#include "Platform/Foundation/MediaTime.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Media/MediaAsset.h"

#include <QElapsedTimer>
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

    Key-value observable: "status" (a Status as an integer) is announced when it changes.

    \note Main thread only.
*/
class PlayerItem : public Object
{
    TAVREL_OBJECT(PlayerItem, Object)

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
    void setReversePlaybackEndTime(const MediaTime &time)
    {
        m_content.reversePlaybackEndTime = time;
    }
    Status status() const { return m_status; }
    // Invalid until the item is ready to play.
    MediaTime duration() const { return m_duration; }
    // What the back end said when the item failed; empty otherwise.
    QString errorString() const { return m_errorString; }

private:
    friend class MediaPlayer;
    int statusValue() const { return int(m_status); }
    PlayableContent m_content;
    Status m_status = Status::Unknown;
    MediaTime m_duration;
    QString m_errorString;
};

/*!
    \brief Plays one item at a time through Qt Multimedia: a rate (0 paused, negative backwards),
    seeks that tell when they end, the item's forward and reverse end times, volume and muting,
    the picture switched off, and observers of the time called at a fixed interval while the
    player plays and once after every seek.

    The item's status becomes ReadyToPlay once the medium is loaded, or Failed for a file that
    is missing or no medium; both are reported once (currentItemStatusChanged, and the key path
    "currentItem.status"). "rate" is announced whenever the rate changes.

    Rates from 0 to 10 play through the back end. Backward rates and forward rates above 10 are
    played by the player's own timer of 1/60 s, which moves the position by rate × elapsed time:
    picture only, without sound (the back end cannot play backwards).

    Playback stops exactly at the item's forward end time (the end of the medium when invalid)
    going forward and at its reverse end time (zero when invalid) going backward; the player
    then stands at that time and reports the end (didPlayToEndTime) with the rate that was in
    effect still readable. A receiver may set a new rate (turn round, play again); when none
    does, the rate becomes 0 after the report.

    Seeks are kept within the medium [0, D]. A seek that a newer one replaces before it ends, or
    one pending while the item is replaced, completes with false; the newest with true, once the
    player stands at its time, always on a later turn of the event loop.

    Video frames go to videoSink(). Sound goes to the default audio device when there is one;
    without one the clock, the position and the ends run all the same.

    \note Main thread only.
*/
class MediaPlayer : public QObject, public Object
{
    Q_OBJECT
    TAVREL_OBJECT(MediaPlayer, Object)

public:
    using Completion = std::function<void(bool finished)>;
    using TimeObserver = std::function<void(const MediaTime &time)>;

    // The highest rate the back end plays itself.
    static constexpr double HighestBackEndRate = 10.0;

    // Names Qt Multimedia's FFmpeg back end unless the environment names one. The first player
    // does it too; a program calls it at its start, before other threads read the environment.
    static void chooseBackEnd();

    explicit MediaPlayer(QObject *parent = nullptr);
    ~MediaPlayer() override;

    std::shared_ptr<PlayerItem> currentItem() const { return m_item; }
    // Null stops and empties the player.
    void replaceCurrentItem(const std::shared_ptr<PlayerItem> &item);

    double rate() const { return m_rate; }
    // Above 0 plays forward at that speed, below 0 backward, 0 pauses.
    void setRate(double rate);
    void play() { setRate(1.0); }
    void pause() { setRate(0.0); }

    MediaTime currentTime() const;
    void seekToTime(const MediaTime &time, Completion completion = {});
    // The player always seeks exactly: the tolerances are accepted for callers that state them.
    void seekToTime(const MediaTime &time, const MediaTime &toleranceBefore,
                    const MediaTime &toleranceAfter, Completion completion = {});
    // Tells \a completion (true) on a later turn of the loop once the item is ready to play at
    // \a rate; false when the item is not ready.
    void prerollAtRate(double rate, Completion completion);

    bool isMuted() const { return m_muted; }
    void setMuted(bool muted);
    // 0 to 1.
    float volume() const { return m_volume; }
    void setVolume(float volume);
    // Whether the picture is decoded and shown (off for a player of sound only).
    bool isVideoEnabled() const { return m_videoEnabled; }
    void setVideoEnabled(bool enabled);
    // Whether sound reaches a device.
    bool hasAudioOutput() const { return m_audio != nullptr; }

    // Returns a token for removeTimeObserver(); 0 is never one.
    quint64 addPeriodicTimeObserver(std::chrono::milliseconds interval, TimeObserver observer);
    void removeTimeObserver(quint64 token);
    // The observers added and not removed.
    qsizetype timeObserverCount() const { return m_observers.size(); }

    QVideoSink *videoSink() const;

Q_SIGNALS:
    void currentItemStatusChanged();
    // The item reached its forward end going forward or its reverse end going backward.
    void didPlayToEndTime();
    void rateChanged(double rate);
    // The position moved while the back end shows no new picture: a seek ended while paused, or
    // a step of the player's own timer (backward and fast rates). The picture for \a time is
    // then the asset's frame (PlayerView shows it).
    void positionMovedWithoutPicture(const Platform::MediaTime &time);

private:
    struct Observer
    {
        quint64 token = 0;
        TimeObserver callback;
        QPointer<QTimer> timer;
    };

    PlayerItem *currentItemObject() const { return m_item.get(); }
    void setStatus(PlayerItem::Status status, const QString &error = {});
    void storeRate(double rate);
    void applyRate();
    bool playsByTimer() const;
    void positionDidChange(qint64 milliseconds);
    void finishSeekWhenThere(quint64 generation);
    void step();
    void checkEnds(qint64 tenThousandths);
    void reachedEnd(qint64 standAt);
    void tellObservers();
    void updateObserverTimers();
    qint64 durationTenThousandths() const;
    qint64 forwardEndTenThousandths() const;
    qint64 reverseEndTenThousandths() const;
    qint64 positionTenThousandths() const;
    void moveTo(qint64 tenThousandths);

    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_audio = nullptr;
    QVideoSink *m_sink = nullptr;
    QTimer *m_stepTimer = nullptr;
    QElapsedTimer m_stepClock;
    std::shared_ptr<PlayerItem> m_item;
    double m_rate = 0.0;
    quint64 m_rateGeneration = 0;
    bool m_muted = false;
    float m_volume = 1.0f;
    bool m_videoEnabled = true;
    bool m_endReported = false;
    // The position while the timer plays, after its steps, after a seek while the timer plays and
    // at an end reached, in 1/10000 s; -1 when the back end's position holds.
    qint64 m_position = -1;
    quint64 m_seekGeneration = 0;
    Completion m_seekCompletion;
    qint64 m_seekTarget = -1; // milliseconds
    quint64 m_nextToken = 1;
    QList<Observer> m_observers;
};

} // namespace Platform
