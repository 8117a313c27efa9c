#include "Externals/WZFoundation/ViewController/WZViewController.h"

#include "Externals/WZFoundation/ViewController/NSView+WZCompatibility.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;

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
{ }

WZViewController::~WZViewController()
{
    WZCompatibility::wz_detachViewAtDestruction(this);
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
    WZCompatibility::wz_replaceView(this, this, newView,
                                    [&] { Platform::ViewController::setView(newView); });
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
