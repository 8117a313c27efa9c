#pragma once

#include "Platform/AppKit/Popover.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Size.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace Platform {
class ViewController;
}

/*!
    \brief Shows one view controller's view in a transient popover beside a rectangle of a view.

    Each presentation makes a fresh popover (animated, transient, opening towards the maximum-x
    edge) and disposes of the one still shown. Before the popover may close the content's
    pending edits are committed (an editor that refuses keeps it open). The popover is disposed
    of when it closed, when the controller goes, and when the window that held the content view
    at presentation closes (any window, when the content view was in none). Disposing takes the
    content view out of the popover; the content view controller stays and can be presented
    again.

    make() answers null for a null content view controller and logs
    "%s  contentViewController must not be nil" at the info level.

    \note Main thread only. The content view controller is not owned: it must outlive the
    controller.
*/
class VKTPopoverController : public QObject, public Platform::PopoverDelegate
{
    Q_OBJECT

public:
    // The popover's behaviour (transient) and edge (maximum x), as AppKit numbers them.
    static constexpr Platform::PopoverBehavior behavior = Platform::PopoverBehavior::Transient;
    static constexpr Platform::RectEdge preferredEdge = Platform::RectEdge::MaxX;

    [[nodiscard]] static std::unique_ptr<VKTPopoverController>
    make(Platform::ViewController *contentViewController, QObject *parent = nullptr);
    ~VKTPopoverController() override;

    Platform::ViewController *contentViewController() const { return m_contentViewController; }
    // The popover while it is shown, else null.
    Platform::Popover *popover() const { return m_popover; }

    Platform::Size popoverContentSize() const { return m_popoverContentSize; }
    // Also the content view's frame size.
    void setPopoverContentSize(const Platform::Size &size);

    // \a rect in \a view's coordinates.
    void presentPopoverFromView(QWidget *view, const Platform::Rect &rect);
    void disposePopover();

    bool popoverShouldClose(Platform::Popover &popover) override;
    void popoverDidClose(Platform::Popover &popover) override;

private:
    VKTPopoverController(Platform::ViewController *contentViewController, QObject *parent);
    void stopObservingWindowClose();

    QPointer<Platform::ViewController> m_contentViewController;
    QPointer<Platform::Popover> m_popover;
    Platform::Size m_popoverContentSize;
    Platform::NotificationCenter::ObserverToken m_windowCloseObservation = 0;
};
