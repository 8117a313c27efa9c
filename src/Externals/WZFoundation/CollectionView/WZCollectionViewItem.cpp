/*
 * Supplies the item's runtime class description and leaves its install behaviour to the lifecycle
 * template it derives from.
 */
#include "Externals/WZFoundation/CollectionView/WZCollectionViewItem.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &WZCollectionViewItem::staticObjectClass()
{
    // The static lambda builds the description once, on the first call; later calls return the
    // same object.
    static const auto info = [] {
        Platform::ObjectClass::Builder<WZCollectionViewItem> builder(u"WZCollectionViewItem"_s);
        return viewInstalledProperty(builder).build();
    }();
    return info;
}

WZCollectionViewItem::WZCollectionViewItem(const QString &nibName, QObject *parent)
    : WZViewControllerLifecycle(nibName, parent)
{ }

WZCollectionViewItem::~WZCollectionViewItem() = default;
