/*
 * Plays a medium through a QMediaPlayer and, where the back end cannot play the wanted rate,
 * pauses it and moves its position from a timer. Positions are counted in 1/10000 s here but in
 * milliseconds by the back end; m_position holds the finer value, and -1 there means the back end
 * is asked. A rate passes through setRate(), storeRate() and applyRate(), which picks the way of
 * playing; step() and positionDidChange() then feed checkEnds(), and reachedEnd() halts the
 * player. Observers and receivers may change the rate, seek or delete the player while they are
 * being told, so generation counters and QPointer guards detect work gone stale.
 */
#include "Platform/AppKit/MediaPlayer.h"

#include "Platform/Foundation/ObjectClass.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QVideoSink>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

namespace Platform {

namespace {

// Fine enough that slow timer steps are not lost: a rate of -0.03 over 16 ms moves 5 units, which
// is less than one millisecond.
constexpr qint32 mediaPlayerTimescale = 10000;
// The player's own playback and the checks of the end times run at this interval.
constexpr int mediaPlayerStepMilliseconds = 16;

// A time that is not numeric becomes 0, which is a valid time too, so callers for whom the
// difference matters test isNumeric() first.
qint64 mediaPlayerTenThousandths(const MediaTime &time)
{
    const MediaTime converted
        = time.convertedToTimescale(mediaPlayerTimescale, MediaTime::Rounding::Nearest);
    return converted.isNumeric() ? converted.value() : 0;
}

// Rounds halves away from zero. Integer division cuts towards zero, so negative values are
// mirrored: 14 gives 1, 15 gives 2 and -15 gives -2.
qint64 mediaPlayerMilliseconds(qint64 tenThousandths)
{
    return tenThousandths >= 0 ? (tenThousandths + 5) / 10 : -((-tenThousandths + 5) / 10);
}

// The back end of Qt Multimedia is chosen when its first object is made: the FFmpeg one, which
// plays everything FFmpeg reads, unless the environment names another. (The GStreamer back end
// needs plugins a system may lack.)
QMediaPlayer *mediaPlayerBackEnd(QObject *parent)
{
    MediaPlayer::chooseBackEnd();
    return new QMediaPlayer(parent);
}

} // namespace

void MediaPlayer::chooseBackEnd()
{
    // A variable that is set but empty counts as set and is left alone.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

const ObjectClass &PlayerItem::staticObjectClass()
{
    static const auto info = ObjectClass::Builder<PlayerItem>(u"PlayerItem"_s)
                                 .readOnly(u"status"_s, &PlayerItem::statusValue)
                                 .build();
    return info;
}

PlayerItem::PlayerItem(const PlayableContent &content)
    : m_content(content)
{ }

const ObjectClass &MediaPlayer::staticObjectClass()
{
    // currentItem is offered as an object, not a plain value, so that a key path can continue into
    // it ("currentItem.status").
    static const auto info = ObjectClass::Builder<MediaPlayer>(u"MediaPlayer"_s)
                                 .readOnly(u"currentItem"_s, &MediaPlayer::currentItemObject)
                                 .readOnly(u"rate"_s, &MediaPlayer::rate)
                                 .build();
    return info;
}

MediaPlayer::MediaPlayer(QObject *parent)
    : QObject(parent)
    , m_player(mediaPlayerBackEnd(this))
    , m_sink(new QVideoSink(this))
    , m_stepTimer(new QTimer(this))
{
    // Without a sound device (a headless session) the player runs without sound.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        // Made only here, so a null m_audio stands for "no device" for the player's whole life;
        // playsByTimer() relies on that.
        m_audio = new QAudioOutput(this);
        m_player->setAudioOutput(m_audio);
    }
    m_player->setVideoSink(m_sink);
    m_stepTimer->setInterval(mediaPlayerStepMilliseconds);
    m_stepTimer->setTimerType(Qt::PreciseTimer);
    connect(m_stepTimer, &QTimer::timeout, this, &MediaPlayer::step);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                switch (status) {
                case QMediaPlayer::LoadedMedia:
                case QMediaPlayer::BufferedMedia:
                    // A medium may report both states, and may report them again later;
                    // setStatus() acts on the first one only.
                    setStatus(PlayerItem::Status::ReadyToPlay);
                    break;
                case QMediaPlayer::InvalidMedia:
                    setStatus(PlayerItem::Status::Failed, m_player->errorString());
                    break;
                case QMediaPlayer::EndOfMedia:
                    // Covers a medium whose last position report falls short of its duration.
                    // While the timer plays, checkEnds() decides about the end instead.
                    if (m_rate > 0 && !playsByTimer())
                        reachedEnd(durationTenThousandths());
                    break;
                default:
                    break;
                }
            });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        // An error after the item has become ready leaves its status as it is.
        if (error != QMediaPlayer::NoError && m_item
            && m_item->status() == PlayerItem::Status::Unknown)
            setStatus(PlayerItem::Status::Failed, m_player->errorString());
    });
    connect(m_player, &QMediaPlayer::positionChanged, this, &MediaPlayer::positionDidChange);
}

