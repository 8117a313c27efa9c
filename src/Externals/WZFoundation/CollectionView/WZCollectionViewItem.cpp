#include "Externals/WZFoundation/CollectionView/WZCollectionViewItem.h"

#include "Platform/AppKit/View.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &WZCollectionViewItem::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<WZCollectionViewItem>(u"WZCollectionViewItem"_s)
              .property(u"viewInstalled"_s, &WZCollectionViewItem::viewInstalled,
                        &WZCollectionViewItem::setViewInstalled)
              .build();
    return info;
}

WZCollectionViewItem::WZCollectionViewItem(const QString &nibName, QObject *parent)
    : Platform::CollectionViewItem(nibName, parent)
{ }

WZCollectionViewItem::~WZCollectionViewItem()
{
    WZCompatibility::wz_detachViewAtDestruction(this);
}

void WZCollectionViewItem::setViewInstalled(bool installed)
{
    if (installed == m_viewInstalled)
        return;
    changeValueForKey(u"viewInstalled"_s, [&] { m_viewInstalled = installed; });
}

void WZCollectionViewItem::setView(Platform::View *newView)
{
    WZCompatibility::wz_replaceView(this, this, newView,
                                    [&] { Platform::CollectionViewItem::setView(newView); });
}

void WZCollectionViewItem::viewDidInstall()
{
    setViewInstalled(true);
}

void WZCollectionViewItem::viewDidUninstall()
{
    setViewInstalled(false);
}

void WZCollectionViewItem::viewWillMoveToWindow(Platform::Window *newWindow)
{
    Platform::CollectionViewItem::viewWillMoveToWindow(newWindow);
    if (isViewLoaded())
        WZCompatibility::wz_viewWillMoveToWindow(view(), newWindow);
}

void WZCollectionViewItem::viewDidMoveToWindow()
{
    Platform::CollectionViewItem::viewDidMoveToWindow();
    if (isViewLoaded())
        WZCompatibility::wz_viewDidMoveToWindow(view());
}
