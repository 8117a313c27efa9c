#pragma once

#include <QtGlobal>

#include <optional>

/*!
    \brief What the keys of the media editor do: the seek keys, the arrow-key shuttle with its
    levels, and the keys that act when released (Space toggles playback, "," marks the in point,
    "." makes a quotation to the playhead).

    The editor hands in each key press and release with whether it is an automatic repeat; the
    window system delivers a held key's repeats as pairs of release and press, so a repeated
    release is not a release of the key: it neither ends the shuttle nor toggles playback. The
    answers are what the editor does; seek targets are reported as the keys ask for them (the
    player keeps its seeks within the medium). Thread: any (one user at a time).
*/
class VKTMultimediaKeyState
{
public:
    enum class Key { Space, PageUp, PageDown, Up, Down, Left, Right, Comma, Period, Other };

    struct Action
    {
        // The key belongs to the editor; otherwise the base editor handles it.
        bool consumed = false;
        // Seek the player there (seconds).
        std::optional<double> seekTo;
        // Set the player's rate.
        std::optional<double> rate;
        bool togglePlayback = false;
        bool setInPoint = false;
        bool createQuotationToPlayhead = false;
    };

    // A press (a repeat included) with the player at \a currentSeconds, rate \a currentRate,
    // and \a secondsInMargin shown; without a player the seek keys and the shuttle do nothing.
    Action keyDown(Key key, bool autoRepeat, bool hasPlayer, double currentSeconds,
                   double currentRate, double secondsInMargin);
    Action keyUp(Key key, bool autoRepeat, bool hasPlayer);

    // The shuttle's rates at level n (n ≥ 1): left −2^min(⌈n/20⌉ − 1, 8), right
    // 2^min(⌈n/10⌉, 8).
    static double leftShuttleRate(quint64 level);
    static double rightShuttleRate(quint64 level);

    quint64 leftKeyLevel() const { return m_leftKeyLevel; }
    quint64 rightKeyLevel() const { return m_rightKeyLevel; }
    double rateBeforeScrubbing() const { return m_rateBeforeScrubbing; }

private:
    quint64 m_leftKeyLevel = 0;
    quint64 m_rightKeyLevel = 0;
    double m_rateBeforeScrubbing = 0;
};
