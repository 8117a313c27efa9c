#pragma once

#include "Externals/WZFoundation/Views/WZView.h"

#include <QPointer>

class VKTArea;
class VKTAreaHost;

// What an area host asks and tells its owner: every question and report is optional.
class VKTAreaHostDelegate
{
public:
    virtual ~VKTAreaHostDelegate();

    virtual void didMakeAreaActive(VKTAreaHost *host, VKTArea *area) { }
};

/*!
    \brief The view at the root of a window's panes: it shows one area's view, filling itself.

    setArea() replaces the shown area (the root of an area tree): the old one loses its host (and
    so does its whole subtree) and its view leaves the host (it stays with its area), the new
    one's view is loaded and fills the host, and the new area's tree has this host; an area shown
    by another host leaves that host first. setArea(nullptr) empties the host. The host does not
    own its root: the window controller that swaps panes keeps them.

    activeArea() is one activatable area of the tree, or none; "activeArea" is key-value
    observable, and every area's "active" follows it. Maximised and hover areas, focus following,
    saved state and drops are not part of this host yet.

    \note Main thread.
*/
class VKTAreaHost : public WZView
{
    Q_OBJECT
    TAVREL_OBJECT(VKTAreaHost, WZView)

public:
    explicit VKTAreaHost(const QRect &frame = {}, QWidget *parent = nullptr);
    ~VKTAreaHost() override;

    VKTArea *area() const;
    void setArea(VKTArea *area);

    VKTArea *activeArea() const;
    // \a area must be null or an activatable area of this host's tree; the delegate is told.
    void makeAreaActive(VKTArea *area);

    // Not owned: the owner clears it before going.
    VKTAreaHostDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTAreaHostDelegate *delegate) { m_delegate = delegate; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<VKTArea> m_area;
    QPointer<VKTArea> m_activeArea;
    VKTAreaHostDelegate *m_delegate = nullptr;
};