MediaPlayer::~MediaPlayer()
{
    for (const Observer &observer : std::as_const(m_observers))
        delete observer.timer;
    m_stepTimer->stop();
    m_player->stop();
}

void MediaPlayer::replaceCurrentItem(const std::shared_ptr<PlayerItem> &item)
{
    if (item == m_item)
        return;
    // Pausing comes before the exchange, so whoever hears of the rate 0 still finds the old item
    // current.
    if (m_rate != 0)
        setRate(0.0);
    // The item is in place before its source is set, because a status reported by the back end is
    // written to m_item.
    changeValueForKey(u"currentItem"_s, [&] { m_item = item; });
    m_endReported = false;
    // A position held for the old item must not be applied to the new one.
    m_position = -1;
    // A seek of the item before ends unfinished: its caller hears of it.
    ++m_seekGeneration;
    m_seekTarget = -1;
    m_player->setSource(item ? item->url() : QUrl());
    // Called last, when the new item and source are in place: the callback may start a seek of its
    // own.
    if (Completion earlier = std::exchange(m_seekCompletion, {}))
        earlier(false);
}

void MediaPlayer::setStatus(PlayerItem::Status status, const QString &error)
{
    // The status leaves Unknown once and never changes again, which keeps repeated back end
    // reports from being announced.
    if (!m_item || m_item->m_status != PlayerItem::Status::Unknown)
        return;
    // Duration and error text are stored before the status is announced, so an observer of
    // "status" can read them at once. 2500 ms becomes 25000/10000 s.
    if (status == PlayerItem::Status::ReadyToPlay)
        m_item->m_duration = MediaTime::make(m_player->duration() * 10, mediaPlayerTimescale);
    if (status == PlayerItem::Status::Failed)
        m_item->m_errorString = error;
    // Keeps the item alive should an observer replace it during the announcement.
    const std::shared_ptr<PlayerItem> item = m_item;
    item->changeValueForKey(u"status"_s, [&] { item->m_status = status; });
    Q_EMIT currentItemStatusChanged();
}

// The back end's figure comes first, then the one stored in the item. -1 means unknown, and seeks
// and steps then go without an upper bound.
qint64 MediaPlayer::durationTenThousandths() const
{
    const qint64 milliseconds = m_player->duration();
    if (milliseconds > 0)
        return milliseconds * 10;
    if (m_item && m_item->duration().isNumeric())
        return mediaPlayerTenThousandths(m_item->duration());
    return -1;
}

qint64 MediaPlayer::forwardEndTenThousandths() const
{
    const qint64 duration = durationTenThousandths();
    // With an unknown duration the end lies out of reach, so checkEnds() does not stop the player
    // early.
    const qint64 end = duration >= 0 ? duration : std::numeric_limits<qint64>::max();
    if (!m_item || !m_item->forwardPlaybackEndTime().isNumeric())
        return end;
    // In a medium of 80000 units an end time of 120000 becomes 80000, and one of 50000 stays.
    return std::clamp<qint64>(mediaPlayerTenThousandths(m_item->forwardPlaybackEndTime()), 0, end);
}

