#pragma once

#include "MarginUI/VKTOverlayView.h"

#include <functional>

// One mouse gesture of the overlay view, from the press to the release: step() handles a drag
// (and the release, which is a drag to its point), finish() runs the closing steps and answers
// whether the gesture created or changed something; `then` continues the press's decision.
struct VKTOverlayView::Gesture
{
    virtual ~Gesture() = default;
    virtual void step(const Platform::Point &location) = 0;
    virtual bool finish(Qt::KeyboardModifiers releaseModifiers) = 0;
    // The overlays the gesture changes; it ends when one of them leaves the view's overlays.
    virtual VKTOverlayList tracked() const { return {}; }

    Platform::Point last;
    std::function<void(bool answer)> then;
};
