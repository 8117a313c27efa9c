#pragma once

#include "Platform/Foundation/Point.h"

namespace Platform {
class View;
} // namespace Platform

// Points between a view and the screen (Qt's global coordinates: origin top-left, y down). The
// view must be in a window; otherwise the hard assertion "Cannot convert point, because of
// missing window instance" fails.
namespace VKTScreen {
Platform::Point vkt_convertPointToScreen(const Platform::View *view, const Platform::Point &point);
Platform::Point vkt_convertPointFromScreen(const Platform::View *view,
                                           const Platform::Point &point);
} // namespace VKTScreen