qint64 MediaPlayer::reverseEndTenThousandths() const
{
    if (!m_item || !m_item->reversePlaybackEndTime().isNumeric())
        return 0;
    return std::max<qint64>(0, mediaPlayerTenThousandths(m_item->reversePlaybackEndTime()));
}

qint64 MediaPlayer::positionTenThousandths() const
{
    return m_position >= 0 ? m_position : m_player->position() * 10;
}

void MediaPlayer::moveTo(qint64 tenThousandths)
{
    // Held before the back end is told, so currentTime() is already right if the move is reported
    // at once.
    m_position = tenThousandths;
    m_player->setPosition(mediaPlayerMilliseconds(tenThousandths));
}

bool MediaPlayer::playsByTimer() const
{
    // Without a sound device the back end has no clock for a medium of sound alone: it stands
    // at its start. The timer moves it then, as the picture of a video runs without one.
    const bool soundWithoutDevice = m_rate > 0 && !m_audio && !m_player->hasVideo();
    // False at rate 0. A rate of exactly 10 stays with the back end, while 10.5 and -1 go to the
    // timer.
    return m_rate < 0 || m_rate > HighestBackEndRate || soundWithoutDevice;
}

void MediaPlayer::storeRate(double rate)
{
    if (rate == m_rate)
        return;
    changeValueForKey(u"rate"_s, [&] { m_rate = rate; });
    Q_EMIT rateChanged(rate);
}

void MediaPlayer::setRate(double rate)
{
    if (!std::isfinite(rate))
        rate = 0;
    // A new rate also restarts a player that stands at an end with its rate still set.
    ++m_rateGeneration;
    if (rate != 0)
        m_endReported = false;
    const QPointer<MediaPlayer> self(this);
    storeRate(rate);
    // applyRate() reads m_rate, not the argument, so a rate set by a receiver inside storeRate()
    // holds. It runs for an unchanged rate too, which is what restarts a player standing at an
    // end.
    if (self)
        applyRate();
}

void MediaPlayer::applyRate()
{
    // Read before the back end is paused, so that turning round starts from the place reached.
    const qint64 at = positionTenThousandths();
    if (m_rate == 0 || !m_item) {
        m_stepTimer->stop();
        // Only a playing back end is paused: pausing one that stands would report its medium
        // loaded again.
        if (m_player->playbackState() == QMediaPlayer::PlayingState)
            m_player->pause();
        // m_position is kept as well, so the paused time stays exact to 1/10000 s.
        if (m_position >= 0)
            m_player->setPosition(mediaPlayerMilliseconds(m_position));
        if (m_audio)
            m_audio->setMuted(m_muted);
    } else if (playsByTimer()) {
        // Picture only: the back end stands still and is moved step by step.
        if (m_player->playbackState() == QMediaPlayer::PlayingState)
            m_player->pause();
        if (m_audio)
            m_audio->setMuted(true);
        m_position = at;
        // Otherwise the first step would also count the time that passed before playing began.
        m_stepClock.restart();
        m_stepTimer->start();
    } else {
        if (m_position >= 0) {
            // Hands the held position over before playing; from here on the back end's own
            // position counts.
            m_player->setPosition(mediaPlayerMilliseconds(m_position));
            m_position = -1;
        }
        if (m_audio)
            m_audio->setMuted(m_muted);
        m_player->setPlaybackRate(m_rate);
        m_player->play();
        // The back end moves by itself here; step() only looks at its position, to notice an end
        // time between two position reports.
        m_stepTimer->start();
    }
    updateObserverTimers();
}

