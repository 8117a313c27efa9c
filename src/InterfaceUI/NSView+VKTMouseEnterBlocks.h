#pragma once

#include <functional>

class QWidget;
class VKTMouseEnterHelper;

namespace Platform {
class TrackingArea;
} // namespace Platform

// The dynamic properties of a view with mouse-enter blocks: its block holder (a child of the
// view) and its tracking area.
inline constexpr char VKTMouseEnterHelperKey[] = "VKTMouseEnterHelperKey";
inline constexpr char VKTMouseTrackingAreaKey[] = "VKTMouseTrackingAreaKey";

/*!
    Blocks a view runs when the mouse enters or leaves it. Setting a block makes the holder when
    needed (and drops it when it then holds neither block) and sets up the tracking area: one over
    the view's visible rectangle at that moment (not following later size changes), always
    active, owned by the holder; a view left without holder loses its area.
*/
namespace VKTMouseEnterBlocks {
void setVkt_onMouseEntered(QWidget *view, std::function<void()> block);
std::function<void()> vkt_onMouseEntered(const QWidget *view);
void setVkt_onMouseLeaved(QWidget *view, std::function<void()> block);
std::function<void()> vkt_onMouseLeaved(const QWidget *view);
void vkt_setupTrackingArea(QWidget *view);
VKTMouseEnterHelper *vkt_mouseEnterHelper(const QWidget *view);
Platform::TrackingArea *vkt_mouseTrackingArea(const QWidget *view);
} // namespace VKTMouseEnterBlocks
