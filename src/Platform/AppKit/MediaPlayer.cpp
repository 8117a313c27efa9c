#include "Platform/AppKit/MediaPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QTimer>
#include <QVideoSink>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Platform {

namespace {

qint64 mediaPlayerMilliseconds(const MediaTime &time)
{
    return qint64(std::llround(time.seconds() * 1000.0));
}

// Milliseconds of the forward end, or -1 when the item ends with its medium.
qint64 mediaPlayerEndMilliseconds(const PlayerItem *item)
{
    if (!item)
        return -1;
    const MediaTime end = item->forwardPlaybackEndTime();
    if (!end.isNumeric())
        return -1;
    return mediaPlayerMilliseconds(end);
}

} // namespace

PlayerItem::PlayerItem(const PlayableContent &content)
    : m_content(content)
{ }

MediaPlayer::MediaPlayer(QObject *parent)
    : QObject(parent)
    , m_player(new QMediaPlayer(this))
    , m_audio(new QAudioOutput(this))
    , m_sink(new QVideoSink(this))
{
    m_player->setAudioOutput(m_audio);
    m_player->setVideoSink(m_sink);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                switch (status) {
                case QMediaPlayer::LoadedMedia:
                case QMediaPlayer::BufferedMedia:
                    setStatus(PlayerItem::Status::ReadyToPlay);
                    break;
                case QMediaPlayer::InvalidMedia:
                    setStatus(PlayerItem::Status::Failed);
                    break;
                case QMediaPlayer::EndOfMedia:
                    reachedEnd();
                    break;
                default:
                    break;
                }
            });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        if (error != QMediaPlayer::NoError && m_item
            && m_item->status() == PlayerItem::Status::Unknown)
            setStatus(PlayerItem::Status::Failed);
    });
    connect(m_player, &QMediaPlayer::positionChanged, this, &MediaPlayer::positionDidChange);
}

MediaPlayer::~MediaPlayer()
{
    for (const Observer &observer : std::as_const(m_observers))
        delete observer.timer;
    m_player->stop();
}

void MediaPlayer::replaceCurrentItem(const std::shared_ptr<PlayerItem> &item)
{
    if (item == m_item)
        return;
    setRate(0.0);
    m_item = item;
    m_endReported = false;
    // A seek of the item before ends unfinished: its caller hears of it.
    ++m_seekGeneration;
    m_seekTarget = -1;
    m_player->setSource(item ? item->url() : QUrl());
    if (Completion earlier = std::exchange(m_seekCompletion, {}))
        earlier(false);
}

void MediaPlayer::setStatus(PlayerItem::Status status)
{
    if (!m_item || m_item->m_status != PlayerItem::Status::Unknown)
        return;
    m_item->m_status = status;
    if (status == PlayerItem::Status::ReadyToPlay)
        m_item->m_duration = MediaTime::make(m_player->duration(), 1000);
    Q_EMIT currentItemStatusChanged();
}

void MediaPlayer::setRate(double rate)
{
    if (rate < 0)
        rate = 0;
    if (rate == m_rate)
        return;
    m_rate = rate;
    if (rate > 0) {
        m_endReported = false;
        m_player->setPlaybackRate(rate);
        m_player->play();
    } else {
        m_player->pause();
    }
    updateObserverTimers();
    Q_EMIT rateChanged(rate);
}

MediaTime MediaPlayer::currentTime() const
{
    return MediaTime::make(m_player->position(), 1000);
}

void MediaPlayer::seekToTime(const MediaTime &time, Completion completion)
{
    // A newer seek ends the one before unfinished.
    if (Completion earlier = std::exchange(m_seekCompletion, {}))
        earlier(false);
    const quint64 generation = ++m_seekGeneration;
    m_seekTarget = time.isNumeric() ? std::max<qint64>(0, mediaPlayerMilliseconds(time)) : 0;
    // The player stops at the end of the medium: a time beyond it is the end.
    if (const qint64 duration = m_player->duration(); duration > 0)
        m_seekTarget = std::min(m_seekTarget, duration);
    m_seekCompletion = std::move(completion);
    m_endReported = false;
    m_player->setPosition(m_seekTarget);
    // The back end may stand at the time at once or report it later; either way the seek ends
    // on a later turn of the loop, never inside this call.
    finishSeekWhenThere(generation);
}