void MediaPlayer::step()
{
    if (m_rate == 0) {
        m_stepTimer->stop();
        return;
    }
    if (!playsByTimer()) {
        checkEnds(m_player->position() * 10);
        return;
    }
    // The real time passed is measured, so a late tick makes a longer step instead of slowing
    // playback. At rate -2, 16 ms move the position by -320 units, or 32 ms back.
    const qint64 elapsed = m_stepClock.restart();
    const qint64 duration = durationTenThousandths();
    qint64 next = m_position + qint64(std::llround(m_rate * double(elapsed) * 10.0));
    next = std::max<qint64>(0, next);
    if (duration >= 0)
        next = std::min(next, duration);
    moveTo(next);
    const QPointer<MediaPlayer> self(this);
    Q_EMIT positionMovedWithoutPicture(currentTime());
    if (self)
        checkEnds(next);
}

void MediaPlayer::checkEnds(qint64 tenThousandths)
{
    if (m_endReported)
        return;
    if (m_rate > 0) {
        const qint64 end = forwardEndTenThousandths();
        // A step may overshoot, so the end is passed on rather than the position: from 48000 at
        // rate 20, 16 ms lead to 51200, and with an end at 50000 the player stands at 50000.
        if (tenThousandths >= end)
            reachedEnd(end);
    } else if (m_rate < 0) {
        const qint64 end = reverseEndTenThousandths();
        if (tenThousandths <= end)
            reachedEnd(end);
    }
}

MediaTime MediaPlayer::currentTime() const
{
    return MediaTime::make(positionTenThousandths(), mediaPlayerTimescale);
}

void MediaPlayer::seekToTime(const MediaTime &time, const MediaTime &toleranceBefore,
                             const MediaTime &toleranceAfter, Completion completion)
{
    Q_UNUSED(toleranceBefore);
    Q_UNUSED(toleranceAfter);
    seekToTime(time, std::move(completion));
}

void MediaPlayer::seekToTime(const MediaTime &time, Completion completion)
{
    // A newer seek ends the one before unfinished.
    if (Completion earlier = std::exchange(m_seekCompletion, {}))
        earlier(false);
    // Makes a check still queued for an older seek do nothing.
    const quint64 generation = ++m_seekGeneration;
    // Seeks stay within the medium.
    qint64 target = time.isNumeric() ? std::max<qint64>(0, mediaPlayerTenThousandths(time)) : 0;
    if (const qint64 duration = durationTenThousandths(); duration >= 0)
        target = std::min(target, duration);
    // Set before the back end is moved, since positionDidChange() compares each report with it.
    m_seekTarget = mediaPlayerMilliseconds(target);
    m_seekCompletion = std::move(completion);
    m_endReported = false;
    if (playsByTimer() && m_rate != 0) {
        moveTo(target);
        // The time up to the seek must not be added to the target by the next step.
        m_stepClock.restart();
    } else {
        m_position = -1;
        m_player->setPosition(m_seekTarget);
    }
    // The back end may stand at the time at once or report it later; either way the seek ends
    // on a later turn of the loop, never inside this call.
    finishSeekWhenThere(generation);
}

// Runs once after each seek and again when a report comes within 1 ms of the target. A check that
// comes too early simply returns and leaves the seek pending.
void MediaPlayer::finishSeekWhenThere(quint64 generation)
{
    QTimer::singleShot(0, this, [this, generation] {
        if (generation != m_seekGeneration || m_seekTarget < 0)
            return;
        // A medium that cannot seek counts as there, or its completion would wait for a position
        // that never comes.
        const bool there = (playsByTimer() && m_rate != 0)
            || std::llabs(m_player->position() - m_seekTarget) <= 1 || !m_player->isSeekable();
        if (!there)
            return;
        // Target and completion are taken out before anyone is told, so a receiver that seeks
        // again does not also end this seek with false.
        m_seekTarget = -1;
        Completion completion = std::exchange(m_seekCompletion, {});
        const QPointer<MediaPlayer> self(this);
        if (m_rate == 0 || playsByTimer())
            Q_EMIT positionMovedWithoutPicture(currentTime());
        if (!self)
            return;
        tellObservers();
        if (self && completion)
            completion(true);
    });
}

