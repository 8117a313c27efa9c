#include "ProjectControllerUI/VKTPopoverController.h"

#include "InterfaceUI/VKTEditorHost.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Log.h"
#include "ProjectControllerUI/ProjectControllerUILogging.h"

using namespace Qt::StringLiterals;

std::unique_ptr<VKTPopoverController>
VKTPopoverController::make(Platform::ViewController *contentViewController, QObject *parent)
{
    if (!contentViewController) {
        TAVREL_LOG(lcProjectControllerUI, Info).noquote()
            << u"%1  contentViewController must not be nil"_s.arg(QString::fromUtf8(Q_FUNC_INFO));
        return nullptr;
    }
    return std::unique_ptr<VKTPopoverController>(
        new VKTPopoverController(contentViewController, parent));
}

VKTPopoverController::VKTPopoverController(Platform::ViewController *contentViewController,
                                           QObject *parent)
    : QObject(parent)
    , m_contentViewController(contentViewController)
{
    if (Platform::View *view = contentViewController->view())
        m_popoverContentSize = view->frame().size;
}

VKTPopoverController::~VKTPopoverController()
{
    disposePopover();
    stopObservingWindowClose();
}

void VKTPopoverController::setPopoverContentSize(const Platform::Size &size)
{
    m_popoverContentSize = size;
    if (m_contentViewController) {
        if (Platform::View *view = m_contentViewController->view())
            view->setFrameSize(size);
    }
}

void VKTPopoverController::presentPopoverFromView(QWidget *view, const Platform::Rect &rect)
{
    disposePopover();
    if (!m_contentViewController || !view)
        return;

    // The window holding the content now, or any window when it is in none.
    const Platform::Window *holder = nullptr;
    if (Platform::View *content = m_contentViewController->view())
        holder = qobject_cast<const Platform::Window *>(content->window());
    QPointer<VKTPopoverController> guard(this);
    m_windowCloseObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::WindowWillCloseNotification, holder,
        [guard](const Platform::Notification &) {
            if (guard)
                guard->disposePopover();
        },
        u"VKTPopoverController"_s);

    auto *popover = new Platform::Popover(this);
    popover->setAnimates(true);
    popover->setBehavior(behavior);
    popover->setDelegate(this);
    popover->setContentViewController(m_contentViewController);
    m_popover = popover;
    popover->showRelativeToRect(rect, view, preferredEdge);
}

void VKTPopoverController::stopObservingWindowClose()
{
    if (m_windowCloseObservation) {
        Platform::NotificationCenter::defaultCenter().removeObserver(m_windowCloseObservation);
        m_windowCloseObservation = 0;
    }
}

void VKTPopoverController::disposePopover()
{
    stopObservingWindowClose();
    Platform::Popover *popover = m_popover;
    if (!popover)
        return;
    m_popover = nullptr;
    popover->close();
    popover->setContentViewController(nullptr);
    if (m_contentViewController && m_contentViewController->isViewLoaded())
        m_contentViewController->view()->removeFromSuperview();
    popover->setDelegate(nullptr);
    popover->deleteLater();
}

bool VKTPopoverController::popoverShouldClose(Platform::Popover &)
{
    if (auto *host = dynamic_cast<VKTEditorHost *>(m_contentViewController.data()))
        return host->commitEditing();
    return true;
}

void VKTPopoverController::popoverDidClose(Platform::Popover &)
{
    disposePopover();
}
