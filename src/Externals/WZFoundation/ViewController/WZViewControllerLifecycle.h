#pragma once

#include "Externals/WZFoundation/ViewController/NSView+WZCompatibility.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Object.h"

#include <QString>

/*!
    \brief The install lifecycle of the kit's controllers on top of a platform controller class
    (\a Base: Platform::ViewController or one of its subclasses), shared by WZViewController and
    WZCollectionViewItem.

    The callbacks come in pairs: viewWillInstall(), viewDidInstall() when the view enters a
    window; viewWillUninstall(), viewDidUninstall() when it leaves it; viewWillUnload(),
    viewDidUnload() when a loaded view is cleared with setView(nullptr). Overrides of
    viewDidInstall() and viewDidUninstall() call the base first. The deriving class declares
    "viewInstalled" in its key-value description (see viewInstalledProperty()).

    \note Main thread only. A view that still has a superview must not be replaced or cleared:
    setView() fails the hard assertion "View controller %p(%@) will unload view but the view is
    still used". At destruction the same condition is a soft assertion (a destructor cannot
    throw): the view is detached and left to its superview. The unload callbacks a subclass
    overrides are not reached from the destructor; a subclass that needs them clears the view in
    its own destructor.
*/
template<typename Base>
class WZViewControllerLifecycle : public Base,
                                  public Platform::Object,
                                  public WZViewControllerProtocol
{
public:
    using Base::Base;
    ~WZViewControllerLifecycle() override { WZCompatibility::wz_detachViewAtDestruction(this); }

    bool viewInstalled() const { return m_viewInstalled; }
    void setViewInstalled(bool installed)
    {
        if (installed == m_viewInstalled)
            return;
        changeValueForKey(QStringLiteral("viewInstalled"), [&] { m_viewInstalled = installed; });
    }

    void setView(Platform::View *view) override
    {
        WZCompatibility::wz_replaceView(this, this, view, [&] { Base::setView(view); });
    }

    void viewWillUnload() override { }
    void viewDidUnload() override { }
    void viewWillInstall() override { }
    // Sets viewInstalled.
    void viewDidInstall() override { setViewInstalled(true); }
    void viewWillUninstall() override { }
    // Clears viewInstalled.
    void viewDidUninstall() override { setViewInstalled(false); }

    void viewWillMoveToWindow(Platform::Window *newWindow) override
    {
        Base::viewWillMoveToWindow(newWindow);
        if (this->isViewLoaded())
            WZCompatibility::wz_viewWillMoveToWindow(this->view(), newWindow);
    }
    void viewDidMoveToWindow() override
    {
        Base::viewDidMoveToWindow();
        if (this->isViewLoaded())
            WZCompatibility::wz_viewDidMoveToWindow(this->view());
    }

    // Adds "viewInstalled" to the key-value description of the deriving class \a Builder builds.
    template<typename Builder> static Builder &viewInstalledProperty(Builder &builder)
    {
        return builder.add(
            QStringLiteral("viewInstalled"),
            [](const Platform::Object &object) {
                return QVariant(
                    static_cast<const WZViewControllerLifecycle &>(object).viewInstalled());
            },
            [](Platform::Object &object, const QVariant &value) {
                static_cast<WZViewControllerLifecycle &>(object).m_viewInstalled = value.toBool();
            },
            true);
    }

private:
    bool m_viewInstalled = false;
};