void MediaPlayer::finishSeekWhenThere(quint64 generation)
{
    QTimer::singleShot(0, this, [this, generation] {
        if (generation != m_seekGeneration || m_seekTarget < 0)
            return;
        if (std::llabs(m_player->position() - m_seekTarget) > 1 && m_player->isSeekable())
            return;
        m_seekTarget = -1;
        Completion completion = std::exchange(m_seekCompletion, {});
        const QPointer<MediaPlayer> self(this);
        tellObservers();
        if (self && completion)
            completion(true);
    });
}

void MediaPlayer::positionDidChange(qint64 milliseconds)
{
    if (m_seekTarget >= 0 && std::llabs(milliseconds - m_seekTarget) <= 1)
        finishSeekWhenThere(m_seekGeneration);
    const qint64 end = mediaPlayerEndMilliseconds(m_item.get());
    if (m_rate > 0 && end >= 0 && milliseconds >= end)
        reachedEnd();
}

void MediaPlayer::reachedEnd()
{
    if (m_endReported)
        return;
    m_endReported = true;
    if (m_rate > 0) {
        m_rate = 0;
        m_player->pause();
        updateObserverTimers();
        Q_EMIT rateChanged(0);
    }
    const QPointer<MediaPlayer> self(this);
    tellObservers();
    if (self)
        Q_EMIT didPlayToEndTime();
}

bool MediaPlayer::isMuted() const
{
    return m_audio->isMuted();
}

void MediaPlayer::setMuted(bool muted)
{
    m_audio->setMuted(muted);
}

quint64 MediaPlayer::addPeriodicTimeObserver(std::chrono::milliseconds interval,
                                             TimeObserver observer)
{
    const quint64 token = m_nextToken++;
    auto *timer = new QTimer(this);
    timer->setInterval(std::max<qint64>(1, interval.count()));
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, token] {
        for (const Observer &entry : std::as_const(m_observers)) {
            if (entry.token == token && entry.callback) {
                const TimeObserver callback = entry.callback;
                callback(currentTime());
                return;
            }
        }
    });
    m_observers.append({ token, std::move(observer), timer });
    updateObserverTimers();
    return token;
}

void MediaPlayer::removeTimeObserver(quint64 token)
{
    for (qsizetype i = 0; i < m_observers.size(); ++i) {
        if (m_observers.at(i).token == token) {
            delete m_observers.at(i).timer;
            m_observers.removeAt(i);
            return;
        }
    }
}

void MediaPlayer::tellObservers()
{
    // An observer may remove others, or drop the player: those removed meanwhile are not told,
    // and a player gone tells nobody more.
    const QPointer<MediaPlayer> self(this);
    QList<quint64> tokens;
    for (const Observer &observer : std::as_const(m_observers))
        tokens.append(observer.token);
    for (const quint64 token : std::as_const(tokens)) {
        if (!self)
            return;
        const auto found = std::find_if(m_observers.cbegin(), m_observers.cend(),
                                        [token](const Observer &o) { return o.token == token; });
        if (found == m_observers.cend() || !found->callback)
            continue;
        const TimeObserver callback = found->callback;
        callback(currentTime());
    }
}

void MediaPlayer::updateObserverTimers()
{
    for (const Observer &observer : std::as_const(m_observers)) {
        if (!observer.timer)
            continue;
        if (m_rate > 0)
            observer.timer->start();
        else
            observer.timer->stop();
    }
}

QVideoSink *MediaPlayer::videoSink() const
{
    return m_sink;
}

} // namespace Platform
