#pragma once

#include "Externals/WZFoundation/ViewController/WZViewControllerLifecycle.h"
#include "Platform/AppKit/CollectionView.h"

/*!
    \brief A collection view item with the kit controller's install lifecycle: the same
    callbacks, setView() rules and destruction as WZViewController.

    The callbacks come in pairs: viewWillInstall(), viewDidInstall() when the item's view enters
    a window; viewWillUninstall(), viewDidUninstall() when it leaves; viewWillUnload(),
    viewDidUnload() when a loaded view is cleared. Overrides of viewDidInstall() and
    viewDidUninstall() call the base first. viewInstalled() is key-value observable. The item
    sends itself viewDidLoad() after loading its view.

    \note Main thread only. The rules for replacing and clearing the view, and at destruction,
    are those of WZViewControllerLifecycle.
*/
class WZCollectionViewItem : public WZViewControllerLifecycle<Platform::CollectionViewItem>
{
    Q_OBJECT
    TAVREL_OBJECT(WZCollectionViewItem, Platform::Object)

public:
    // \a nibName empty: viewNibName() (the class name).
    explicit WZCollectionViewItem(const QString &nibName = {}, QObject *parent = nullptr);
    ~WZCollectionViewItem() override;
};
