/*
 * Supplies the divider colour from the level and the window's state. A level change or a report
 * from the activity watch only requests a redraw; the colour is worked out afresh in
 * dividerColor(), so no cached colour can go stale.
 */
#include "Externals/WZFoundation/SplitView/WZSplitView.h"

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/SplitView/WZWindowActivityWatch_p.h"

#include "Platform/AppKit/Window.h"

WZSplitView::WZSplitView(const Platform::Rect &frame, QWidget *parent)
    : Platform::SplitView(frame, parent)
    , m_activityWatch(std::make_unique<WZWindowActivityWatch>(this, [this] { windowDidChange(); }))
{ }

WZSplitView::~WZSplitView() = default;

void WZSplitView::setLevel(quint64 level)
{
    m_level = level;
    update();
}

QColor WZSplitView::dividerColor() const
{
    // A view outside a window counts as inactive.
    const Platform::Window *window = platformWindow();
    const bool active = window && (window->isKeyWindow() || window->isMainWindow());
    return VKTInterfaceColor::separatorColorForLevel(m_level, active).value_or(QColor());
}

void WZSplitView::viewWillMoveToWindow(Platform::Window *newWindow)
{
    Platform::SplitView::viewWillMoveToWindow(newWindow);
    // platformWindow() is taken here as the window being left, so the watch can tell entering,
    // leaving and switching apart.
    m_activityWatch->moveToWindow(platformWindow(), newWindow);
}

void WZSplitView::windowDidChange()
{
    update();
}
