#pragma once

#include "Externals/WZFoundation/ViewController/NSView+WZCompatibility.h"
#include "Platform/AppKit/CollectionView.h"
#include "Platform/Foundation/Object.h"

/*!
    \brief A collection view item with the kit controller's install lifecycle: the same
    callbacks, setView() rules and destruction as WZViewController.

    The callbacks come in pairs: viewWillInstall(), viewDidInstall() when the item's view enters
    a window; viewWillUninstall(), viewDidUninstall() when it leaves; viewWillUnload(),
    viewDidUnload() when a loaded view is cleared. Overrides of viewDidInstall() and
    viewDidUninstall() call the base first. viewInstalled() is key-value observable. The item
    sends itself viewDidLoad() after loading its view.

    \note Main thread only. A view that still has a superview must not be replaced or cleared
    (hard assertion "View controller %p(%@) will unload view but the view is still used"; a
    soft one at destruction).
*/
class WZCollectionViewItem : public Platform::CollectionViewItem,
                             public Platform::Object,
                             public WZViewControllerProtocol
{
    Q_OBJECT
    TAVREL_OBJECT(WZCollectionViewItem, Platform::Object)

public:
    // \a nibName empty: viewNibName() (the class name).
    explicit WZCollectionViewItem(const QString &nibName = {}, QObject *parent = nullptr);
    ~WZCollectionViewItem() override;

    bool viewInstalled() const { return m_viewInstalled; }
    void setViewInstalled(bool installed);

    void setView(Platform::View *view) override;

    void viewWillUnload() override { }
    void viewDidUnload() override { }
    void viewWillInstall() override { }
    // Sets viewInstalled.
    void viewDidInstall() override;
    void viewWillUninstall() override { }
    // Clears viewInstalled.
    void viewDidUninstall() override;

    void viewWillMoveToWindow(Platform::Window *newWindow) override;
    void viewDidMoveToWindow() override;

private:
    bool m_viewInstalled = false;
};
