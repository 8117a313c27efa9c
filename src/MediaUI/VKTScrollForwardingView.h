#pragma once

#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Object.h"

#include <QPointer>

class QWheelEvent;

// What takes the scroll-wheel events a forwarding view passes on (the media editor).
class VKTScrollWheelTarget
{
public:
    virtual ~VKTScrollWheelTarget();
    virtual void scrollWheel(QWheelEvent *event) = 0;
};

/*!
    \brief The transparent surface over the time margin that takes the drags creating
    quotations: it draws nothing and hands every scroll-wheel event to its target, so that the
    margin scrolls and zooms as if the surface were not there. Without a target (or one gone)
    the event is dropped, not passed up. Clicks and drags travel the ordinary responder chain.

    \note Main thread only.
*/
class VKTScrollForwardingView : public Platform::View
{
    Q_OBJECT

public:
    using Platform::View::View;
    ~VKTScrollForwardingView() override;

    // \a target is held weakly through \a owner, the QObject that carries it.
    void setForwardingTarget(QObject *owner, VKTScrollWheelTarget *target);
    VKTScrollWheelTarget *forwardingTarget() const;

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    QPointer<QObject> m_owner;
    VKTScrollWheelTarget *m_target = nullptr;
};

/*!
    \brief The root of the media editor's document side: it agrees to become and to stop being
    the first responder whenever asked; the editor makes it first responder explicitly (on
    activation, installation and clicks on its surfaces). It answers that it accepts the
    status, as Platform::Window makes no responder first responder that does not; a click
    gives it the focus only by the focus policy its editor sets.
*/
class VKTFirstResponderView : public Platform::View
{
    Q_OBJECT

public:
    using Platform::View::View;
    ~VKTFirstResponderView() override;

    bool acceptsFirstResponder() const override { return true; }
    bool becomeFirstResponder() override { return true; }
    bool resignFirstResponder() override { return true; }
};
