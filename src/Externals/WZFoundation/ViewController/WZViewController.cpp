#include "Externals/WZFoundation/ViewController/WZViewController.h"

#include "Externals/WZFoundation/ViewController/NSView+WZCompatibility.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;

namespace {

QString stillUsedMessage(const WZViewController *controller)
{
    return u"View controller 0x%1(%2) will unload view but the view is still used"_s.arg(
        QString::number(quintptr(controller), 16),
        QString::fromLatin1(controller->metaObject()->className()));
}

} // namespace

const Platform::ObjectClass &WZViewController::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<WZViewController>(u"WZViewController"_s)
                                 .property(u"viewInstalled"_s, &WZViewController::viewInstalled,
                                           &WZViewController::setViewInstalled)
                                 .build();
    return info;
}

WZViewController::WZViewController(const QString &nibName, QObject *parent)
    : Platform::ViewController(nibName, parent)
{
}

WZViewController::~WZViewController()
{
    Platform::View *view = loadedView();
    if (!view)
        return;
    TAVREL_SOFT_ASSERT_MSG(!view->parentWidget(), stillUsedMessage(this), {});
    WZCompatibility::wz_setViewController(view, nullptr);
    // The base deletes a view that has no parent; one still in a view tree stays with it.
}

Platform::View *WZViewController::loadedView()
{
    return isViewLoaded() ? view() : nullptr;
}

void WZViewController::setViewInstalled(bool installed)
{
    if (installed == m_viewInstalled)
        return;
    changeValueForKey(u"viewInstalled"_s, [&] { m_viewInstalled = installed; });
}

void WZViewController::setView(Platform::View *newView)
{
    Platform::View *oldView = loadedView();
    if (oldView == newView)
        return;
    const bool wasLoaded = oldView != nullptr;
    if (oldView)
        TAVREL_ASSERT(!oldView->parentWidget(), stillUsedMessage(this));
    if (!newView && wasLoaded)
        viewWillUnload();
    if (oldView)
        WZCompatibility::wz_setViewController(oldView, nullptr);
    // The base stores the view and makes this controller its controller.
    Platform::ViewController::setView(newView);
    if (!newView && wasLoaded)
        viewDidUnload();
}

void WZViewController::viewDidInstall()
{
    setViewInstalled(true);
}

void WZViewController::viewDidUninstall()
{
    setViewInstalled(false);
}

void WZViewController::viewWillMoveToWindow(Platform::Window *newWindow)
{
    Platform::ViewController::viewWillMoveToWindow(newWindow);
    if (Platform::View *view = loadedView())
        WZCompatibility::wz_viewWillMoveToWindow(view, newWindow);
}

void WZViewController::viewDidMoveToWindow()
{
    Platform::ViewController::viewDidMoveToWindow();
    if (Platform::View *view = loadedView())
        WZCompatibility::wz_viewDidMoveToWindow(view);
}
