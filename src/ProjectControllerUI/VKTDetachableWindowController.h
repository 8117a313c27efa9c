#pragma once

#include "InterfaceUI/VKTWindowController.h"

#include <QPointer>

class VKTDetachableWindow;
class VKTDetachableWindowController;

namespace Platform {
class Popover;
class ViewController;
} // namespace Platform

/*!
    \brief What a detachable window controller tells its delegate when its window becomes or
    stops being the key window. Both calls do nothing by default.
*/
class VKTDetachableWindowControllerDelegate
{
public:
    virtual ~VKTDetachableWindowControllerDelegate();

    virtual void
    detachableWindowControllerWindowDidBecomeKey(VKTDetachableWindowController *controller,
                                                 Platform::Window *window)
    { }
    virtual void
    detachableWindowControllerWindowDidResignKey(VKTDetachableWindowController *controller,
                                                 Platform::Window *window)
    { }
};

/*!
    \brief The window controller of a popover's content that the user detached: it makes the
    window (VKTDetachableWindow) around the content view controller's view, keeps that view
    controller, and tells its delegate about key-window changes.

    The window comes only from the content: loading one from an interface file is refused with
    the info line "External clients are not allowed to call -[%@ initWithWindowNibName:]
    directly!" and a failed hard assertion. A null popover fails the window's hard assertion
    "Popover must not be nil".

    \note Main thread only. Neither the content view controller nor the delegate is owned: the
    content's owner (the popover's controller) keeps it while the window shows its view.
*/
class VKTDetachableWindowController : public VKTWindowController
{
    Q_OBJECT

public:
    VKTDetachableWindowController(Platform::ViewController *contentViewController,
                                  Platform::Popover *popover, QObject *parent = nullptr);
    ~VKTDetachableWindowController() override;

    Platform::ViewController *contentViewController() const { return m_contentViewController; }

    VKTDetachableWindowControllerDelegate *delegate() const;
    void setDelegate(VKTDetachableWindowControllerDelegate *delegate);

    // The controller's window; setting it replaces the window (the old one is deleted).
    VKTDetachableWindow *detachableWindow();
    void setDetachableWindow(VKTDetachableWindow *window);

    void windowDidBecomeKey(Platform::Window *window) override;
    void windowDidResignKey(Platform::Window *window) override;

protected:
    void loadWindow() override;

private:
    QPointer<Platform::ViewController> m_contentViewController;
    VKTDetachableWindowControllerDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
};
