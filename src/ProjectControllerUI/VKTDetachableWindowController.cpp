/*
 * Builds the window around the popover's content during construction, makes itself that window's
 * delegate, and passes key-window changes on to its own delegate. Those notifications go through
 * delegate() instead of the stored pointer, so a delegate that is a QObject may be destroyed
 * first.
 */
#include "ProjectControllerUI/VKTDetachableWindowController.h"

#include "Platform/AppKit/View.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "ProjectControllerUI/ProjectControllerUILogging.h"
#include "ProjectControllerUI/VKTDetachableWindow.h"

using namespace Qt::StringLiterals;

VKTDetachableWindowControllerDelegate::~VKTDetachableWindowControllerDelegate() = default;

VKTDetachableWindowController::VKTDetachableWindowController(
    Platform::ViewController *contentViewController, Platform::Popover *popover, QObject *parent)
    : VKTWindowController(static_cast<Platform::Window *>(nullptr), parent)
    , m_contentViewController(contentViewController)
{
    // Checked before the next line calls view() on the pointer.
    TAVREL_PARAMETER_ASSERT(contentViewController != nullptr);
    auto *window = new VKTDetachableWindow(contentViewController->view(), popover);
    setWindow(window);
    window->setDelegate(this);
}

VKTDetachableWindowController::~VKTDetachableWindowController() = default;

VKTDetachableWindowControllerDelegate *VKTDetachableWindowController::delegate() const
{
    // A destroyed QObject delegate leaves m_delegateObject null while m_delegate keeps the old
    // address; the flag tells this apart from a delegate that never was a QObject. That second
    // kind is not tracked, so it must be cleared with setDelegate(nullptr) before it dies.
    if (m_delegateIsObject && !m_delegateObject)
        return nullptr;
    return m_delegate;
}

void VKTDetachableWindowController::setDelegate(VKTDetachableWindowControllerDelegate *delegate)
{
    m_delegate = delegate;
    // The cast works across unrelated bases because the delegate class is polymorphic. Null stays
    // null and leaves the flag false.
    m_delegateObject = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = m_delegateObject != nullptr;
}

VKTDetachableWindow *VKTDetachableWindowController::detachableWindow()
{
    // window() is called only when a window is loaded, so asking for the window here cannot end in
    // the refusal of loadWindow().
    return qobject_cast<VKTDetachableWindow *>(isWindowLoaded() ? window() : nullptr);
}

void VKTDetachableWindowController::setDetachableWindow(VKTDetachableWindow *window)
{
    setWindow(window);
    if (window)
        window->setDelegate(this);
}

void VKTDetachableWindowController::windowDidBecomeKey(Platform::Window *window)
{
    // The base class handles the change before the delegate hears of it.
    VKTWindowController::windowDidBecomeKey(window);
    if (VKTDetachableWindowControllerDelegate *windowDelegate = delegate())
        windowDelegate->detachableWindowControllerWindowDidBecomeKey(this, window);
}

void VKTDetachableWindowController::windowDidResignKey(Platform::Window *window)
{
    VKTWindowController::windowDidResignKey(window);
    if (VKTDetachableWindowControllerDelegate *windowDelegate = delegate())
        windowDelegate->detachableWindowControllerWindowDidResignKey(this, window);
}

void VKTDetachableWindowController::loadWindow()
{
    // metaObject() is virtual, so the message names a subclass that declares Q_OBJECT.
    const QString className = QString::fromLatin1(metaObject()->className());
    const QString message
        = u"External clients are not allowed to call -[%1 initWithWindowNibName:] directly!"_s.arg(
            className);
    // Logged first, so the line is written before the assertion fails.
    TAVREL_LOG(lcProjectControllerUI, Info).noquote() << message;
    TAVREL_ASSERT(false, message);
}
