/*
 * Turns key presses and releases into an Action that the caller carries out; nothing here touches
 * a player. Seek keys act on the press, while Space, comma and period are only claimed on the
 * press and act on the release. The left and right arrows share state across calls: each press
 * raises that key's level and thereby its rate, and the real release clears the level and hands
 * back the rate saved at the first press.
 */
#include "Media/VKTMultimediaKeyState.h"

#include <algorithm>
#include <cmath>

double VKTMultimediaKeyState::leftShuttleRate(quint64 level)
{
    // Adding 19 before the division rounds up: levels 1 to 20 give −1, 21 to 40 give −2, and from
    // 161 on the rate stays at −256. Level 0 is raised to 1 because the unsigned subtraction would
    // otherwise wrap round to the largest step.
    const quint64 steps = (std::max<quint64>(level, 1) + 19) / 20 - 1;
    return -std::ldexp(1.0, int(std::min<quint64>(steps, 8)));
}

double VKTMultimediaKeyState::rightShuttleRate(quint64 level)
{
    // Levels 1 to 10 give 2 and 11 to 20 give 4; from level 71 on the rate stays at 256.
    const quint64 steps = (std::max<quint64>(level, 1) + 9) / 10;
    return std::ldexp(1.0, int(std::min<quint64>(steps, 8)));
}

VKTMultimediaKeyState::Action VKTMultimediaKeyState::keyDown(Key key, bool autoRepeat,
                                                             bool hasPlayer, double currentSeconds,
                                                             double currentRate,
                                                             double secondsInMargin)
{
    Q_UNUSED(autoRepeat); // the shuttle counts repeats as presses
    Action action;
    const double t = hasPlayer ? currentSeconds : 0.0;
    const double s = secondsInMargin;
    switch (key) {
    case Key::Space:
    case Key::Comma:
    case Key::Period:
        action.consumed = true;
        return action;
    case Key::PageUp:
    case Key::PageDown:
    case Key::Up:
    case Key::Down:
        action.consumed = true;
        if (!hasPlayer)
            return action;
        // Page keys move by the whole visible margin, Up and Down by a twentieth: with 60 s shown,
        // 60 s or 3 s. Targets may lie before zero or past the end.
        if (key == Key::PageUp)
            action.seekTo = t - s;
        else if (key == Key::PageDown)
            action.seekTo = t + s;
        else if (key == Key::Up)
            action.seekTo = t - s / 20;
        else
            action.seekTo = t + s / 20;
        return action;
    case Key::Left:
    case Key::Right: {
        action.consumed = true;
        if (!hasPlayer)
            return action;
        quint64 &level = key == Key::Left ? m_leftKeyLevel : m_rightKeyLevel;
        // Saved only while this key's level is 0, so that its repeats don't replace the saved rate
        // with a shuttle rate.
        if (level == 0)
            m_rateBeforeScrubbing = currentRate;
        ++level;
        action.rate = key == Key::Left ? leftShuttleRate(level) : rightShuttleRate(level);
        return action;
    }
    case Key::Other:
        return action;
    }
    return action;
}

VKTMultimediaKeyState::Action VKTMultimediaKeyState::keyUp(Key key, bool autoRepeat, bool hasPlayer)
{
    Action action;
    switch (key) {
    case Key::Space:
        action.consumed = true;
        action.togglePlayback = !autoRepeat;
        return action;
    case Key::Comma:
        action.consumed = true;
        action.setInPoint = !autoRepeat;
        return action;
    case Key::Period:
        action.consumed = true;
        action.createQuotationToPlayhead = !autoRepeat;
        return action;
    case Key::Left:
    case Key::Right:
        action.consumed = true;
        // Returning before the reset keeps the level, so the next repeated press goes on climbing.
        if (autoRepeat)
            return action;
        (key == Key::Left ? m_leftKeyLevel : m_rightKeyLevel) = 0;
        // The level is cleared even without a player; only the rate needs one.
        if (hasPlayer)
            action.rate = m_rateBeforeScrubbing;
        return action;
    case Key::PageUp:
    case Key::PageDown:
    case Key::Up:
    case Key::Down:
    case Key::Other:
        return action;
    }
    return action;
}