void MediaPlayer::prerollAtRate(double rate, Completion completion)
{
    Q_UNUSED(rate);
    // Taken at the time of the call: an item that becomes ready before the callback runs still
    // gives false.
    const bool ready = m_item && m_item->status() == PlayerItem::Status::ReadyToPlay;
    QTimer::singleShot(0, this, [ready, completion = std::move(completion)] {
        if (completion)
            completion(ready);
    });
}

void MediaPlayer::positionDidChange(qint64 milliseconds)
{
    if (m_seekTarget >= 0 && std::llabs(milliseconds - m_seekTarget) <= 1)
        finishSeekWhenThere(m_seekGeneration);
    // The timer's own moves cause position reports too; step() has its own check for those.
    if (m_rate > 0 && !playsByTimer())
        checkEnds(milliseconds * 10);
}

void MediaPlayer::reachedEnd(qint64 standAt)
{
    if (m_endReported)
        return;
    // Set first, because pausing and moving below may report positions that lead back to
    // checkEnds().
    m_endReported = true;
    // Stand exactly at the end, the rate still readable while the end is reported.
    m_stepTimer->stop();
    m_player->pause();
    // The back end takes a position in its own time and reports its last frame until then:
    // the player holds the end itself, as after a step, until the next rate or seek.
    moveTo(std::max<qint64>(0, standAt));
    // Comparing rates would not be enough: a receiver that loops by seeking to 0 and calling
    // play() sets 1.0 over 1.0, and only the counter shows it.
    const quint64 generation = m_rateGeneration;
    const QPointer<MediaPlayer> self(this);
    tellObservers();
    if (!self)
        return;
    Q_EMIT didPlayToEndTime();
    if (!self || generation != m_rateGeneration)
        return; // a receiver set the rate: it holds
    storeRate(0);
    if (self) {
        if (m_audio)
            m_audio->setMuted(m_muted);
        updateObserverTimers();
    }
}

void MediaPlayer::setMuted(bool muted)
{
    m_muted = muted;
    // Playing by timer is silent whatever the caller chose; the choice stays in m_muted, and
    // applyRate() puts it back.
    if (m_audio)
        m_audio->setMuted(muted || (m_rate != 0 && playsByTimer()));
}

void MediaPlayer::setVolume(float volume)
{
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    if (m_audio)
        m_audio->setVolume(m_volume);
}

void MediaPlayer::setVideoEnabled(bool enabled)
{
    if (enabled == m_videoEnabled)
        return;
    m_videoEnabled = enabled;
    m_player->setVideoSink(enabled ? m_sink : nullptr);
}

quint64 MediaPlayer::addPeriodicTimeObserver(std::chrono::milliseconds interval,
                                             TimeObserver observer)
{
    const quint64 token = m_nextToken++;
    auto *timer = new QTimer(this);
    // At least 1 ms, since a QTimer with interval 0 fires on every turn of the event loop.
    timer->setInterval(std::max<qint64>(1, interval.count()));
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, token] {
        for (const Observer &entry : std::as_const(m_observers)) {
            if (entry.token == token && entry.callback) {
                // A copy, because the callback may remove its own observer and with it the stored
                // function. The loop is left right after the call, as the list may have changed.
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
    // The tokens are copied first, so the list may change during the calls; an observer added
    // meanwhile waits for the next round.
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
    // At a reported end the rate may still be set, yet the time stands still, so the timers stop.
    const bool playing = m_rate != 0 && !m_endReported;
    for (const Observer &observer : std::as_const(m_observers)) {
        if (!observer.timer)
            continue;
        // Starting a QTimer that already runs begins its interval anew, so adding an observer
        // during playback also shifts the next call of the others.
        if (playing)
            observer.timer->start();
        else
            observer.timer->stop();
    }
}

// The same sink for the player's whole life, even while setVideoEnabled(false) has it detached
// from the back end.
QVideoSink *MediaPlayer::videoSink() const
{
    return m_sink;
}

} // namespace Platform
