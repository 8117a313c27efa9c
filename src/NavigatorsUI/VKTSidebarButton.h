#pragma once

#include "Platform/AppKit/Button.h"
#include "Platform/AppKit/TrackingArea.h"

#include <memory>

class VKTSidebarButton;

// Told when the pointer enters or leaves a sidebar button; both do nothing by default.
class VKTSidebarButtonDelegate
{
public:
    virtual ~VKTSidebarButtonDelegate() = default;
    virtual void sidebarButtonDidEntered(VKTSidebarButton *) { }
    virtual void sidebarButtonDidExited(VKTSidebarButton *) { }
};

/*!
    \brief A button that reports the pointer entering and leaving it, so that a hidden sidebar
    can show while the pointer rests on the button that toggles it.

    Its tracking area covers the bounds and reports while the application is active; it is made
    again whenever the button's size or visibility changes. mouseInside() is true between an
    enter and the next exit.

    \note Main thread only. The delegate is not owned; its owner clears it before it goes.
*/
class VKTSidebarButton : public Platform::Button, public Platform::TrackingAreaOwner
{
    Q_OBJECT

public:
    explicit VKTSidebarButton(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTSidebarButton() override;

    VKTSidebarButtonDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTSidebarButtonDelegate *delegate) { m_delegate = delegate; }
    bool mouseInside() const { return m_mouseInside; }
    const std::shared_ptr<Platform::TrackingArea> &trackingArea() const { return m_trackingArea; }

    void mouseEntered(const Platform::TrackingEvent &event) override;
    void mouseExited(const Platform::TrackingEvent &event) override;

protected:
    void updateTrackingAreas() override;

private:
    std::shared_ptr<Platform::TrackingArea> m_trackingArea;
    bool m_mouseInside = false;
    VKTSidebarButtonDelegate *m_delegate = nullptr;
};
