#pragma once

#include "Externals/WZFoundation/Views/WZView.h"

#include <QPointer>

class VKTArea;
class VKTAreaHost;

// What an area host asks and tells its owner: every question and report is optional. None is
// asked yet: the one-pane host below has no active, maximised, hover or dragged areas.
class VKTAreaHostDelegate
{
public:
    virtual ~VKTAreaHostDelegate();
};

/*!
    \brief The view at the root of a window's panes: it shows one area's view, filling itself.

    setArea() replaces the shown area: the old one loses its host and its view leaves the host
    (it stays with its area), the new one's view is loaded and fills the host, and the new area's
    host is this one; an area shown by another host leaves that host first. setArea(nullptr)
    empties the host. The host does not own its areas.

    This is the part of the host the windows built so far use (a window with one pane at a time);
    active areas, maximised and hover areas, saved state and drops come with the windows that
    need them.

    \note Main thread.
*/
class VKTAreaHost : public WZView
{
    Q_OBJECT

public:
    explicit VKTAreaHost(const QRect &frame = {}, QWidget *parent = nullptr);
    ~VKTAreaHost() override;

    VKTArea *area() const;
    void setArea(VKTArea *area);

    // Not owned: the owner clears it before going.
    VKTAreaHostDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTAreaHostDelegate *delegate) { m_delegate = delegate; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<VKTArea> m_area;
    VKTAreaHostDelegate *m_delegate = nullptr;
};
