/*
 * Attaches enter and leave blocks to any widget through two dynamic properties, one for the helper
 * that holds the blocks and one for the tracking area. Each setter updates the helper first and
 * then calls vkt_setupTrackingArea, which brings the area in line with whether a helper exists.
 */
#include "InterfaceUI/NSView+VKTMouseEnterBlocks.h"

#include "InterfaceUI/VKTMouseEnterHelper.h"
#include "Platform/AppKit/TrackingArea.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <memory>

// Lets the view's property hold a shared reference to the area, which keeps it alive until the
// property is cleared or the view goes.
Q_DECLARE_METATYPE(std::shared_ptr<Platform::TrackingArea>)

namespace VKTMouseEnterBlocks {

namespace {

std::shared_ptr<Platform::TrackingArea> mouseEnterTrackingArea(const QWidget *view)
{
    return view->property(VKTMouseTrackingAreaKey).value<std::shared_ptr<Platform::TrackingArea>>();
}

void setMouseEnterBlock(QWidget *view, std::function<void()> block, bool entered)
{
    if (!view)
        return;
    VKTMouseEnterHelper *helper = vkt_mouseEnterHelper(view);
    // Clearing a block on a view without a helper creates nothing.
    if (block && !helper) {
        helper = new VKTMouseEnterHelper(view);
        // Stored as a plain QObject pointer, the exact type that vkt_mouseEnterHelper reads back
        // before casting.
        view->setProperty(VKTMouseEnterHelperKey, QVariant::fromValue<QObject *>(helper));
    }
    if (helper) {
        (entered ? helper->onMouseEntered : helper->onMouseLeaved) = std::move(block);
        // The helper stays while one block remains: with both set, clearing the enter block keeps
        // helper and area, and clearing the leave block too drops both.
        if (!helper->onMouseEntered && !helper->onMouseLeaved) {
            view->setProperty(VKTMouseEnterHelperKey, QVariant());
            // Deletion waits for the event loop, so the area's owner still exists while the area
            // is removed below. The property is cleared before that, since the setup step looks
            // there for the helper.
            helper->deleteLater();
        }
    }
    vkt_setupTrackingArea(view);
}

} // namespace

VKTMouseEnterHelper *vkt_mouseEnterHelper(const QWidget *view)
{
    if (!view)
        return nullptr;
    return qobject_cast<VKTMouseEnterHelper *>(
        view->property(VKTMouseEnterHelperKey).value<QObject *>());
}

Platform::TrackingArea *vkt_mouseTrackingArea(const QWidget *view)
{
    return view ? mouseEnterTrackingArea(view).get() : nullptr;
}

void setVkt_onMouseEntered(QWidget *view, std::function<void()> block)
{
    setMouseEnterBlock(view, std::move(block), true);
}

std::function<void()> vkt_onMouseEntered(const QWidget *view)
{
    VKTMouseEnterHelper *helper = vkt_mouseEnterHelper(view);
    return helper ? helper->onMouseEntered : std::function<void()>();
}

void setVkt_onMouseLeaved(QWidget *view, std::function<void()> block)
{
    setMouseEnterBlock(view, std::move(block), false);
}

std::function<void()> vkt_onMouseLeaved(const QWidget *view)
{
    VKTMouseEnterHelper *helper = vkt_mouseEnterHelper(view);
    return helper ? helper->onMouseLeaved : std::function<void()>();
}

void vkt_setupTrackingArea(QWidget *view)
{
    if (!view)
        return;
    VKTMouseEnterHelper *helper = vkt_mouseEnterHelper(view);
    std::shared_ptr<Platform::TrackingArea> area = mouseEnterTrackingArea(view);
    // Acts only when helper and area disagree. Setting a second block therefore adds no second
    // area, and calling this again changes nothing, not even the rectangle of an existing area.
    if (helper && !area) {
        area = std::make_shared<Platform::TrackingArea>(
            Platform::TrackingArea::visibleRect(view),
            Platform::TrackingAreaOption::MouseEnteredAndExited
                | Platform::TrackingAreaOption::ActiveAlways,
            helper);
        Platform::TrackingArea::addToView(view, area);
        view->setProperty(VKTMouseTrackingAreaKey, QVariant::fromValue(area));
    } else if (!helper && area) {
        Platform::TrackingArea::removeFromView(view, area.get());
        view->setProperty(VKTMouseTrackingAreaKey, QVariant());
    }
}

} // namespace VKTMouseEnterBlocks
